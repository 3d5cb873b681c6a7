#include "downloads/Download.h"

#include "downloads/DownloadFolder.h"

#include <QFile>
#include <QMetaEnum>
#include <QWebEngineDownloadRequest>

namespace {

QString interruptionText(const QWebEngineDownloadRequest &request)
{
    const int reason = request.interruptReason();
    // Qt names only some of the engine's reasons, and gives a wrong text
    // for the others; those are told apart by the engine's ranges.
    if (QMetaEnum::fromType<QWebEngineDownloadRequest::DownloadInterruptReason>().valueToKey(reason))
        return request.interruptReasonString();
    if (reason == 38)
        return Download::tr("The server sent less than it announced");
    if (reason < 20)
        return Download::tr("The file could not be written");
    if (reason < 30)
        return Download::tr("Network error");
    if (reason < 40)
        return Download::tr("Server error");
    return Download::tr("The download failed");
}

} // namespace

Download::Download(QWebEngineDownloadRequest *request, DownloadFolder *folder, const QString &fileName,
    QObject *parent)
    : QObject(parent)
    , m_folder(folder)
    , m_fileName(fileName)
{
    adopt(request);
}

void Download::adopt(QWebEngineDownloadRequest *request)
{
    if (m_request)
        disconnect(m_request, nullptr, this, nullptr);
    m_request = request;
    request->setDownloadDirectory(m_folder->path());
    request->setDownloadFileName(m_fileName + DownloadFolder::partialSuffix());
    connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, this, &Download::updateFromRequest);
    connect(request, &QWebEngineDownloadRequest::totalBytesChanged, this, &Download::updateFromRequest);
    connect(request, &QWebEngineDownloadRequest::stateChanged, this, &Download::updateFromRequest);
    connect(request, &QWebEngineDownloadRequest::isFinishedChanged, this, &Download::updateFromRequest);
    connect(request, &QObject::destroyed, this, [this] {
        if (isRunning())
            fail(tr("The download was stopped"));
    });
    request->accept();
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

QString Download::filePath() const
{
    return m_folder->filePath(m_fileName);
}

QString Download::partialPath() const
{
    return filePath() + DownloadFolder::partialSuffix();
}

QString Download::enginePartialPath() const
{
    return partialPath() + DownloadFolder::engineSuffix();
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
    case QWebEngineDownloadRequest::DownloadRequested:
    case QWebEngineDownloadRequest::DownloadInProgress:
        emit changed();
        break;
    case QWebEngineDownloadRequest::DownloadCompleted:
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
    // The final name was free when the download began, but something may
    // have taken it since.
    const QString name = m_folder->moveIn(partialPath(), m_fileName);
    if (name.isEmpty()) {
        fail(tr("Could not save the file as %1").arg(m_fileName));
        return;
    }
    m_folder->release(m_fileName);
    m_fileName = name;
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
    QFile::remove(partialPath());
    QFile::remove(enginePartialPath());
}
