/*
 * Moves a file to a name only if that name is free, leaving the check to the system call itself,
 * so nothing can take the name between a check and the move. moveToFreeName() repeats this over
 * candidate names.
 */
#include "platform/MoveWithoutReplacing.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace platform {

MoveResult moveWithoutReplacing(const std::filesystem::path &from, const std::filesystem::path &to)
{
#ifdef _WIN32
    // Without flags the call neither replaces a file nor copies to another volume.
    if (MoveFileExW(from.c_str(), to.c_str(), 0))
        return {Moved::Done, 0};
    const DWORD code = GetLastError();
    const bool taken = code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS;
    return {taken ? Moved::Taken : Moved::Failed, static_cast<int>(code)};
#else
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return {Moved::Done, 0};
    if (errno == EEXIST)
        return {Moved::Taken, errno};
    // Some file systems do not know the flag; a hard link never replaces either.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return {Moved::Failed, errno};
#endif
    if (link(from.c_str(), to.c_str()) != 0)
        return {errno == EEXIST ? Moved::Taken : Moved::Failed, errno};
    // Until this call the file has both names, so it is never without one.
    unlink(from.c_str());
    return {Moved::Done, 0};
#endif
}

MovedTo moveToFreeName(const std::filesystem::path &from,
    const std::function<std::filesystem::path(int attempt)> &candidate, int attempts)
{
    // Starts as Taken, which is also the answer when `attempts` is 0.
    MovedTo moved{{Moved::Taken, 0}, {}};
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::filesystem::path to = candidate(attempt);
        moved.result = moveWithoutReplacing(from, to);
        if (moved.result.outcome == Moved::Done)
            moved.to = std::move(to);
        // Only a taken name is worth another try: if candidates 0 and 1 are taken and 2 is free,
        // the third pass ends here with Done.
        if (moved.result.outcome != Moved::Taken)
            break;
    }
    return moved;
}

} // namespace platform
