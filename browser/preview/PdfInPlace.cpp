#include "browser/preview/PdfInPlace.h"

#include "browser/area/BrowserArea.h"
#include "browser/area/WebView.h"
#include "browser/page/WebPage.h"
#include "browser/preview/PreviewScheme.h"

#include "ui_FetchProgress.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;

namespace {

// A copy that takes longer than this to come says how far it has come.
constexpr auto slowAfter = 2s;

QString pathOf(const QWebEngineDownloadRequest *request)
{
    return QDir(request->downloadDirectory()).filePath(request->downloadFileName());
}

} // namespace

PdfInPlace::PdfInPlace(BrowserArea *area, PreviewScheme *scheme, QObject *parent)
    : QObject(parent)
    , m_view(area->view())
    , m_scheme(scheme)
    , m_folder(QDir::temp().filePath(QStringLiteral("quillora-shown-XXXXXX")))
{
    if (m_folder.isValid())
        m_held = RunFolders::Held(m_folder.path());
    m_slow = new QTimer(this);
    m_slow->setSingleShot(true);
    m_slow->setInterval(slowAfter);
    connect(m_slow, &QTimer::timeout, this, &PdfInPlace::showProgress);

    auto *bar = new QFrame;
    Ui::FetchProgress form;
    form.setupUi(bar);
    m_barText = form.fetchProgressText;
    m_barAmount = form.fetchAmount;
    m_barLine = form.fetchProgressLine;
    connect(form.fetchCancelButton, &QToolButton::clicked, this, &PdfInPlace::stop);
    bar->hide();
    area->addBar(bar, BrowserArea::BarPlace::Preview);
    m_bar = bar;
}

PdfInPlace::~PdfInPlace()
{
    stopFetching();
    delete m_bar;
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
        m_slow->stop();
        if (m_bar)
            m_bar->hide();
        emit fetchEnded();
        request->cancel();
        failed(lost, {});
        return true;
    }
    if (!m_view || !m_folder.isValid() || request->state() != QWebEngineDownloadRequest::DownloadRequested
        || request->isSavePageDownload() || request->mimeType() != QLatin1String("application/pdf"))
        return false;
    // The page's own frame went there, and the engine's viewer, which is
    // off, handed it on as a download.
    auto *page = qobject_cast<WebPage *>(request->page());
    if (!page || page != m_view->page() || page->lastMainFrameTarget() != request->url())
        return false;
    const bool forUser = page->lastMainFrameByUser();
    // The user's document goes on coming: the page's own is not shown over
    // it, nor saved in its place.
    if (m_fetching && m_fetchingForUser && !forUser) {
        request->cancel();
        return true;
    }
    stopFetching();
    const qint64 limit = forUser ? m_totalLimit : m_pageStartedLimit;
    // Known too large before a byte is written: nothing is.
    if (request->totalBytes() > limit) {
        request->cancel();
        tooLarge(request->url(), forUser);
        return true;
    }
    // Each copy under a name of its own, in the folder only this program
    // can read; the view shows the site's name for it.
    request->setDownloadDirectory(m_folder.path());
    request->setDownloadFileName(QStringLiteral("%1.pdf").arg(++m_copyNumber));
    m_fetching = request;
    m_fetchingForUser = forUser;
    // Cut off, the engine would wait to be told to resume: nothing here
    // would tell it.
    const auto ended = [this, request] {
        if (request == m_fetching
            && (request->isFinished() || request->state() == QWebEngineDownloadRequest::DownloadInterrupted))
            fetched(request);
    };
    connect(request, &QWebEngineDownloadRequest::isFinishedChanged, this, ended);
    connect(request, &QWebEngineDownloadRequest::stateChanged, this, ended);
    connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, this, [this, request] { received(request); });
    makeRoom(std::max<qint64>(request->totalBytes(), 0));
    request->accept();
    m_slow->start();
    emit fetchProgress(0);
    return true;
}

