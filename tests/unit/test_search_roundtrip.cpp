/*
 * Decodes search addresses again and compares them with what went in, for single bytes, all bytes
 * together, generated text and long text. Each test feeds expectRoundTrip(), which does all the
 * checking with the decoder from FormDecoding.h.
 */
#include "tests/unit/FormDecoding.h"
#include "search/SearchAddresses.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Whatever the keyword bytes, the address must start with the prefix, hold
// only canonical form encoding after it, and decode back to exactly
// keywords + " " + term.
void expectRoundTrip(const std::string &keywords, int index)
{
    const std::string prefix = search::resultsPrefix();
    const std::string address = search::resultsAddress(keywords, index);
    // This must stop the helper on failure, as substr() below throws when the address is shorter
    // than the prefix.
    ASSERT_EQ(address.compare(0, prefix.size(), prefix), 0);
    const std::string_view query = std::string_view(address).substr(prefix.size());
    ASSERT_TRUE(isCanonicalFormEncoding(query)) << address;
    const auto decoded = formDecode(query);
    ASSERT_TRUE(decoded.has_value()) << address;
    EXPECT_EQ(*decoded, keywords + " " + std::string(search::fileTypeTerm(index)));
}

TEST(RoundTrip, EveryByteValueAlone)
{
    // The index runs from -1 to 5 over and over, so both ends beyond the five terms are met too.
    for (int byte = 0; byte < 256; ++byte)
        expectRoundTrip(std::string(1, static_cast<char>(byte)), byte % 7 - 1);
}

TEST(RoundTrip, EveryByteValueTogether)
{
    std::string all;
    for (int byte = 0; byte < 256; ++byte)
        all.push_back(static_cast<char>(byte));
    expectRoundTrip(all, 2);
}

TEST(RoundTrip, GeneratedInputs)
{
    // A fixed seed gives the same inputs on every run, so a failure can be repeated.
    std::mt19937 random(20261218);
    // Draws favour the characters that break naive addresses.
    const std::string awkward = " #&+%=?/;:@'\"<>\\^`{|}~\t\r\n";
    for (int run = 0; run < 20000; ++run) {
        const int length = static_cast<int>(random() % 64);
        std::string keywords;
        for (int i = 0; i < length; ++i) {
            if (random() % 3 == 0)
                keywords.push_back(awkward[random() % awkward.size()]);
            else
                keywords.push_back(static_cast<char>(random() % 256));
        }
        const int index = static_cast<int>(random() % 9) - 2;
        expectRoundTrip(keywords, index);
        // A failed ASSERT leaves only the helper; without this check the remaining runs would go
        // on.
        if (HasFatalFailure())
            return;
    }
}

TEST(RoundTrip, NonAsciiUtf8Text)
{
    expectRoundTrip("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\x84 \xE6\x96\x87\xE6\xA1\xA3", 0);
}

TEST(RoundTrip, LongKeywords)
{
    // Each % grows to three bytes, so 32768 of them become 98304.
    expectRoundTrip(std::string(32768, '%'), 4);
}

} // namespace
