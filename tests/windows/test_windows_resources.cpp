// This program is linked with resources/windows/Quillora.rc, as the
// window's program is, and reads back what Windows finds in it.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// These two values also name the string table read below: 0809 is the language and 04E4 is 1252 in
// hex.
constexpr WORD EnglishUnitedKingdom = 0x0809;
constexpr WORD WesternEuropean = 1252;

std::wstring ownPath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // On a buffer that is too small Windows cuts the path and returns the buffer's full size,
        // so only a smaller value means that the whole path fitted. A failed call returns 0 and
        // gives an empty path.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::string dotted(DWORD high, DWORD low)
{
    return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." + std::to_string(HIWORD(low)) + "."
        + std::to_string(LOWORD(low));
}

// Makes wide text printable in test messages and comparable with plain literals. A character
// outside ASCII becomes ?, so it cannot match an expected text by accident unless that holds a ?
// too.
std::string narrow(const wchar_t *text)
{
    std::string out;
    for (; *text; ++text)
        out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
    return out;
}

class VersionResource : public testing::Test
{
protected:
    // Reads the program's own version block anew for each test. When an assertion fails here,
    // Google Test skips the test body, so value() is not called on an empty buffer.
    void SetUp() override
    {
        const std::wstring path = ownPath();
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
        ASSERT_GT(size, 0u) << "no version resource, error " << GetLastError();
        m_data.resize(size);
        ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, m_data.data()));
    }

    // The value under `key`, or an empty value that fails the caller's check.
    std::pair<const void *, UINT> value(const wchar_t *key)
    {
        // Windows sets this to an address inside m_data and not to a copy, so the caller has
        // nothing to free.
        void *found = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(m_data.data(), key, &found, &length))
            return {nullptr, 0};
        return {found, length};
    }

    // The pointers from value() lead into this buffer, so it must not change size after SetUp().
    std::vector<unsigned char> m_data;
};

TEST_F(VersionResource, FixedPartNamesAnApplicationAndItsVersions)
{
    // A single backslash asks for the root block, which is the fixed binary part.
    const auto [found, length] = value(L"\\");
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto *fixed = static_cast<const VS_FIXEDFILEINFO *>(found);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(dotted(fixed->dwFileVersionMS, fixed->dwFileVersionLS), "1.6.0.0");
    EXPECT_EQ(dotted(fixed->dwProductVersionMS, fixed->dwProductVersionLS), "1.0.0.0");
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
}

TEST_F(VersionResource, OneTranslationEnglishUnitedKingdomWesternEuropean)
{
    const auto [found, length] = value(L"\\VarFileInfo\\Translation");
    ASSERT_NE(found, nullptr);
    // One translation is a pair of WORDs, so 4 bytes mean exactly one; a second would make it 8.
    ASSERT_EQ(length, 4u);
    const auto *pair = static_cast<const WORD *>(found);
    EXPECT_EQ(pair[0], EnglishUnitedKingdom);
    EXPECT_EQ(pair[1], WesternEuropean);
}

struct StringCase {
    const wchar_t *key;
    const char *expected;
};

TEST_F(VersionResource, StringTable080904E4HoldsTheVersionsAndEmptyNames)
{
    const StringCase strings[] = {
        {L"FileVersion", "1.6.0.0"},
        {L"ProductVersion", "1.0.0.0"},
        {L"Comments", ""},
        {L"CompanyName", ""},
        {L"FileDescription", ""},
        {L"InternalName", ""},
        {L"LegalCopyright", ""},
        {L"LegalTrademarks", ""},
        {L"OriginalFilename", ""},
        {L"ProductName", ""},
    };
    for (const StringCase &s : strings) {
        const std::wstring key = std::wstring(L"\\StringFileInfo\\080904E4\\") + s.key;
        const auto [found, length] = value(key.c_str());
        // An empty string must still be present in the table: a missing key gives null and fails
        // here, before the text is compared.
        ASSERT_NE(found, nullptr) << narrow(s.key);
        EXPECT_EQ(narrow(static_cast<const wchar_t *>(found)), s.expected) << narrow(s.key);
    }
    // No other table the shell could show instead.
    EXPECT_EQ(value(L"\\StringFileInfo\\040904B0\\FileVersion").first, nullptr);
}

