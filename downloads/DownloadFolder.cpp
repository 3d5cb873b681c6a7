#include "downloads/DownloadFolder.h"

#include "downloads/SafeFileName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#ifdef Q_OS_WIN
#include <QTemporaryDir>
#include <windows.h>
#else
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

bool pathTaken(const QString &path)
{
    // A dangling symbolic link counts: writing through it would leave the folder.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

enum class Moved { Done, Taken, Failed };

// A rename that fails rather than replace an existing file.
Moved renameWithoutReplacing(const QString &from, const QString &to, int *error)
{
#ifdef Q_OS_WIN
    if (MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(from).utf16()),
            reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(to).utf16()), 0))
        return Moved::Done;
    const DWORD code = GetLastError();
    *error = static_cast<int>(code);
    return code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS ? Moved::Taken : Moved::Failed;
#else
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return Moved::Done;
    if (errno == EEXIST) {
        *error = errno;
        return Moved::Taken;
    }
    // Some file systems do not know the flag; a hard link never replaces either.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        *error = errno;
        return Moved::Failed;
    }
#endif
    if (link(source.constData(), target.constData()) != 0) {
        *error = errno;
        return errno == EEXIST ? Moved::Taken : Moved::Failed;
    }
    unlink(source.constData());
    return Moved::Done;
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
    const QString name = SafeFileName::unique(SafeFileName::plain(suggested, fallback),
        [this](const QString &candidate) { return isTaken(candidate); });
    m_reserved.insert(name);
    return name;
}

void DownloadFolder::release(const QString &name)
{
    m_reserved.remove(name);
}

QString DownloadFolder::privateFolder(QString *error)
{
    if (!m_private.isEmpty() && QFileInfo(m_private).isDir())
        return m_private;
    m_private.clear();
    QDir().mkpath(m_path);
    const QString pattern = filePath(QStringLiteral(".quillora-XXXXXX"));
#ifdef Q_OS_WIN
    QTemporaryDir made(pattern);
    if (made.isValid()) {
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
    return m_private;
}

bool DownloadFolder::removePrivateFolder()
{
    // Links in it are removed, never followed.
    if (!m_private.isEmpty() && QDir(m_private).removeRecursively())
        m_private.clear();
    return m_private.isEmpty();
}

QString DownloadFolder::moveIn(const QString &source, const QString &name, QString *error) const
{
    QString candidate = name;
    QSet<QString> tried;
    for (int attempt = 0; attempt < 100; ++attempt) {
        tried.insert(candidate);
        int code = 0;
        switch (renameWithoutReplacing(source, filePath(candidate), &code)) {
        case Moved::Done:
            return candidate;
        case Moved::Failed:
            if (error)
                *error = qt_error_string(code);
            return {};
        case Moved::Taken:
            break;
        }
        candidate = SafeFileName::unique(name, [&](const QString &other) { return tried.contains(other) || isTaken(other); });
    }
    if (error)
        *error = tr("No free name was found");
    return {};
}
