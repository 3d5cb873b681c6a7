#include "browser/preview/PdfInPlace.h"

#include "browser/page/WebPage.h"
#include "browser/preview/PreviewScheme.h"

#include <QDir>
#include <QFileInfo>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineView>

PdfInPlace::PdfInPlace(QWebEngineProfile *profile, QWebEngineView *view, PreviewScheme *scheme, QObject *parent)
    : QObject(parent)
    , m_view(view)
    , m_scheme(scheme)
    , m_folder(QDir::temp().filePath(QStringLiteral("quillora-shown-XXXXXX")))
{
    connect(profile, &QWebEngineProfile::downloadRequested, this, &PdfInPlace::consider);
}

PdfInPlace::~PdfInPlace()
{
    stopFetching();
}

void PdfInPlace::consider(QWebEngineDownloadRequest *request)
{
    if (!m_view || !m_folder.isValid() || request->state() != QWebEngineDownloadRequest::DownloadRequested
        || request->isSavePageDownload() || request->mimeType() != QLatin1String("application/pdf"))
        return;
    // The page's own frame went there, and the engine's viewer, off for web
    // addresses, handed it on as a download.
    auto *page = qobject_cast<WebPage *>(request->page());
    if (!page || page != m_view->page() || page->lastMainFrameTarget() != request->url())
        return;
    stopFetching();
    // Each copy under a name of its own, in the folder only this program
    // can read; the view shows the site's name for it.
    const QString name = QStringLiteral("%1.pdf").arg(++m_copies);
    request->setDownloadDirectory(m_folder.path());
    request->setDownloadFileName(name);
    m_fetching = request;
    connect(request, &QWebEngineDownloadRequest::isFinishedChanged, this, [this, request] {
        if (request == m_fetching && request->isFinished())
            fetched(request);
    });
    // A page the view goes to meanwhile is where the user is now.
    connect(page, &QWebEnginePage::loadingChanged, this, [this, watched = QPointer(request)](const QWebEngineLoadingInfo &info) {
        if (watched && watched == m_fetching && info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
            stopFetching();
    });
    request->accept();
}

void PdfInPlace::fetched(QWebEngineDownloadRequest *request)
{
    m_fetching = nullptr;
    const QString path = QDir(request->downloadDirectory()).filePath(request->downloadFileName());
    const QUrl address = request->url();
    request->deleteLater();
    if (request->state() != QWebEngineDownloadRequest::DownloadCompleted || !m_view) {
        QFile::remove(path);
        emit documentFailed(address);
        return;
    }
    QString shownName = request->suggestedFileName();
    if (shownName.isEmpty())
        shownName = address.fileName();
    const QUrl url = m_scheme->publish(path, shownName);
    m_view->load(url);
    emit documentLoading(url);
}

void PdfInPlace::stopFetching()
{
    QWebEngineDownloadRequest *request = m_fetching;
    m_fetching = nullptr;
    if (!request)
        return;
    const QString path = QDir(request->downloadDirectory()).filePath(request->downloadFileName());
    request->disconnect(this);
    request->cancel();
    QFile::remove(path);
}