TEST(MainIcon, IsThirtyTwoPixelsSquare)
{
    const HMODULE self = GetModuleHandleW(nullptr);
    EXPECT_NE(FindResourceW(self, L"MAINICON", MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */), nullptr);
    // With zero sizes and LR_DEFAULTSIZE, Windows picks the size from the system's icon metrics.
    const auto icon = static_cast<HICON>(LoadImageW(self, L"MAINICON", IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
    ASSERT_NE(icon, nullptr) << "error " << GetLastError();
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP colour = {};
    // A monochrome icon has no colour bitmap, and its size would then have to be read from the
    // mask.
    ASSERT_NE(info.hbmColor, nullptr);
    ASSERT_TRUE(GetObjectW(info.hbmColor, sizeof colour, &colour));
    EXPECT_EQ(colour.bmWidth, 32);
    EXPECT_EQ(colour.bmHeight, 32);
    // GetIconInfo() makes new bitmaps that belong to the caller, and the icon was loaded without
    // LR_SHARED, so all three are released here.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
}

std::string manifest()
{
    const HMODULE self = GetModuleHandleW(nullptr);
    // Id 1 is where the loader looks for a program's own manifest. The type is given as a wide
    // value because RT_MANIFEST follows the UNICODE setting and might not suit FindResourceW().
    const HRSRC found = FindResourceW(self, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24) /* RT_MANIFEST */);
    if (!found)
        return {};
    const HGLOBAL loaded = LoadResource(self, found);
    const auto *bytes = static_cast<const char *>(LockResource(loaded));
    // The resource is raw bytes without a closing NUL, so its length has to come from
    // SizeofResource(). A loaded resource needs no release.
    return bytes ? std::string(bytes, SizeofResource(self, found)) : std::string();
}

TEST(Manifest, AsksForCommonControlsSix)
{
    const std::string text = manifest();
    ASSERT_FALSE(text.empty()) << "no manifest with id 1";
    EXPECT_NE(text.find("<assemblyIdentity type=\"win32\" name=\"Corvinte.Quillora\" version=\"1.0.0.0\""),
        std::string::npos);
    EXPECT_NE(text.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
    EXPECT_NE(text.find("publicKeyToken=\"6595b64144ccf1df\""), std::string::npos);
}

// The loader read the manifest: the common controls this program gets are
// the side-by-side assembly of version 6, not the system folder's version 5
// that a program without the manifest gets. (Wine's version 6 reports 5.81
// from DllGetVersion, so where it was loaded from is what tells.)
TEST(Manifest, LoaderGivesCommonControlsSix)
{
    // A bare file name lets the manifest in force choose the assembly; a full path would bypass
    // that choice.
    const HMODULE controls = LoadLibraryW(L"comctl32.dll");
    ASSERT_NE(controls, nullptr);
    wchar_t path[MAX_PATH * 2] = {};
    ASSERT_GT(GetModuleFileNameW(controls, path, MAX_PATH * 2), 0u);
    std::string loaded = narrow(path);
    // The case of the path can vary between systems, so ASCII letters are lowered before the
    // search.
    for (char &c : loaded)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    EXPECT_NE(loaded.find("\\winsxs\\"), std::string::npos) << loaded;
    // The assembly's folder name holds its name, key token and version. The match ends after
    // "6.0.", so any build of that version passes.
    EXPECT_NE(loaded.find("microsoft.windows.common-controls_6595b64144ccf1df_6.0."), std::string::npos) << loaded;
}

} // namespace
