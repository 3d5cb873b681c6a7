#include "browser/preview/DocumentPreview.h"

#include "browser/preview/PreviewScheme.h"
#include "downloads/Download.h"
#include "downloads/DownloadManager.h"
#include "preview/DocumentKind.h"

#include <QFileInfo>
#include <QUrl>

DocumentPreview::DocumentPreview(DownloadManager *downloads, PreviewScheme *scheme, DocumentConverter *converter,
                                 QObject *parent)
    : QObject(parent)
    , m_downloads(downloads)
    , m_scheme(scheme)
    , m_converter(converter)
{
    connect(converter, &DocumentConverter::converted, this, &DocumentPreview::converted);
    connect(converter, &DocumentConverter::failed, this, &DocumentPreview::failed);
    connect(downloads, &DownloadManager::downloadStarted, this, &DocumentPreview::considerDownload);
}

// A conversion still running would write a file nobody removes.
DocumentPreview::~DocumentPreview()
{
    cancel();
}

void DocumentPreview::userLeft()
{
    cancel();
}

void DocumentPreview::shown(const QUrl &url)
{
    // Another page came, by the page's own doing: that is where the user is
    // now, and a preview would take them away from it. A page's download
    // shows nothing new, and does not count.
    if (!PreviewScheme::isPreview(url) && url != std::exchange(m_shownPage, url))
        cancel();
    if (m_converter && DocumentKind::asksForPreviewedKind(url))
        m_converter->warm();
}

std::optional<DocumentPreview::Original> DocumentPreview::originalOf(const QUrl &url) const
{
    const auto it = PreviewScheme::isPreview(url) ? m_originals.constFind(url.host()) : m_originals.constEnd();
    if (it == m_originals.constEnd())
        return std::nullopt;
    return *it;
}

void DocumentPreview::considerDownload(Download *download)
{
    // A page's own download is saved, never converted.
    if (!m_converter || !download->isRunning() || !download->isUserStarted())
        return;
    const QString extension = DocumentKind::previewExtension(download->mimeType(), download->suggestedFileName());
    if (extension.isEmpty())
        return;
    const DocumentConverter::Availability availability = m_converter->availability();
    if (availability != DocumentConverter::Availability::Ready) {
        if (!std::exchange(m_told, true))
            emit unavailable(availability, m_converter->unavailableReason());
        return;
    }
    // Ready by the time the download is saved.
    m_converter->warm();
    QPointer<Download> watched(download);
    // A new search, another page or another document of the user's
    // meanwhile is where the user is now: this one is then only saved.
    connect(download, &Download::finished, this, [this, watched, extension, wanted = m_wanted] {
        if (watched && wanted == m_wanted)
            downloadFinished(watched, extension);
    });
}

void DocumentPreview::downloadFinished(Download *download, const QString &extension)
{
    if (download->state() != Download::State::Completed || !m_converter)
        return;
    cancel();
    m_converting = Original{download->filePath(), download->fileName()};
    // LibreOffice shows an empty file as a blank page.
    if (QFileInfo(m_converting.path).size() == 0) {
        tellFailed(tr("it is empty"));
        return;
    }
    m_ticket = m_converter->convert(m_converting.path, extension);
    emit conversionStarted(m_converting);
}

bool DocumentPreview::cancelByUser()
{
    const Original stopped = m_converting;
    if (!cancel())
        return false;
    emit cancelledByUser(stopped);
    return true;
}

bool DocumentPreview::cancel()
{
    ++m_wanted;
    if (!m_ticket)
        return false;
    if (m_converter)
        m_converter->cancel(m_ticket);
    m_ticket = 0;
    emit conversionEnded();
    return true;
}

void DocumentPreview::converted(DocumentConverter::Ticket ticket, const QString &pdfPath)
{
    if (ticket != m_ticket || !m_scheme)
        return;
    m_ticket = 0;
    emit conversionEnded();
    const QUrl url = m_scheme->publish(pdfPath, m_converting.name);
    m_originals.insert(url.host(), m_converting);
    emit showRequested(url);
}

void DocumentPreview::failed(DocumentConverter::Ticket ticket, const QString &reason)
{
    if (ticket != m_ticket)
        return;
    m_ticket = 0;
    emit conversionEnded();
    tellFailed(reason);
}

void DocumentPreview::tellFailed(const QString &reason)
{
    emit previewFailed(tr("Could not preview %1: %2").arg(m_converting.name, reason), m_converting);
}
