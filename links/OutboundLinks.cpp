/*
 * Builds the web addresses the program opens, from fixed text and deployment values. Only the
 * account passes through encodeAccount(); the rest of the query is written already escaped.
 */
#include "links/OutboundLinks.h"

#include "deployment/DeploymentValues.h"

#include <string_view>

namespace links {

std::string encodeAccount(std::string_view email)
{
    constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string out;
    // Three characters per byte is the longest result, so the string grows without reallocating.
    out.reserve(email.size() * 3);
    for (char ch : email) {
        // Unsigned, so that bytes from 0x80 up do not become negative indexes into the digits.
        const auto byte = static_cast<unsigned char>(ch);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')
            || (byte >= '0' && byte <= '9') || byte == '-' || byte == '_';
        if (plain) {
            out.push_back(ch);
        } else if (byte == '@') {
            out += "%40";
        } else if (byte == '.') {
            // Lower-case, unlike the digits used below: "a.b+c@d" becomes "a%2eb%2Bc%40d".
            out += "%2e";
        } else {
            out.push_back('%');
            out.push_back(hexDigits[byte >> 4]);
            out.push_back(hexDigits[byte & 0x0F]);
        }
    }
    return out;
}

std::string homeAddress()
{
    std::string address = "http://";
    address += deployment::homeHost;
    address += '/';
    return address;
}

std::string donationAddress()
{
    std::string address = "https://";
    address += deployment::paymentHost;
    address += "/cgi-bin/webscr?cmd=_xclick&business=";
    address += encodeAccount(deployment::donationEmail);
    // The adjacent literals join into one string, so each needs its own leading "&".
    address += "&item_name=Make%20A%20Donation"
               "&item_number=Quillora"
               "&no_shipping=0"
               "&no_note=1"
               "&tax=0"
               "&currency_code=USD"
               "&lc=US"
               "&bn=PP%2dDonationsBF"
               "&charset=UTF%2d8";
    return address;
}

} // namespace links
