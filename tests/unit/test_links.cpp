/*
 * Pins the home and donation addresses down to the byte, building the expected text from the
 * deployment values so that the tests also hold for another host or account. The donation address
 * is checked in two parts: its fixed pairs with the account replaced by a plain word, then the
 * account as links::encodeAccount() spells it. That encoding has its own table of cases.
 */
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
    // The 9 is the length of "business=", so begin is the first character of the account and end
    // the & that closes it.
    const auto begin = address.find("business=") + 9;
    const auto end = address.find('&', begin);
    ASSERT_NE(end, std::string::npos);
    address.replace(begin, end - begin, "ACCOUNT");
    EXPECT_EQ(address, expected);
}

struct AccountCase {
    const char *name;
    std::string email;
    std::string encoded;
};

class AccountEncoding : public testing::TestWithParam<AccountCase> {};

TEST_P(AccountEncoding, SpellsTheAccountAsThePaymentPageExpects)
{
    EXPECT_EQ(links::encodeAccount(GetParam().email), GetParam().encoded);
}

// A full stop becomes %2e in lower case, while the other escaped bytes get upper-case hex: + gives
// %2B, and the two bytes of \xC3\xBC give %C3%BC.
INSTANTIATE_TEST_SUITE_P(Rows, AccountEncoding, testing::Values(
    AccountCase{"Default", "donations@corvinte.example", "donations%40corvinte%2eexample"},
    AccountCase{"LettersDigitsDashUnderscoreStay", "UPPER_lower-09@x.y", "UPPER_lower-09%40x%2ey"},
    AccountCase{"EveryOtherByteIsUpperCaseHex", "Jo.Smith+gifts%x/\xC3\xBC_-@pay-mail.corvinte.example",
                "Jo%2eSmith%2Bgifts%25x%2F%C3%BC_-%40pay-mail%2ecorvinte%2eexample"},
    AccountCase{"SpaceAndTilde", "a~b c@d.e", "a%7Eb%20c%40d%2ee"},
    AccountCase{"Empty", "", ""}),
    [](const testing::TestParamInfo<AccountCase> &info) { return std::string(info.param.name); });

TEST(DonationAddress, CarriesTheDeploymentsAccountEncoded)
{
    EXPECT_NE(links::donationAddress().find("&business=" + links::encodeAccount(deployment::donationEmail) + "&item_name="),
              std::string::npos);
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
        // The bounds leave out space and DEL. A byte above 0x7F fails as well, whether char is
        // signed or not.
        for (char c : address)
            EXPECT_TRUE(c > 0x20 && c < 0x7F) << address;
    }
}

} // namespace
