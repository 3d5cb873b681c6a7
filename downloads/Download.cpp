#include "downloads/Download.h"

#include "downloads/DownloadFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QMetaEnum>
#include <QPromise>
#include <QThreadPool>
#include <QWebEngineDownloadRequest>

#include <memory>

namespace {

// Chromium's interrupt reasons come in ranges by where the download broke:
// file (1-19), network (20-29), server (30-39), user and shutdown (40-).
// Qt names only some of them.
constexpr int FirstNetworkReason = 20;
constexpr int FirstServerReason = 30;
constexpr int FirstUserReason = 40;
// SERVER_CONTENT_LENGTH_MISMATCH, which Qt does not name.
constexpr int ServerSentLessReason = 38;

QString interruptionText(const QWebEngineDownloadRequest &request)
{
    const int reason = request.interruptReason();
    // Qt gives a wrong text for the reasons it does not name; those are
    // told apart by their range.
    if (QMetaEnum::fromType<QWebEngineDownloadRequest::DownloadInterruptReason>().valueToKey(reason))
        return request.interruptReasonString();
    if (reason == ServerSentLessReason)
        return Download::tr("The server sent less than it announced");
    if (reason < FirstNetworkReason)
        return Download::tr("The file could not be written");
    if (reason < FirstServerReason)
        return Download::tr("Network error");
    if (reason < FirstUserReason)
        return Download::tr("Server error");
    return Download::tr("The download failed");
}

} // namespace

Download::Download(QWebEngineDownloadRequest *request, DownloadFolder *folder, const QString &fileName,
    QObject *parent)
    : QObject(parent)
    , m_folder(folder)
    , m_fileName(fileName)
    , m_mimeType(request->mimeType())
    , m_suggestedFileName(request->suggestedFileName())
    // Numbers only: no name the engine makes of it by adding its suffix can
    // be the name of another download.
    , m_partialName(QStringLiteral("download-%1").arg(request->id()))
{
    QString error;
    m_privateFolder = folder->privateFolder(&error);
    if (m_privateFolder.isEmpty()) {
        request->cancel();
        m_errorString = error;
        m_state = State::Failed;
        folder->release(fileName);
        return;
    }
    adopt(request);
}

void Download::adopt(QWebEngineDownloadRequest *request)
{
    if (m_request)
        disconnect(m_request, nullptr, this, nullptr);
    m_request = request;
    connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, this, &Download::updateFromRequest);
    connect(request, &QWebEngineDownloadRequest::totalBytesChanged, this, &Download::updateFromRequest);
    connect(request, &QWebEngineDownloadRequest::stateChanged, this, &Download::updateFromRequest);
    connect(request, &QWebEngineDownloadRequest::isFinishedChanged, this, &Download::updateFromRequest);
    connect(request, &QObject::destroyed, this, [this] {
        if (isRunning())
            fail(tr("The download was stopped"));
    });
    if (request->state() == QWebEngineDownloadRequest::DownloadRequested) {
        request->setDownloadDirectory(m_privateFolder);
        request->setDownloadFileName(m_partialName);
        request->accept();
    }
    updateFromRequest();
}

quint32 Download::id() const
{
    return m_request ? m_request->id() : 0;
}

Download::~Download()
{
    if (isRunning()) {
        if (m_request)
            m_request->cancel();
        removePartial();
    }
}

QString Download::directory() const
{
    return m_folder->path();
}

void Download::hold()
{
    m_held = true;
    updateFromRequest();
}

void Download::release()
{
    if (!m_held)
        return;
    m_held = false;
    if (m_request && m_request->isPaused())
        m_request->resume();
    updateFromRequest();
}

QString Download::filePath() const
{
    return m_folder->filePath(m_fileName);
}

QString Download::partialPath() const
{
    return m_privateFolder.isEmpty() ? QString() : QDir(m_privateFolder).filePath(m_partialName);
}

void Download::cancel()
{
    if (!isRunning())
        return;
    if (m_request)
        m_request->cancel();
    removePartial();
    finish(State::Cancelled);
}

void Download::updateFromRequest()
{
    if (!m_request || !isRunning())
        return;
    m_receivedBytes = m_request->receivedBytes();
    m_totalBytes = m_request->totalBytes() > 0 ? m_request->totalBytes() : -1;
    switch (m_request->state()) {
    case QWebEngineDownloadRequest::DownloadInProgress:
        // The engine pauses only what is in progress.
        if (m_held && !m_request->isPaused())
            m_request->pause();
        emit changed();
        break;
    case QWebEngineDownloadRequest::DownloadRequested:
        emit changed();
        break;
    case QWebEngineDownloadRequest::DownloadCompleted:
        // A small file may be complete before the engine could pause it; it
        // stays in the private folder until the user lets it out.
        if (!m_held)
            complete();
        break;
    case QWebEngineDownloadRequest::DownloadCancelled:
        removePartial();
        finish(State::Cancelled);
        break;
    case QWebEngineDownloadRequest::DownloadInterrupted:
        fail(interruptionText(*m_request));
        break;
    }
}

void Download::complete()
{
    if (m_comparing)
        return;
    const QString finished = QDir(m_request->downloadDirectory()).filePath(m_request->downloadFileName());
    QStringList candidates = m_folder->savedOfSize(QFileInfo(finished).size());
    candidates.removeIf([this](const QString &name) { return m_compared.contains(name); });
    if (candidates.isEmpty()) {
        moveIn(finished);
        return;
    }
    m_compared += candidates;
    m_comparing = true;
    // Read on the window's thread, two large files would stop it for as long.
    auto promise = std::make_shared<QPromise<QString>>();
    auto *watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, finished] {
        watcher->deleteLater();
        compared(finished, watcher->future().resultCount() > 0 ? watcher->result() : QString());
    });
    watcher->setFuture(promise->future());
    QThreadPool::globalInstance()->start([promise, finished, folder = m_folder->path(), candidates] {
        promise->start();
        promise->addResult(DownloadFolder::sameBytes(finished, folder, candidates));
        promise->finish();
    });
}

void Download::compared(const QString &finished, const QString &same)
{
    m_comparing = false;
    if (!isRunning() || !m_request)
        return;
    // Not the same, or the same but gone since: compared with any
    // saved meanwhile too, then moved in.
    if (same.isEmpty() || !m_folder->savedOfSize(QFileInfo(finished).size()).contains(same)) {
        complete();
        return;
    }
    QFile::remove(finished);
    m_folder->release(m_fileName);
    m_fileName = same;
    m_alreadySaved = true;
    finish(State::Completed);
}

void Download::moveIn(const QString &finished)
{
    // The final name was free when the download began, but something may
    // have taken it since.
    QString error;
    const QString name = m_folder->moveIn(finished, m_fileName, &error);
    if (name.isEmpty()) {
        fail(tr("Could not save the file as %1: %2").arg(m_fileName, error));
        return;
    }
    m_folder->release(m_fileName);
    m_fileName = name;
    m_folder->noteSaved(name);
    finish(State::Completed);
}

void Download::fail(const QString &reason)
{
    removePartial();
    m_errorString = reason.isEmpty() ? tr("The download failed") : reason;
    finish(State::Failed);
}

void Download::finish(State state)
{
    if (!isRunning())
        return;
    m_state = state;
    m_folder->release(m_fileName);
    emit changed();
    emit finished();
}

void Download::removePartial()
{
    // Only what the engine wrote for this download, in the private folder.
    if (m_privateFolder.isEmpty())
        return;
    QFile::remove(partialPath());
    QFile::remove(partialPath() + DownloadFolder::engineSuffix());
}
