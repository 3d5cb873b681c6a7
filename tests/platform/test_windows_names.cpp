#include "platform/WindowsNames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameCase {
    const char *name;
    std::u16string fileName;
    bool device;
};

class WindowsDeviceName : public testing::TestWithParam<NameCase> {};

TEST_P(WindowsDeviceName, IsToldApart)
{
    EXPECT_EQ(platform::isWindowsDeviceName(GetParam().fileName), GetParam().device);
}

INSTANTIATE_TEST_SUITE_P(Table, WindowsDeviceName, testing::Values(
    NameCase{"Console", u"CON", true},
    NameCase{"EveryPlainDevice", u"prn", true},
    NameCase{"Auxiliary", u"Aux", true},
    NameCase{"Null", u"nul", true},
    NameCase{"WithAnExtension", u"nul.pdf", true},
    NameCase{"WithTwoExtensions", u"Com1.tar.gz", true},
    NameCase{"SpacesBeforeTheDot", u"aux .txt", true},
    NameCase{"UnicodeSpacesAround", u"\u3000con\u00A0.txt", true},
    NameCase{"PrinterPort", u"lpt9.doc", true},
    NameCase{"SuperscriptPorts", u"COM\u00B9.txt", true},
    NameCase{"SuperscriptThree", u"lpt\u00B3", true},
    NameCase{"PortZero", u"com0.txt", false},
    NameCase{"PortTen", u"com10.txt", false},
    NameCase{"SuperscriptFour", u"com\u2074", false},
    NameCase{"DeviceInsideALongerName", u"console.pdf", false},
    NameCase{"DeviceAfterTheDot", u"report.con", false},
    NameCase{"LettersThatOnlyLookAlike", u"\uFF23ON", false},
    NameCase{"Empty", u"", false}),
    [](const testing::TestParamInfo<NameCase> &info) { return std::string(info.param.name); });

TEST(WindowsRefusedCharacters, AreExactlyTheNine)
{
    const std::u32string refused = U"<>:\"/\\|?*";
    for (char32_t c = 0; c < 0x3000; ++c)
        EXPECT_EQ(platform::isRefusedInWindowsNames(c), refused.find(c) != std::u32string::npos) << unsigned(c);
    // Look-alikes are other characters.
    EXPECT_FALSE(platform::isRefusedInWindowsNames(U'\uFF1A'));
    EXPECT_FALSE(platform::isRefusedInWindowsNames(U'\u2215'));
}

} // namespace
