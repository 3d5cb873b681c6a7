#pragma once

#include <filesystem>
#include <functional>

namespace platform {

enum class Moved { Done, Taken, Failed };

struct MoveResult {
    Moved outcome = Moved::Failed;
    // errno, or on Windows GetLastError(), when not Done.
    int error = 0;
};

// Renames a file within one file system, failing rather than replacing
// whatever is at `to`, a dangling symbolic link too: Taken when something
// is there, Failed with the system's error for anything else.
//
// Windows: MoveFileExW without MOVEFILE_REPLACE_EXISTING. Linux: renameat2
// with RENAME_NOREPLACE, or, where the file system does not know the flag,
// a hard link and then the old name removed.
MoveResult moveWithoutReplacing(const std::filesystem::path &from, const std::filesystem::path &to);

struct MovedTo {
    MoveResult result;
    // Where it went, when Done.
    std::filesystem::path to;
};

// Moves `from` to candidate(0), or when that is taken at the moment of
// moving, to candidate(1), and so on for at most `attempts` names; never
// replaces anything. Taken when every name tried was taken.
MovedTo moveToFreeName(const std::filesystem::path &from,
    const std::function<std::filesystem::path(int attempt)> &candidate, int attempts);

} // namespace platform
