#include "downloads/DownloadManager.h"

#include "downloads/Download.h"
#include "downloads/DownloadFolder.h"

#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QStandardPaths>
#include <QUrl>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

#include <algorithm>
#include <utility>

// The addresses the profile's pages last fetched with GET: those alone the
// engine can be asked for again and answer with the same. A POST (a form's)
// takes its address off, and the oldest go first past a bound, so a page that
// fetches without end costs no more.
class DownloadManager::PageRequests : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QUrl url = info.requestUrl().adjusted(QUrl::RemoveFragment);
        if (info.requestMethod() != "GET") {
            if (m_gets.remove(url))
                m_order.removeOne(url);
            return;
        }
        if (m_gets.contains(url))
            return;
        m_gets.insert(url);
        m_order.append(url);
        if (m_order.size() > Bound)
            m_gets.remove(m_order.takeFirst());
    }

    bool fetchedWithGet(const QUrl &url) const { return m_gets.contains(url.adjusted(QUrl::RemoveFragment)); }

private:
    static constexpr qsizetype Bound = 1024;
    QSet<QUrl> m_gets;
    QList<QUrl> m_order;
};

DownloadManager::DownloadManager(QWebEngineProfile *profile, QObject *parent)
    : DownloadManager(profile, downloadFolder(), parent)
{
}

DownloadManager::DownloadManager(QWebEngineProfile *profile, const QString &folder, QObject *parent)
    : QObject(parent)
    , m_folder(std::make_unique<DownloadFolder>(folder))
{
    connect(profile, &QWebEngineProfile::downloadRequested, this, &DownloadManager::accept);
    m_requests = new PageRequests(profile);
    profile->setUrlRequestInterceptor(m_requests);
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &DownloadManager::tidyFolder);
}

DownloadManager::~DownloadManager()
{
    cancelAll();
    // The downloads refer to the folder; they go first.
    qDeleteAll(m_downloads);
}

int DownloadManager::runningCount() const
{
    return static_cast<int>(std::count_if(m_downloads.cbegin(), m_downloads.cend(),
        [](const Download *download) { return download->isRunning(); }));
}

void DownloadManager::remove(Download *download)
{
    if (!m_downloads.removeOne(download))
        return;
    // Nothing goes on unseen: a download taken off the list stops.
    drop(download);
    emit downloadRemoved(download);
    download->deleteLater();
}

void DownloadManager::removeFinished()
{
    const QList<Download *> all = m_downloads;
    for (Download *download : all) {
        if (!download->isRunning())
            remove(download);
    }
}

void DownloadManager::cancelAll()
{
    m_askedAgain.clear();
    dropHeld();
    for (Download *download : m_downloads)
        download->cancel();
}

void DownloadManager::tidyFolder()
{
    // Once nothing runs or waits, the private folder goes as soon as the
    // engine has removed what it wrote for cancelled downloads, however long
    // it takes: the folder is watched for it. Whatever is still in it when
    // the model goes, goes with it.
    if (runningCount() != 0 || !m_held.isEmpty())
        return;
    for (const QString &path : std::as_const(m_dropped))
        QFile::remove(path);
    if (m_folder->removePrivateFolderIfEmpty())
        m_dropped.clear();
}

void DownloadManager::drop(Download *download)
{
    if (!download->isRunning())
        return;
    const QString partial = download->partialPath();
    if (!partial.isEmpty())
        m_dropped << partial << partial + DownloadFolder::engineSuffix();
    download->cancel();
}

QString DownloadManager::downloadFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return folder;
}

void DownloadManager::setUserStartedCheck(std::function<bool(const QWebEngineDownloadRequest *)> check)
{
    m_userStarted = std::move(check);
}

void DownloadManager::userNavigated()
{
    m_startedByPage = 0;
    m_pageAnswer = PageAnswer::None;
    dropHeld();
}

void DownloadManager::dropHeld()
{
    if (!isAsking())
        return;
    // What was refused left nothing: the engine never opened a file for it.
    m_refused.clear();
    const QList<Download *> held = std::exchange(m_held, {});
    for (Download *download : held) {
        drop(download);
        download->deleteLater();
    }
    tidyFolder();
    emit askingChanged(false);
}

