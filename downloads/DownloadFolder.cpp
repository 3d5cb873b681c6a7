#include "downloads/DownloadFolder.h"

#include "downloads/SafeFileName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

bool pathTaken(const QString &path)
{
    // A dangling symbolic link counts: writing through it would leave the folder.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

DownloadFolder::DownloadFolder(const QString &path)
    : m_path(path)
{
}

QString DownloadFolder::filePath(const QString &name) const
{
    return QDir(m_path).filePath(name);
}

bool DownloadFolder::isTaken(const QString &name) const
{
    const QString path = filePath(name);
    const QString partial = path + partialSuffix();
    return m_reserved.contains(name) || pathTaken(path) || pathTaken(partial) || pathTaken(partial + engineSuffix());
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

QString DownloadFolder::moveIn(const QString &source, const QString &name) const
{
    QString candidate = name;
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (QFile::rename(source, filePath(candidate)))
            return candidate;
        if (!QFileInfo::exists(source))
            break;
        candidate = SafeFileName::unique(name, [&](const QString &other) { return other == name || isTaken(other); });
    }
    return {};
}
