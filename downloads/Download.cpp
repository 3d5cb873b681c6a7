#include "downloads/Download.h"

#include "downloads/SafeFileName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QWebEngineDownloadRequest>

namespace {

bool pathTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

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

Download::Download(QWebEngineDownloadRequest *request, const QString &directory, const QString &fileName,
    QObject *parent)
    : QObject(parent)
    , m_directory(directory)
    , m_fileName(fileName)
{
    adopt(request);
}

void Download::adopt(QWebEngineDownloadRequest *request)
{
    if (m_request)
        disconnect(m_request, nullptr, this, nullptr);
    m_request = request;
    request->setDownloadDirectory(m_directory);
    request->setDownloadFileName(m_fileName + partialSuffix());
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

QString Download::filePath() const
{
    return QDir(m_directory).filePath(m_fileName);
}

QString Download::partialPath() const
{
    return filePath() + partialSuffix();
}

QString Download::enginePartialPath() const
{
    return partialPath() + engineSuffix();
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
    // have taken it since; rename never replaces an existing file.
    const QString partial = partialPath();
    const QDir directory(m_directory);
    QString name = m_fileName;
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (QFile::rename(partial, directory.filePath(name))) {
            m_fileName = name;
            finish(State::Completed);
            return;
        }
        if (!QFileInfo::exists(partial))
            break;
        name = SafeFileName::unique(m_fileName, [&](const QString &candidate) {
            return pathTaken(directory.filePath(candidate));
        });
    }
    fail(tr("Could not save the file as %1").arg(m_fileName));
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
    emit changed();
    emit finished();
}

void Download::removePartial()
{
    QFile::remove(partialPath());
    QFile::remove(enginePartialPath());
}