void DownloadManager::answer(bool allow)
{
    if (!isAsking())
        return;
    m_pageAnswer = allow ? PageAnswer::Allowed : PageAnswer::Blocked;
    if (!allow) {
        dropHeld();
        return;
    }
    // Each under the name the page gave it; the engine hands them over later.
    const QList<Refused> refused = std::exchange(m_refused, {});
    for (const Refused &wanted : refused) {
        if (!wanted.page)
            continue;
        m_askedAgain.append(wanted);
        wanted.page->download(wanted.url, wanted.name);
    }
    // All of them are the model's before the first is let out: one that
    // finishes tidies the private folder, where the others still are.
    const QList<Download *> held = std::exchange(m_held, {});
    for (Download *download : held)
        start(download);
    for (Download *download : held)
        download->release();
    emit askingChanged(false);
}

void DownloadManager::start(Download *download)
{
    m_downloads.append(download);
    emit downloadStarted(download);
}

QWebEngineUrlRequestInterceptor *DownloadManager::requestInterceptor() const
{
    return m_requests;
}

bool DownloadManager::canAskAgain(const QWebEngineDownloadRequest *request) const
{
    const QString scheme = request->url().scheme();
    return request->page() && !request->isSavePageDownload()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && m_requests && m_requests->fetchedWithGet(request->url());
}

bool DownloadManager::takeAskedAgain(const QWebEngineDownloadRequest *request)
{
    for (qsizetype i = 0; i < m_askedAgain.size(); ++i) {
        const Refused &asked = m_askedAgain.at(i);
        if (asked.page && asked.page == request->page() && asked.url == request->url()) {
            m_askedAgain.removeAt(i);
            return true;
        }
    }
    m_askedAgain.removeIf([](const Refused &asked) { return !asked.page; });
    return false;
}

void DownloadManager::accept(QWebEngineDownloadRequest *request)
{
    if (request->state() != QWebEngineDownloadRequest::DownloadRequested)
        return;
    for (Download *download : m_downloads + m_held) {
        if (download->isRunning() && download->id() == request->id()) {
            download->adopt(request);
            return;
        }
    }
    // What the user allowed comes back as asked for: the page's still, but
    // neither counted against it nor taken for the user's own act.
    const bool allowed = takeAskedAgain(request);
    if (!allowed && m_claim && m_claim(request))
        return;

    const bool byUser = !allowed && m_userStarted && m_userStarted(request);
    bool hold = false;
    if (!byUser && !allowed) {
        if (m_pageAnswer == PageAnswer::Blocked) {
            request->cancel();
            return;
        }
        hold = m_pageAnswer == PageAnswer::None && m_startedByPage >= 1;
        ++m_startedByPage;
    }
    if (hold && canAskAgain(request)) {
        // Refused before it is accepted, the engine opens no file for it.
        m_refused.append({request->url(), request->suggestedFileName(), request->page()});
        request->cancel();
        if (m_refused.size() + m_held.size() == 1)
            emit askingChanged(true);
        return;
    }
    if (request->isSavePageDownload())
        request->setSavePageFormat(QWebEngineDownloadRequest::MimeHtmlSaveFormat);
    // The engine joins its suggested name to the folder as it is, so a page
    // could name "../x" or "/x"; only a plain name goes in.
    const QString name = m_folder->reserve(request->suggestedFileName(), request->url().fileName());

    auto *download = new Download(request, m_folder.get(), name, this);
    // The Downloads folder, for a private folder the engine makes again;
    // the private folder, for what the engine removes from it.
    for (const QString &watched : {m_folder->path(), m_folder->privateFolder(nullptr)}) {
        if (!watched.isEmpty() && !m_watcher->directories().contains(watched))
            m_watcher->addPath(watched);
    }
    download->setUserStarted(byUser);
    connect(download, &Download::finished, this, &DownloadManager::tidyFolder);
    if (!hold || !download->isRunning()) {
        start(download);
        return;
    }
    // Only the engine can be told to wait, and only once the request is
    // accepted: it is, and it pauses as soon as it is under way.
    download->hold();
    m_held.append(download);
    if (m_refused.size() + m_held.size() == 1)
        emit askingChanged(true);
}
