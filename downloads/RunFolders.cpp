/*
 * Both halves rest on one non-blocking exclusive flock: Held keeps it through an open descriptor,
 * and removeLeftovers tries to take the same lock to learn whether a folder is still in use.
 * Closing the descriptor gives the lock up. On systems other than Unix neither does anything.
 */
#include "downloads/RunFolders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace RunFolders {
namespace {

// A folder made this long ago or more is no longer being made.
constexpr qint64 settledAfterSeconds = 10;

} // namespace

Held::Held(const QString &folder)
{
#ifdef Q_OS_UNIX
    // Kept open, and locked, while this lives.
    m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failure is silent: whether the open or the lock fails, m_fd ends at -1 and nothing is held.
    if (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
#else
    Q_UNUSED(folder);
#endif
}

Held::Held(Held &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{
}

Held &Held::operator=(Held &&other) noexcept
{
    if (this != &other) {
        // The old descriptor moves into gone, whose destructor closes it at the end of this block.
        Held gone(std::move(*this));
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

Held::~Held()
{
#ifdef Q_OS_UNIX
    if (m_fd >= 0)
        ::close(m_fd);
#endif
}

void removeLeftovers(const QString &parent, const QString &prefix)
{
#ifdef Q_OS_UNIX
    const QDateTime settled = QDateTime::currentDateTimeUtc().addSecs(-settledAfterSeconds);
    const QFileInfoList entries = QDir(parent).entryInfoList({prefix + QStringLiteral("*")},
                                                            QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        // A folder changed 4 seconds ago is skipped; one changed 12 seconds ago goes on to the
        // lock test.
        if (entry.isSymLink() || !entry.isDir() || entry.ownerId() != ::getuid() || entry.lastModified().toUTC() > settled)
            continue;
        const QByteArray path = QFile::encodeName(entry.absoluteFilePath());
        const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Held by a live run: its lock is taken.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            QDir(entry.absoluteFilePath()).removeRecursively();
        ::close(fd);
    }
#else
    Q_UNUSED(parent);
    Q_UNUSED(prefix);
#endif
}

} // namespace RunFolders
