#include "browser/preview/PdfInPlace.h"

#include "browser/page/WebPage.h"
#include "browser/preview/PreviewScheme.h"

#include <QDir>
#include <QFileInfo>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <algorithm>

PdfInPlace::PdfInPlace(QWebEngineView *view, PreviewScheme *scheme, QObject *parent)
    : QObject(parent)
    , m_view(view)
    , m_scheme(scheme)
    , m_folder(QDir::temp().filePath(QStringLiteral("quillora-shown-XXXXXX")))
{
}

PdfInPlace::~PdfInPlace()
{
    stopFetching();
}

bool PdfInPlace::take(QWebEngineDownloadRequest *request)
{
    // The engine asks again for a copy of ours it lost the connection of,
    // to resume it from where it broke off: no more of the site's bytes are
    // joined to it. It did not arrive whole.
    if (m_fetching && request->id() == m_fetching->id()
        && request->state() == QWebEngineDownloadRequest::DownloadRequested) {
        QWebEngineDownloadRequest *lost = m_fetching;
        m_fetching = nullptr;
        disconnect(m_leaving);
        emit fetchEnded();
        request->cancel();
        failed(lost, {});
        return true;
    }
    if (!m_view || !m_folder.isValid() || request->state() != QWebEngineDownloadRequest::DownloadRequested
        || request->isSavePageDownload() || request->mimeType() != QLatin1String("application/pdf"))
        return false;
    // The page's own frame went there, and the engine's viewer, off for web
    // addresses, handed it on as a download.
    auto *page = qobject_cast<WebPage *>(request->page());
    if (!page || page != m_view->page() || page->lastMainFrameTarget() != request->url())
        return false;
    stopFetching();
    // Each copy under a name of its own, in the folder only this program
    // can read; the view shows the site's name for it.
    const QString name = QStringLiteral("%1.pdf").arg(++m_copies);
    request->setDownloadDirectory(m_folder.path());
    request->setDownloadFileName(name);
    m_fetching = request;
    // Cut off, the engine would wait to be told to resume: nothing here
    // would tell it.
    const auto ended = [this, request] {
        if (request == m_fetching
            && (request->isFinished() || request->state() == QWebEngineDownloadRequest::DownloadInterrupted))
            fetched(request);
    };
    connect(request, &QWebEngineDownloadRequest::isFinishedChanged, this, ended);
    connect(request, &QWebEngineDownloadRequest::stateChanged, this, ended);
    connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, this, [this, request] {
        if (request == m_fetching && request->totalBytes() > 0)
            emit fetchProgress(int(std::clamp<qint64>(request->receivedBytes() * 100 / request->totalBytes(), 0, 100)));
    });
    // A page the view goes to meanwhile is where the user is now.
    m_leaving = connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
            stopFetching();
    });
    request->accept();
    emit fetchProgress(0);
    return true;
}

bool PdfInPlace::stop()
{
    if (!m_fetching)
        return false;
    stopFetching();
    return true;
}

void PdfInPlace::fetched(QWebEngineDownloadRequest *request)
{
    m_fetching = nullptr;
    disconnect(m_leaving);
    emit fetchEnded();
    if (request->state() != QWebEngineDownloadRequest::DownloadCompleted || !m_view) {
        failed(request, request->interruptReasonString());
        return;
    }
    QString shownName = request->suggestedFileName();
    if (shownName.isEmpty())
        shownName = request->url().fileName();
    const QUrl url = m_scheme->publish(QDir(request->downloadDirectory()).filePath(request->downloadFileName()), shownName,
                                       request->url());
    emit showRequested(url);
}

void PdfInPlace::failed(QWebEngineDownloadRequest *request, const QString &engineReason)
{
    request->disconnect(this);
    request->cancel();
    QFile::remove(QDir(request->downloadDirectory()).filePath(request->downloadFileName()));
    emit documentFailed(request->url(), engineReason.isEmpty()
                                            ? tr("The site stopped sending it before its end.")
                                            : tr("The site stopped sending it before its end (%1).").arg(engineReason));
}

void PdfInPlace::stopFetching()
{
    QWebEngineDownloadRequest *request = m_fetching;
    m_fetching = nullptr;
    if (!request)
        return;
    disconnect(m_leaving);
    emit fetchEnded();
    const QString path = QDir(request->downloadDirectory()).filePath(request->downloadFileName());
    request->disconnect(this);
    request->cancel();
    QFile::remove(path);
}
