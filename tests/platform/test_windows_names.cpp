/*
 * Pins down which file names Windows keeps for devices and which characters it refuses. A table
 * fixes the answers on every platform, and a Windows build also puts the same names, and real file
 * creation, to the system itself. Those comparisons run one way only, because the system under
 * test may know fewer cases than the rule.
 */
#include "platform/WindowsNames.h"

#include <gtest/gtest.h>

#include <string>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace {

// `name` becomes part of the test's name, so it is limited to letters and digits; `device` is the
// expected answer.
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

// Taken together, the rows judge the part before the first dot, without surrounding spaces and in
// any case: "Com1.tar.gz" comes down to Com1 and is a device. Ports run from 1 to 9 and include
// superscript digits, so com0, com10 and a superscript four are ordinary names.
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

#ifdef _WIN32
// Windows' own judgement, as far as Wine knows it (Wine does not know the
// superscript ports that Windows 10 added).
TEST_P(WindowsDeviceName, AgreesWithTheSystem)
{
    using IsDosDeviceName = ULONG(WINAPI *)(PCWSTR);
    const auto isDevice = reinterpret_cast<IsDosDeviceName>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlIsDosDeviceName_U")));
    ASSERT_NE(isDevice, nullptr);
    // The name is judged as the last part of a full path, as it would be when saving into a
    // folder.
    std::wstring path = L"C:\\folder\\";
    path.append(GetParam().fileName.begin(), GetParam().fileName.end());
    const bool systemDevice = isDevice(path.c_str()) != 0;
    // What the system calls a device must be one in the table. The reverse is not asked, since the
    // superscript rows may be devices here and not there.
    if (systemDevice)
        EXPECT_TRUE(GetParam().device);
    if (!GetParam().device)
        EXPECT_FALSE(systemDevice);
}

// Every character the file system refuses in a name is one the rule
// replaces (Wine takes a colon, which Windows makes a stream of).
TEST(WindowsRefusedCharacters, IncludeWhatTheFileSystemRefuses)
{
    wchar_t folder[MAX_PATH] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
    int refusedBySystem = 0;
    // Runs through printable ASCII, from the space up to the tilde.
    for (wchar_t c = 0x20; c < 0x7F; ++c) {
        const std::wstring path = std::wstring(folder) + L"quillora-name-" + c + L"-test.txt";
        // CREATE_NEW never opens an existing file, and the delete-on-close flag removes an
        // accepted one at CloseHandle. A slash or backslash makes the path point into a folder
        // that does not exist, so it fails like the other refused characters.
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            continue;
        }
        ++refusedBySystem;
        EXPECT_TRUE(platform::isRefusedInWindowsNames(c)) << char(c) << " refused with error " << GetLastError();
    }
    // Eight is the nine refused characters less the colon. Without a minimum the test would also
    // pass if the system had refused nothing and the check in the loop had never run.
    EXPECT_GE(refusedBySystem, 8);
}
#endif

TEST(WindowsRefusedCharacters, AreExactlyTheNine)
{
    const std::u32string refused = U"<>:\"/\\|?*";
    // Tests both directions for every value below 0x3000, so the control characters, 0 included,
    // must not count as refused here.
    for (char32_t c = 0; c < 0x3000; ++c)
        EXPECT_EQ(platform::isRefusedInWindowsNames(c), refused.find(c) != std::u32string::npos) << unsigned(c);
    // Look-alikes are other characters.
    EXPECT_FALSE(platform::isRefusedInWindowsNames(U'\uFF1A'));
    // The division slash already lies inside the loop's range; the fullwidth colon above lies
    // beyond it and needs its own line.
    EXPECT_FALSE(platform::isRefusedInWindowsNames(U'\u2215'));
}

} // namespace
