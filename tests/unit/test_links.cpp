#include "deployment/DeploymentValues.h"
#include "links/OutboundLinks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HomeAddress, IsTheRootPageOverHttp)
{
    EXPECT_EQ(links::homeAddress(), "http://" + std::string(deployment::homeHost) + "/");
}

TEST(DonationAddress, HasElevenPairsInOrderWithEscapesAsWritten)
{
    const std::string expected = "https://" + std::string(deployment::paymentHost)
        + "/cgi-bin/webscr?cmd=_xclick&business=ACCOUNT"
          "&item_name=Make%20A%20Donation&item_number=Quillora&no_shipping=0&no_note=1"
          "&tax=0&currency_code=USD&lc=US&bn=PP%2dDonationsBF&charset=UTF%2d8";
    std::string address = links::donationAddress();
    const auto begin = address.find("business=") + 9;
    const auto end = address.find('&', begin);
    ASSERT_NE(end, std::string::npos);
    address.replace(begin, end - begin, "ACCOUNT");
    EXPECT_EQ(address, expected);
}

TEST(DonationAddress, AccountUsesPercent40AndLowerCase2e)
{
    std::string expected;
    for (char c : deployment::donationEmail) {
        if (c == '@')
            expected += "%40";
        else if (c == '.')
            expected += "%2e";
        else
            expected += c; // the defaults and test values hold nothing else
    }
    EXPECT_NE(links::donationAddress().find("&business=" + expected + "&item_name="), std::string::npos);
}

TEST(DonationAddress, DefaultAccountIsEncodedAsExpected)
{
    if (deployment::donationEmail != "donations@corvinte.example")
        GTEST_SKIP() << "built with another donation account";
    EXPECT_NE(links::donationAddress().find("business=donations%40corvinte%2eexample&"), std::string::npos);
}

TEST(DonationAddress, SameOnEveryCall)
{
    EXPECT_EQ(links::donationAddress(), links::donationAddress());
}

TEST(Addresses, ArePrintableAscii)
{
    for (const std::string &address : {links::homeAddress(), links::donationAddress()}) {
        for (char c : address)
            EXPECT_TRUE(c > 0x20 && c < 0x7F) << address;
    }
}

} // namespace
