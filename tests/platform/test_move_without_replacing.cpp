/*
 * Tests moving a finished download to its final name without ever overwriting what is there. Each
 * test gets a fresh folder with one source file in it, calls either the single move or the search
 * for a free name, and then looks at both ends on disk. The outcomes are kept apart: Done moves
 * the file, Taken and Failed leave it where it was, and only Taken lets the search go on to
 * another name.
 */
#include "platform/MoveWithoutReplacing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using platform::Moved;

namespace {

#ifdef _WIN32
// Windows has separate codes for a missing file and a missing folder; POSIX reports ENOENT for
// both, so there the two constants are equal.
constexpr int NotThere = ERROR_FILE_NOT_FOUND;
constexpr int NoFolder = ERROR_PATH_NOT_FOUND;
#else
constexpr int NotThere = ENOENT;
constexpr int NoFolder = ENOENT;
#endif

void write(const fs::path &path, const std::string &bytes)
{
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before the caller goes on. Binary mode keeps Windows from changing line ends.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string, so a missing file never equals the
// non-empty texts used here.
std::string contents(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class MoveWithoutReplacing : public testing::Test
{
protected:
    void SetUp() override
    {
        // A random number in the name keeps test processes running side by side out of each
        // other's folder.
        m_folder = fs::temp_directory_path() / ("quillora-move-" + std::to_string(std::random_device()()));
        ASSERT_TRUE(fs::create_directories(m_folder));
        m_finished = m_folder / "a.pdf.part";
        write(m_finished, "downloaded");
    }

    void TearDown() override { fs::remove_all(m_folder); }

    fs::path m_folder;
    fs::path m_finished;
};

TEST_F(MoveWithoutReplacing, FreeNameTakesTheFile)
{
    // The name has letters outside ASCII, so a path narrowed to a limited code page on the way
    // would fail here.
    const fs::path to = m_folder / u8"Übersicht – 2024.pdf";
    const platform::MoveResult moved = platform::moveWithoutReplacing(m_finished, to);
    EXPECT_EQ(moved.outcome, Moved::Done);
    EXPECT_EQ(moved.error, 0);
    EXPECT_FALSE(fs::exists(m_finished));
    EXPECT_EQ(contents(to), "downloaded");
}

TEST_F(MoveWithoutReplacing, ExistingFileIsTakenAndKept)
{
    const fs::path to = m_folder / "a.pdf";
    write(to, "the user's own");
    const platform::MoveResult moved = platform::moveWithoutReplacing(m_finished, to);
    EXPECT_EQ(moved.outcome, Moved::Taken);
    EXPECT_EQ(contents(to), "the user's own");
    // The refused source must stay whole, since it is the only copy of the download.
    EXPECT_EQ(contents(m_finished), "downloaded");
}

// Any other failure is told apart from a name that is taken, with the
// system's own reason.
TEST_F(MoveWithoutReplacing, OtherFailuresAreNotTaken)
{
    platform::MoveResult moved = platform::moveWithoutReplacing(m_folder / "gone.part", m_folder / "a.pdf");
    EXPECT_EQ(moved.outcome, Moved::Failed);
    EXPECT_EQ(moved.error, NotThere);

    // The source exists this time and the target's folder does not, so the error is about the
    // target.
    moved = platform::moveWithoutReplacing(m_finished, m_folder / "no-such-folder" / "a.pdf");
    EXPECT_EQ(moved.outcome, Moved::Failed);
    EXPECT_EQ(moved.error, NoFolder);
    EXPECT_EQ(contents(m_finished), "downloaded");
}

#ifndef _WIN32
// fs::exists follows links and would call this name free. The link itself occupies it, though, and
// nothing may be written through it to "nowhere".
TEST_F(MoveWithoutReplacing, DanglingLinkIsTakenAndKept)
{
    const fs::path to = m_folder / "a.pdf";
    fs::create_symlink(m_folder / "nowhere", to);
    EXPECT_EQ(platform::moveWithoutReplacing(m_finished, to).outcome, Moved::Taken);
    EXPECT_TRUE(fs::is_symlink(to));
    EXPECT_FALSE(fs::exists(m_folder / "nowhere"));
}
#endif

// Attempts 0 and 1 meet existing files and attempt 2 is free, so the file lands on "a (2).pdf".
// The recorded attempts show that counting starts at 0 and skips nothing.
TEST_F(MoveWithoutReplacing, NextFreeNameIsTaken)
{
    write(m_folder / "a.pdf", "first");
    write(m_folder / "a (1).pdf", "second");
    std::vector<int> asked;
    const platform::MovedTo moved = platform::moveToFreeName(m_finished,
        [&](int attempt) {
            asked.push_back(attempt);
            return m_folder / (attempt == 0 ? std::string("a.pdf") : "a (" + std::to_string(attempt) + ").pdf");
        },
        100);
    EXPECT_EQ(moved.result.outcome, Moved::Done);
    EXPECT_EQ(moved.to, m_folder / "a (2).pdf");
    EXPECT_EQ(asked, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(contents(m_folder / "a.pdf"), "first");
    EXPECT_EQ(contents(m_folder / "a (1).pdf"), "second");
    EXPECT_EQ(contents(m_folder / "a (2).pdf"), "downloaded");
    EXPECT_FALSE(fs::exists(m_finished));
}

// With a limit of 3, attempts 0 to 2 give a, b and c, all taken. The name d.pdf would be free, so
// a fourth attempt would show up as Done.
TEST_F(MoveWithoutReplacing, EveryNameTakenLeavesTheFile)
{
    for (const char *name : {"a.pdf", "b.pdf", "c.pdf"})
        write(m_folder / name, name);
    const platform::MovedTo moved = platform::moveToFreeName(m_finished,
        [&](int attempt) { return m_folder / std::string(1, static_cast<char>('a' + attempt)).append(".pdf"); }, 3);
    EXPECT_EQ(moved.result.outcome, Moved::Taken);
    EXPECT_TRUE(moved.to.empty());
    EXPECT_EQ(contents(m_finished), "downloaded");
    EXPECT_EQ(contents(m_folder / "c.pdf"), "c.pdf");
}

// A missing source fails under any name. The search must end after one question, although 99 more
// attempts were allowed.
TEST_F(MoveWithoutReplacing, FailureStopsTheSearch)
{
    int asked = 0;
    const platform::MovedTo moved = platform::moveToFreeName(m_folder / "gone.part",
        [&](int) {
            ++asked;
            return m_folder / "a.pdf";
        },
        100);
    EXPECT_EQ(moved.result.outcome, Moved::Failed);
    EXPECT_EQ(asked, 1);
}

} // namespace
