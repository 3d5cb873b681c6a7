#include "platform/OpenAddress.h"
#include "tests/platform/OpenAddressTable.h"
#include "tests/platform/StandInOpener.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>

// The entry of ShellExecuteA in this program's import table, through which
// the platform layer's call goes: the test puts a recorder in front of it.
extern "C" decltype(&ShellExecuteA) __imp_ShellExecuteA;
#else
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using stand_in::Record;

class OpenAddress : public testing::Test
{
protected:
    void SetUp() override
    {
        m_records = stand_in::recordFile();
        ASSERT_FALSE(m_records.empty()) << "QUILLORA_E2E_OPENED names no file";
        // A record left by an earlier test would satisfy waitForRecords at once.
        std::filesystem::remove(m_records);
#ifdef _WIN32
        s_calls.clear();
        s_forward = false;
        // ShellExecute reports success with values above 32, so 33 is the smallest one.
        s_answer = 33;
        s_real = __imp_ShellExecuteA;
        DWORD previous = 0;
        // Import entries normally lie in read-only memory, and writing the recorder's address
        // there would crash. The real function has to be saved first, for forwarding and for
        // TearDown.
        ASSERT_TRUE(VirtualProtect(&__imp_ShellExecuteA, sizeof __imp_ShellExecuteA, PAGE_READWRITE, &previous));
        __imp_ShellExecuteA = record;
#endif
    }

    void TearDown() override
    {
#ifdef _WIN32
        // TearDown runs even when SetUp stopped at its first assertion, before any function was
        // saved.
        if (s_real)
            __imp_ShellExecuteA = s_real;
#endif
    }

    std::filesystem::path m_records;

#ifdef _WIN32
    // Keeps copies of the strings, because the caller's pointers need not outlive the call. The
    // flags tell a null argument from an empty one, which the copies alone could not.
    struct Call {
        HWND owner;
        std::string verb;
        bool verbGiven;
        std::string file;
        bool parametersGiven;
        bool folderGiven;
        INT show;
    };

    // Must match ShellExecuteA in signature and calling convention, since callers reach it through
    // that function's import entry.
    static HINSTANCE WINAPI record(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR folder, INT show)
    {
        s_calls.push_back({owner, verb ? verb : "", verb != nullptr, file ? file : "", parameters != nullptr,
            folder != nullptr, show});
        if (s_forward)
            return s_real(owner, verb, file, parameters, folder, show);
        return reinterpret_cast<HINSTANCE>(s_answer);
    }

    // Static because the recorder is a plain function with no fixture object; SetUp therefore has
    // to reset the calls, the switch and the answer for each test.
    static inline std::vector<Call> s_calls;
    static inline bool s_forward = false;
    static inline INT_PTR s_answer = 33;
    static inline decltype(&ShellExecuteA) s_real = nullptr;
#endif
};

// Adds only the parameter to the existing fixture; TestWithParam would bring in a second
// testing::Test base.
class OpenEachAddress : public OpenAddress, public testing::WithParamInterface<OpenAddressCase>
{
};

#ifdef _WIN32

// Every address reaches the shell as the bytes it is, with the call's other
// arguments as the program has always made it; the ones Wine hands on
// unchanged go on to the real shell and reach its opener whole.
TEST_P(OpenEachAddress, ReachesTheShellByteForByte)
{
    const OpenAddressCase &c = GetParam();
    s_forward = c.wineLeavesAlone;
    ASSERT_TRUE(platform::openAddress(c.address));

    ASSERT_EQ(s_calls.size(), 1u);
    const Call &call = s_calls.front();
    EXPECT_EQ(call.owner, GetDesktopWindow());
    EXPECT_TRUE(call.verbGiven);
    EXPECT_EQ(call.verb, "open");
    EXPECT_EQ(call.file, c.address);
    EXPECT_FALSE(call.parametersGiven);
    EXPECT_FALSE(call.folderGiven);
    EXPECT_EQ(call.show, SW_SHOWNORMAL);

    if (c.wineLeavesAlone)
        EXPECT_EQ(stand_in::waitForRecords(m_records, 1), std::vector<Record>{Record{c.address}});
}

