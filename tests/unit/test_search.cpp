/*
 * Pins the addresses that the search box produces: a fixed prefix, then the keywords, a space and
 * a file type term, form-encoded together. The expected prefix is written out here from the
 * deployment values, so an error in search::resultsPrefix() cannot hide itself. Further tests
 * cover the five file type terms, the start page and the placeholder text, which is recognised
 * only when it matches exactly.
 */
#include "deployment/DeploymentValues.h"
#include "search/FormEncoding.h"
#include "search/SearchAddresses.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

std::string prefix()
{
    return "http://" + std::string(deployment::searchHost) + "/search/quilloraresult.html?cx="
        + std::string(deployment::searchEngineId) + "&cof=FORID%3A11&q=";
}

// index is the position in the list of file types. Below 0 or above 4 it stands for no choice and
// adds no term.
struct AddressCase {
    const char *name;
    std::string keywords;
    int index;
    std::string expectedQuery;
};

class ResultsAddress : public testing::TestWithParam<AddressCase> {};

TEST_P(ResultsAddress, ComposesPrefixAndEncodedSearchText)
{
    const AddressCase &c = GetParam();
    EXPECT_EQ(search::resultsAddress(c.keywords, c.index), prefix() + c.expectedQuery);
}

// The space between keywords and term is always there: "x" without a term gives "x+", and empty
// keywords give a leading +. The placeholder ends in two spaces, so three + signs precede its
// term. The control byte row states its length of 4 because its first byte is NUL, which would
// otherwise end the string at once.
INSTANTIATE_TEST_SUITE_P(Table, ResultsAddress, testing::Values(
    AddressCase{"PlainWordsPdf", "linear algebra", 0, "linear+algebra+filetype%3Apdf"},
    AddressCase{"EmptyKeywords", "", 0, "+filetype%3Apdf"},
    AddressCase{"PlaceholderKeepsBothSpaces", std::string(search::placeholderText), 0,
                "Type+Keword+Phrase+Here.+++filetype%3Apdf"},
    AddressCase{"NoSelection", "x", -1, "x+"},
    AddressCase{"IndexAboveLast", "x", 5, "x+"},
    AddressCase{"IndexIntMin", "x", INT_MIN, "x+"},
    AddressCase{"IndexIntMax", "x", INT_MAX, "x+"},
    AddressCase{"SpecialsAndNonAsciiWord", "c# & C++ 100% \xC3\xA9", 1,
                "c%23+%26+C%2B%2B+100%25+%C3%A9+filetype%3Adoc"},
    AddressCase{"Excel", "budget", 2, "budget+filetype%3Axls"},
    AddressCase{"Powerpoint", "slides", 3, "slides+filetype%3Appt"},
    AddressCase{"RichText", "letter", 4, "letter+filetype%3Artf"},
    AddressCase{"NothingTrimmed", "  a  ", 0, "++a+++filetype%3Apdf"},
    AddressCase{"QueryAndFragmentCharacters", "a=1&b=2#top?x/y", 0,
                "a%3D1%26b%3D2%23top%3Fx%2Fy+filetype%3Apdf"},
    AddressCase{"UnreservedStay", "*-._AZaz09", 0, "*-._AZaz09+filetype%3Apdf"},
    AddressCase{"ControlAndHighBytes", std::string("\x00\x01\x7F\xFF", 4), 0,
                "%00%01%7F%FF+filetype%3Apdf"},
    AddressCase{"InvalidUtf8PassesAsBytes", "\xC3(", 0, "%C3%28+filetype%3Apdf"},
    AddressCase{"TildeAndApostropheEscaped", "~'!", 0, "%7E%27%21+filetype%3Apdf"}),
    [](const testing::TestParamInfo<AddressCase> &info) { return std::string(info.param.name); });

TEST(FileTypeTerm, FiveChoicesAndNothingElse)
{
    EXPECT_EQ(search::fileTypeTerm(0), "filetype:pdf");
    EXPECT_EQ(search::fileTypeTerm(1), "filetype:doc");
    EXPECT_EQ(search::fileTypeTerm(2), "filetype:xls");
    EXPECT_EQ(search::fileTypeTerm(3), "filetype:ppt");
    EXPECT_EQ(search::fileTypeTerm(4), "filetype:rtf");
    // Values next to the range and at the limits of int must give an empty term rather than read
    // outside the list.
    for (int index : {-1, -2, 5, 6, INT_MIN, INT_MAX})
        EXPECT_EQ(search::fileTypeTerm(index), "") << "index " << index;
}

TEST(StartAddress, IsTheStartPageWithoutQuery)
{
    EXPECT_EQ(search::startAddress(), "http://" + std::string(deployment::searchHost) + "/search/quillora.html");
}

TEST(ResultsPrefix, EveryResultsAddressStartsWithIt)
{
    EXPECT_EQ(search::resultsPrefix(), prefix());
    // rfind() from position 0 can match only at the start, so this asks whether the address begins
    // with the prefix.
    EXPECT_EQ(search::resultsAddress("anything", 3).rfind(prefix(), 0), 0u);
}

TEST(Placeholder, IsTwentySixCharactersEndingInFullStopAndTwoSpaces)
{
    EXPECT_EQ(search::placeholderText.size(), 26u);
    // The words and the single spaces between them take 23 characters, so the full stop is at
    // index 23.
    EXPECT_EQ(search::placeholderText.substr(23), ".  ");
}

// Case, the number of closing spaces and a leading space all matter, so text that a user typed is
// rarely mistaken for it. "Keword" is part of the exact text.
TEST(Placeholder, OnlyTheExactTextCounts)
{
    EXPECT_TRUE(search::isPlaceholder("Type Keword Phrase Here.  "));
    EXPECT_FALSE(search::isPlaceholder("Type Keword Phrase Here. "));
    EXPECT_FALSE(search::isPlaceholder("Type Keword Phrase Here.   "));
    EXPECT_FALSE(search::isPlaceholder("type keword phrase here.  "));
    EXPECT_FALSE(search::isPlaceholder("TYPE KEWORD PHRASE HERE.  "));
    EXPECT_FALSE(search::isPlaceholder(" Type Keword Phrase Here.  "));
    EXPECT_FALSE(search::isPlaceholder(""));
}

TEST(FormEncode, EmptyStaysEmpty)
{
    EXPECT_EQ(search::formEncode(""), "");
}

} // namespace
