/*
 * Turns a local path, or the absolute path of its folder, into an encoded file URL for the
 * desktop.
 */
#include "downloads/view/SavedFile.h"

#include "desktop/DesktopShell.h"

#include <QFileInfo>
#include <QUrl>

bool SavedFile::open(const QString &path)
{
    return DesktopShell::open(QUrl::fromLocalFile(path).toEncoded());
}

bool SavedFile::showInFolder(const QString &path)
{
    return DesktopShell::open(QUrl::fromLocalFile(QFileInfo(path).absolutePath()).toEncoded());
}
