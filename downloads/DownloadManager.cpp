#include "downloads/DownloadManager.h"

#include "downloads/Download.h"
#include "downloads/SafeFileName.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

namespace {

bool pathTaken(const QString &path)
{
    // A dangling symbolic link counts: writing through it would leave the folder.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

DownloadManager::DownloadManager(QWebEngineProfile *profile, QObject *parent)
    : QObject(parent)
{
    connect(profile, &QWebEngineProfile::downloadRequested, this, &DownloadManager::accept);
}

DownloadManager::~DownloadManager()
{
    cancelAll();
}

QList<Download *> DownloadManager::downloads() const
{
    QList<Download *> result;
    for (const QPointer<Download> &download : m_downloads) {
        if (download)
            result.append(download);
    }
    return result;
}

void DownloadManager::cancelAll()
{
    for (Download *download : downloads())
        download->cancel();
}

QString DownloadManager::downloadFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return folder;
}

bool DownloadManager::nameTaken(const QString &folder, const QString &name) const
{
    const QString path = QDir(folder).filePath(name);
    const QString partial = path + Download::partialSuffix();
    return m_reserved.contains(path) || pathTaken(path) || pathTaken(partial)
        || pathTaken(partial + Download::engineSuffix());
}

void DownloadManager::accept(QWebEngineDownloadRequest *request)
{
    if (request->state() != QWebEngineDownloadRequest::DownloadRequested)
        return;
    for (Download *download : downloads()) {
        if (download->isRunning() && download->id() == request->id()) {
            download->adopt(request);
            return;
        }
    }
    const QString folder = downloadFolder();
    QDir().mkpath(folder);

    // The engine joins its suggested name to the folder as it is, so a page
    // could name "../x" or "/x"; only a plain name goes in.
    const QString fallback = SafeFileName::plain(request->url().fileName());
    const QString suggested = SafeFileName::plain(request->suggestedFileName(), fallback);
    if (request->isSavePageDownload())
        request->setSavePageFormat(QWebEngineDownloadRequest::MimeHtmlSaveFormat);
    const QString name = SafeFileName::unique(suggested, [&](const QString &candidate) {
        return nameTaken(folder, candidate);
    });

    m_downloads.removeIf([](const QPointer<Download> &entry) { return entry.isNull(); });
    auto *download = new Download(request, folder, name, this);
    const QString reserved = download->filePath();
    m_reserved.insert(reserved);
    m_downloads.append(download);
    connect(download, &Download::finished, this, [this, reserved] { m_reserved.remove(reserved); });
    emit downloadStarted(download);
}