// Covers both sides of the limit: 32 is still a failure and 33 a success. Four failing answers and
// one good one make five calls, so a failure is not retried either.
TEST_F(OpenAddress, AnswersUpTo32AreFailures)
{
    for (const INT_PTR answer : {0, 2, 31, 32}) {
        s_answer = answer;
        EXPECT_FALSE(platform::openAddress("http://www.example.org/")) << answer;
    }
    s_answer = 33;
    EXPECT_TRUE(platform::openAddress("http://www.example.org/"));
    EXPECT_EQ(s_calls.size(), 5u);
}

TEST_F(OpenAddress, AddressWithANulByteIsRefusedUncut)
{
    // The length is given because a string built from the pointer alone would end at the NUL, and
    // the test would then open an ordinary address.
    EXPECT_FALSE(platform::openAddress(std::string("http://www.example.org/\0.evil.example/", 39)));
    // Refused before the shell is called: passed on as a C string, the address would have been cut
    // to its first part.
    EXPECT_TRUE(s_calls.empty());
}

TEST_F(OpenAddress, FileThatIsNotThereIsAFailure)
{
    // The answer has to come from the real shell here, as the recorder's own would be 33.
    s_forward = true;
    EXPECT_FALSE(platform::openAddress("file:///Z:/quillora-no-such-folder/none.pdf"));
    ASSERT_EQ(s_calls.size(), 1u);
}

#else

class ScopedPath
{
public:
    explicit ScopedPath(const std::string &path)
        : m_saved(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        setenv("PATH", path.c_str(), 1);
    }
    ~ScopedPath() { setenv("PATH", m_saved.c_str(), 1); }

private:
    std::string m_saved;
};

// The opener gets the address as its one argument, byte for byte: no shell,
// no URL class and no text encoding on the way.
TEST_P(OpenEachAddress, ReachesTheOpenerByteForByte)
{
    const OpenAddressCase &c = GetParam();
    ASSERT_TRUE(platform::openAddress(c.address));
    EXPECT_EQ(stand_in::waitForRecords(m_records, 1), std::vector<Record>{Record{c.address}});
}

TEST_F(OpenAddress, AddressWithANulByteIsRefusedUncut)
{
    // A refused call leaves nothing to wait for, so a second, good address follows; its record
    // must be the only one.
    EXPECT_FALSE(platform::openAddress(std::string("http://www.example.org/\0.evil.example/", 39)));
    // Only what came after it arrives.
    ASSERT_TRUE(platform::openAddress("http://www.example.org/after"));
    EXPECT_EQ(stand_in::waitForRecords(m_records, 1), std::vector<Record>{Record{"http://www.example.org/after"}});
}

TEST_F(OpenAddress, NoOpenerIsAFailure)
{
    const std::filesystem::path empty = m_records.parent_path() / "no-opener";
    std::filesystem::create_directories(empty);
    // PATH becomes this one folder, which holds no xdg-open.
    const ScopedPath path(empty.string());
    EXPECT_FALSE(platform::openAddress("http://www.example.org/"));
}

TEST_F(OpenAddress, OpenerThatCannotStartIsAFailure)
{
    const std::filesystem::path folder = m_records.parent_path() / "broken-opener";
    std::filesystem::create_directories(folder);
    const std::filesystem::path opener = folder / "xdg-open";
    // The file is found and executable, but the interpreter it names does not exist, so the
    // failure comes only when the system tries to run it. That has to find its way back to the
    // caller.
    std::ofstream(opener) << "#!/nonexistent/interpreter\n";
    ASSERT_EQ(chmod(opener.c_str(), 0755), 0);
    const ScopedPath path(folder.string());
    EXPECT_FALSE(platform::openAddress("http://www.example.org/"));
}

#endif

// Test names come from the table's own names, which must be unique and made of letters and digits
// for GoogleTest to accept them.
INSTANTIATE_TEST_SUITE_P(Table, OpenEachAddress, testing::ValuesIn(openAddressCases()),
    [](const testing::TestParamInfo<OpenAddressCase> &info) { return std::string(info.param.name); });

} // namespace
