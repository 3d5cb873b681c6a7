/*
 * Gives a download a name and a private place to be written, then brings the finished file out
 * under a free name. A caller reserves a name, asks privateFolder() where the engine may write,
 * and on completion uses savedOfSize() and sameBytes() to look for an equal file; if there is
 * none, moveIn() moves the file out, and the caller then passes the name to noteSaved() and drops
 * its reservation. Reservations and saved names live in the object's memory, while the set of
 * folders to clear at exit is shared by the whole process.
 */
#include "downloads/DownloadFolder.h"

#include "downloads/SafeFileName.h"
#include "platform/MoveWithoutReplacing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#ifdef Q_OS_WIN
#include <QTemporaryDir>
#endif

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {

// Private folders of this process not yet removed. At exit, once the engine
// has stopped, whatever it made again goes too.
QSet<QString> &leftAtExit()
{
    // Never destroyed: it is read after static objects have gone.
    static auto *folders = new QSet<QString>;
    return *folders;
}

// The error_code overload keeps a file system failure from throwing out of an exit handler, which
// would end in std::terminate. Folders removed earlier stay in the set, as remove_all takes a
// missing path for nothing to do.
void removeLeftAtExit()
{
    for (const QString &folder : std::as_const(leftAtExit())) {
        std::error_code ignored;
        // Links inside are removed, never followed.
        std::filesystem::remove_all(std::filesystem::path(folder.toStdU16String()), ignored);
    }
}

// However many copies of a name the folder holds, a finished file is not
// held back for ever.
constexpr int MoveAttempts = 100;

bool pathTaken(const QString &path)
{
    // A dangling symbolic link counts: writing through it would leave the folder.
    const QFileInfo info(path);
    // exists() follows a link and is false when the target is missing, hence the second test.
    return info.exists() || info.isSymLink();
}

std::filesystem::path nativePath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

} // namespace

DownloadFolder::DownloadFolder(const QString &path)
    : m_path(path)
{
}

DownloadFolder::~DownloadFolder()
{
    removePrivateFolder();
}

QString DownloadFolder::filePath(const QString &name) const
{
    return QDir(m_path).filePath(name);
}

bool DownloadFolder::isTaken(const QString &name) const
{
    return m_reserved.contains(name) || pathTaken(filePath(name));
}

QString DownloadFolder::reserve(const QString &suggested, const QString &fallback)
{
    // The test covers reserved names too, since a running download has no file under its final
    // name yet.
    const QString name = SafeFileName::unique(SafeFileName::plain(suggested, fallback),
        [this](const QString &candidate) { return isTaken(candidate); });
    m_reserved.insert(name);
    return name;
}

// Releasing a name that is not held does nothing; Download relies on this, as it releases on
// moving in and again on finishing.
void DownloadFolder::release(const QString &name)
{
    m_reserved.remove(name);
}

QString DownloadFolder::privateFolder(QString *error)
{
    if (!m_private.isEmpty() && QFileInfo(m_private).isDir())
        return m_private;
    m_private.clear();
    // A failure here shows in the next step, which cannot make the private folder either and
    // reports why.
    QDir().mkpath(m_path);
    const QString pattern = filePath(QStringLiteral(".quillora-XXXXXX"));
#ifdef Q_OS_WIN
    QTemporaryDir made(pattern);
    if (made.isValid()) {
        // Otherwise the folder would go when `made` leaves scope.
        made.setAutoRemove(false);
        m_private = made.path();
    } else if (error) {
        *error = tr("%1 cannot be written: %2").arg(QDir::toNativeSeparators(m_path), made.errorString());
    }
#else
    // mkdtemp makes the folder with mode 0700, under a name no one else has.
    QByteArray name = QFile::encodeName(pattern);
    if (mkdtemp(name.data())) {
        m_private = QFile::decodeName(name);
    } else if (error) {
        *error = tr("%1 cannot be written: %2").arg(m_path, qt_error_string(errno));
    }
#endif
    if (!m_private.isEmpty()) {
        m_held = RunFolders::Held(m_private);
        m_made.insert(m_private);
        static const bool sweeps = std::atexit(removeLeftAtExit) == 0;
        Q_UNUSED(sweeps);
        leftAtExit().insert(m_private);
    }
    return m_private;
}

bool DownloadFolder::removePrivateFolderIfEmpty()
{
    bool gone = true;
    for (const QString &made : std::as_const(m_made)) {
        // rmdir removes only an empty folder.
        if (QFileInfo(made).isDir() && !QDir().rmdir(made))
            gone = false;
    }
    // Folders already missing count as gone. While one remains, m_private keeps its value and
    // privateFolder() can go on using it.
    if (gone)
        m_private.clear();
    return gone;
}

bool DownloadFolder::removePrivateFolder()
{
    bool gone = true;
    for (const QString &made : std::as_const(m_made)) {
        const QFileInfo folder(made);
        // Links in it are removed, never followed.
        if (folder.exists() && !(folder.isDir() && !folder.isSymLink() && QDir(made).removeRecursively()))
            gone = false;
    }
    if (gone)
        m_private.clear();
    return gone;
}

QString DownloadFolder::moveIn(const QString &source, const QString &name, QString *error) const
{
    QString candidate = name;
    QSet<QString> tried;
    const platform::MovedTo moved = platform::moveToFreeName(nativePath(source),
        [&](int attempt) {
            // Attempt 0 takes `name` without asking isTaken(), which would refuse it because the
            // caller still has it reserved. Later attempts also skip the names in `tried`, so none
            // is offered twice.
            if (attempt > 0)
                candidate = SafeFileName::unique(name, [&](const QString &other) { return tried.contains(other) || isTaken(other); });
            tried.insert(candidate);
            return nativePath(filePath(candidate));
        },
        MoveAttempts);
    switch (moved.result.outcome) {
    case platform::Moved::Done:
        return candidate;
    case platform::Moved::Failed:
        if (error)
            *error = qt_error_string(moved.result.error);
        return {};
    case platform::Moved::Taken:
        break;
    }
    if (error)
        *error = tr("No free name was found");
    return {};
}

void DownloadFolder::noteSaved(const QString &name)
{
    if (!m_saved.contains(name))
        m_saved.append(name);
}

QStringList DownloadFolder::savedOfSize(qint64 size) const
{
    QStringList found;
    for (const QString &name : m_saved) {
        const QFileInfo info(filePath(name));
        if (info.isFile() && !info.isSymLink() && info.size() == size)
            found.append(name);
    }
    return found;
}

QString DownloadFolder::sameBytes(const QString &path, const QString &folder, const QStringList &names)
{
    // Two equal files of 600 KiB are read as 256, 256 and 88 KiB, and a fourth, empty read ends
    // the loop. Two empty files match on the first read.
    constexpr qint64 Chunk = 256 * 1024;
    for (const QString &name : names) {
        QFile one(path);
        QFile other(QDir(folder).filePath(name));
        // A file that cannot be opened counts as different, so the download is saved in its own
        // right. Sizes are checked again because a file may have changed since savedOfSize().
        if (!one.open(QIODevice::ReadOnly) || !other.open(QIODevice::ReadOnly) || one.size() != other.size())
            continue;
        bool same = true;
        while (same) {
            const QByteArray mine = one.read(Chunk);
            const QByteArray theirs = other.read(Chunk);
            same = mine == theirs;
            if (mine.isEmpty())
                break;
        }
        // Read to the end alike: a file cut short while read is not the same.
        if (same && one.atEnd() && other.atEnd())
            return name;
    }
    return {};
}
