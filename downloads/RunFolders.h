#pragma once

#include <QString>

// The folders a run of the program writes for itself (the private downloads
// folder, the copies of the documents it shows, the pages it cuts out to
// print) are held by a lock on each of them for as long as the run lives;
// the system lets go of it however the run ends. A run that was killed
// leaves its folders behind, and a later run, at its start, removes the
// ones no live run holds. Another running instance's folders are never
// touched.
namespace RunFolders {

// The lock on one folder, held until this goes (or the process ends).
class Held
{
public:
    Held() = default;
    explicit Held(const QString &folder);
    Held(Held &&other) noexcept;
    Held &operator=(Held &&other) noexcept;
    Held(const Held &) = delete;
    Held &operator=(const Held &) = delete;
    ~Held();

private:
    int m_fd = -1;
};

// Removes the folders in `parent` whose names start with `prefix` and that
// no live run holds, and that have not changed for a few seconds (one being
// made this moment may not be held yet). Only the user's own, never through a
// symbolic link.
void removeLeftovers(const QString &parent, const QString &prefix);

} // namespace RunFolders