void PdfInPlace::received(QWebEngineDownloadRequest *request)
{
    if (request != m_fetching)
        return;
    const qint64 got = request->receivedBytes();
    const qint64 limit = m_fetchingForUser ? m_totalLimit : m_pageStartedLimit;
    if (got > limit) {
        const QUrl address = request->url();
        const bool forUser = m_fetchingForUser;
        stopFetching();
        tooLarge(address, forUser);
        return;
    }
    makeRoom(got);
    const qint64 total = request->totalBytes();
    const int percent = total > 0 ? int(std::clamp<qint64>(got * 100 / total, 0, 100)) : 0;
    if (total > 0)
        emit fetchProgress(percent);
    if (m_bar && m_bar->isVisible()) {
        const QLocale locale;
        m_barLine->setMaximum(total > 0 ? 100 : 0);
        m_barLine->setValue(percent);
        m_barAmount->setText(total > 0 ? tr("%1 of %2").arg(locale.formattedDataSize(got), locale.formattedDataSize(total))
                                       : locale.formattedDataSize(got));
    }
}

void PdfInPlace::showProgress()
{
    if (!m_fetching || !m_bar)
        return;
    QString name = m_fetching->suggestedFileName();
    if (name.isEmpty())
        name = m_fetching->url().fileName();
    m_barText->setText(tr("Loading %1").arg(name));
    m_barAmount->clear();
    m_barLine->setMaximum(0);
    m_bar->show();
    received(m_fetching);
}

void PdfInPlace::setLimits(qint64 pageStarted, qint64 total)
{
    m_pageStartedLimit = pageStarted;
    m_totalLimit = total;
}

qint64 PdfInPlace::bytesOnDisk() const
{
    // The engine writes what is coming under a name of its own until it ends.
    qint64 bytes = m_fetching ? m_fetching->receivedBytes() : 0;
    for (const QString &copy : m_copies)
        bytes += QFileInfo(copy).size();
    return bytes;
}

void PdfInPlace::makeRoom(qint64 coming)
{
    qint64 kept = 0;
    for (const QString &copy : m_copies)
        kept += QFileInfo(copy).size();
    while (!m_copies.isEmpty() && kept + coming > m_totalLimit) {
        const QString oldest = m_copies.takeFirst();
        kept -= QFileInfo(oldest).size();
        QFile::remove(oldest);
    }
}

void PdfInPlace::tooLarge(const QUrl &address, bool forUser)
{
    const int megabytes = int((forUser ? m_totalLimit : m_pageStartedLimit) / (1024 * 1024));
    if (!forUser) {
        emit documentFailed(address, tr("This document is larger than %1 MB").arg(megabytes),
            tr("The page went to it on its own, and Quillora shows a document this large only when you click its "
               "link. Click its link, or Try again, to load it."));
    } else {
        emit documentFailed(address, tr("This document is larger than %1 MB").arg(megabytes),
            tr("Quillora does not keep a copy this large to show it. To read it, save it from its link "
               "(right-click the link, Save link)."));
    }
}

bool PdfInPlace::stop()
{
    if (!m_fetching)
        return false;
    stopFetching();
    return true;
}

void PdfInPlace::userLeft()
{
    stopFetching();
}

void PdfInPlace::shown(const QUrl &url)
{
    // The page went to another page of its own meanwhile: its document
    // would cover that. One the user asked for still comes.
    if (m_fetching && !m_fetchingForUser && !PreviewScheme::isPreview(url))
        stopFetching();
}

void PdfInPlace::fetched(QWebEngineDownloadRequest *request)
{
    m_fetching = nullptr;
    m_slow->stop();
    if (m_bar)
        m_bar->hide();
    emit fetchEnded();
    if (request->state() != QWebEngineDownloadRequest::DownloadCompleted || !m_view) {
        failed(request, request->interruptReasonString());
        return;
    }
    QString shownName = request->suggestedFileName();
    if (shownName.isEmpty())
        shownName = request->url().fileName();
    const QString path = pathOf(request);
    const QUrl url = m_scheme->publish(path, shownName, request->url());
    m_copies.append(path);
    emit showRequested(url);
}

void PdfInPlace::failed(QWebEngineDownloadRequest *request, const QString &engineReason)
{
    request->disconnect(this);
    request->cancel();
    QFile::remove(pathOf(request));
    emit documentFailed(request->url(), tr("This document could not be loaded"),
                        engineReason.isEmpty() ? tr("The site stopped sending it before its end.")
                                               : tr("The site stopped sending it before its end (%1).").arg(engineReason));
}

void PdfInPlace::stopFetching()
{
    QWebEngineDownloadRequest *request = m_fetching;
    m_fetching = nullptr;
    m_slow->stop();
    if (m_bar)
        m_bar->hide();
    if (!request)
        return;
    emit fetchEnded();
    const QString path = pathOf(request);
    request->disconnect(this);
    request->cancel();
    QFile::remove(path);
}
