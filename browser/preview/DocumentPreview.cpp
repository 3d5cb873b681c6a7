#include "browser/preview/DocumentPreview.h"

#include "browser/area/BrowserArea.h"
#include "browser/preview/PreviewScheme.h"
#include "browser/area/WebView.h"
#include "downloads/view/DownloadStrip.h"
#include "downloads/view/SavedFile.h"

#include "ui_PreviewBar.h"
#include "ui_PreviewNote.h"
#include "ui_PreviewProgress.h"
#include "downloads/Download.h"
#include "downloads/DownloadManager.h"
#include "downloads/ProgramFile.h"
#include "preview/DocumentKind.h"

#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineView>

DocumentPreview::DocumentPreview(BrowserArea *area, DownloadManager *downloads, PreviewScheme *scheme,
    QObject *parent)
    : QObject(parent)
    , m_view(area->view())
    , m_area(area)
    , m_downloads(downloads)
    , m_scheme(scheme)
{
    m_converter = new DocumentConverter(this);
    connect(m_converter, &DocumentConverter::converted, this, &DocumentPreview::converted);
    connect(m_converter, &DocumentConverter::failed, this, &DocumentPreview::failed);

    m_tick = new QTimer(this);
    m_tick->setInterval(1000);
    connect(m_tick, &QTimer::timeout, this, &DocumentPreview::updateSeconds);

    connect(downloads, &DownloadManager::downloadStarted, this, &DocumentPreview::considerDownload);
    connect(m_view, &QWebEngineView::urlChanged, this, &DocumentPreview::showForUrl);

    {
        auto *progressBar = new QFrame;
        Ui::PreviewProgress progress;
        progress.setupUi(progressBar);
        m_progress = placeBar(progressBar);
        m_progressText = progress.previewProgressText;
        m_seconds = progress.previewSeconds;
        connect(progress.previewCancelButton, &QToolButton::clicked, this, &DocumentPreview::cancelByUser);

        auto *previewBar = new QFrame;
        Ui::PreviewBar bar;
        bar.setupUi(previewBar);
        m_bar = placeBar(previewBar);
        m_barText = bar.previewBarText;
        m_open = bar.previewOpenButton;
        m_showInFolder = bar.previewShowInFolderButton;
        // The bar says so when the desktop could not, as a downloads entry does.
        const auto told = [this](bool opened) {
            if (!opened && m_barText)
                m_barText->setText(tr("Preview of %1: %2").arg(m_shown.name, SavedFile::couldNotOpen()));
        };
        connect(m_open, &QToolButton::clicked, this, [this, told] {
            // Previewed for its contents, saved under a name that runs: a
            // program is shown in its folder, never run from here.
            if (ProgramFile::launches(m_shown.path)) {
                m_barText->setText(tr("%1 would run as a program: shown in its folder instead").arg(m_shown.name));
                told(SavedFile::showInFolder(m_shown.path));
                return;
            }
            told(SavedFile::open(m_shown.path));
        });
        connect(m_showInFolder, &QToolButton::clicked, this, [this, told] { told(SavedFile::showInFolder(m_shown.path)); });

        auto *noteBar = new QFrame;
        Ui::PreviewNote note;
        note.setupUi(noteBar);
        m_note = placeBar(noteBar);
        m_noteText = note.previewNoteText;
        connect(note.previewNoteDismiss, &QToolButton::clicked, m_note, &QWidget::hide);
    }
    // Escape ends a conversion only while one runs; otherwise it goes on.
    area->addEscapeHandler(BrowserArea::EscapeStep::Conversion, [guard = QPointer<DocumentPreview>(this)] {
        return guard && guard->cancelByUser();
    });
}

DocumentPreview::~DocumentPreview()
{
    delete m_progress;
    delete m_bar;
    delete m_note;
}

QWidget *DocumentPreview::placeBar(QFrame *bar)
{
    // Docked by its own height: that of one line of buttons.
    QToolButton probe;
    probe.setText(QStringLiteral("Open"));
    bar->setFixedHeight(probe.sizeHint().height() + 6);
    bar->hide();
    m_area->addBar(bar, BrowserArea::BarPlace::Preview);
    return bar;
}

void DocumentPreview::pageLoadingChanged(const QWebEngineLoadingInfo &info)
{
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus && !PreviewScheme::isPreview(info.url()))
        cancel();
    // Results for office documents: LibreOffice gets ready while the user
    // reads them.
    if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus && DocumentKind::asksForPreviewedKind(info.url()))
        m_converter->warm();
}

bool DocumentPreview::pointAtOriginal(const QUrl &url, DownloadStrip *strip)
{
    const auto it = PreviewScheme::isPreview(url) ? m_originals.constFind(url.host()) : m_originals.constEnd();
    if (it == m_originals.constEnd())
        return false;
    const Original original = *it;
    showBar(tr("%1 is already saved in Downloads").arg(original.name), original);
    if (strip && m_downloads) {
        for (Download *download : m_downloads->downloads()) {
            if (download->filePath() == original.path && strip->reveal(download))
                return true;
        }
    }
    // Its entry cleared from the strip: the bar's Show in folder finds it.
    if (m_showInFolder)
        m_showInFolder->setFocus(Qt::OtherFocusReason);
    return true;
}

void DocumentPreview::considerDownload(Download *download)
{
    // A page's own download is saved, never converted.
    if (!download->isRunning() || !download->isUserStarted())
        return;
    const QString extension = DocumentKind::previewExtension(download->mimeType(), download->suggestedFileName());
    if (extension.isEmpty())
        return;
    const DocumentConverter::Availability availability = m_converter->availability();
    if (availability != DocumentConverter::Availability::Ready) {
        tellOnce(availability);
        return;
    }
    // Ready by the time the download is saved.
    m_converter->warm();
    QPointer<Download> watched(download);
    // A new search, another page or another document meanwhile is where the
    // user is now: this one is then only saved.
    connect(download, &Download::finished, this, [this, watched, extension, wanted = m_wanted] {
        if (watched && wanted == m_wanted)
            downloadFinished(watched, extension);
    });
}

void DocumentPreview::downloadFinished(Download *download, const QString &extension)
{
    if (download->state() != Download::State::Completed)
        return;
    cancel();
    m_converting = Original{download->filePath(), download->fileName()};
    // LibreOffice shows an empty file as a blank page.
    if (QFileInfo(m_converting.path).size() == 0) {
        tellFailed(tr("it is empty"));
        return;
    }
    m_ticket = m_converter->convert(m_converting.path, extension);
    m_sinceClick.start();
    if (m_progress) {
        m_progressText->setText(tr("Preparing a preview of %1").arg(m_converting.name));
        updateSeconds();
        m_progress->show();
    }
    m_tick->start();
}

void DocumentPreview::updateSeconds()
{
    if (m_seconds)
        m_seconds->setText(tr("%n s", nullptr, static_cast<int>(m_sinceClick.elapsed() / 1000)));
}

bool DocumentPreview::cancelByUser()
{
    const Original stopped = m_converting;
    if (!cancel())
        return false;
    // Said until the next act, with where the document is.
    showBar(tr("Preview of %1 cancelled: the document is saved in Downloads").arg(stopped.name), stopped);
    return true;
}

bool DocumentPreview::cancel()
{
    ++m_wanted;
    if (!m_ticket)
        return false;
    m_converter->cancel(m_ticket);
    m_ticket = 0;
    hideProgress();
    return true;
}

void DocumentPreview::hideProgress()
{
    m_tick->stop();
    if (m_progress)
        m_progress->hide();
}

void DocumentPreview::converted(DocumentConverter::Ticket ticket, const QString &pdfPath)
{
    if (ticket != m_ticket)
        return;
    m_ticket = 0;
    hideProgress();
    const QUrl url = m_scheme->publish(pdfPath, m_converting.name);
    m_originals.insert(url.host(), m_converting);
    emit showRequested(url);
}

void DocumentPreview::failed(DocumentConverter::Ticket ticket, const QString &reason)
{
    if (ticket != m_ticket)
        return;
    m_ticket = 0;
    hideProgress();
    tellFailed(reason);
}

void DocumentPreview::tellFailed(const QString &reason)
{
    const QString message = tr("Could not preview %1: %2").arg(m_converting.name, reason);
    showBar(message, m_converting);
    emit previewFailed(message);
}

void DocumentPreview::showForUrl(const QUrl &url)
{
    const auto it = PreviewScheme::isPreview(url) ? m_originals.constFind(url.host()) : m_originals.constEnd();
    if (it != m_originals.constEnd()) {
        showBar(tr("Preview of %1").arg(it->name), *it);
    } else if (m_bar) {
        m_bar->hide();
    }
}

void DocumentPreview::showBar(const QString &text, const Original &original)
{
    m_shown = original;
    if (!m_bar)
        return;
    m_barText->setText(text);
    // A screen reader hears what the bar says, and what each button is for.
    m_bar->setAccessibleName(text);
    m_open->setAccessibleName(tr("Open %1").arg(original.name));
    m_showInFolder->setAccessibleName(tr("Show %1 in its folder").arg(original.name));
    m_bar->show();
}

void DocumentPreview::tellOnce(DocumentConverter::Availability availability)
{
    if (m_told || !m_note)
        return;
    m_told = true;
    if (availability == DocumentConverter::Availability::NoOffice) {
        m_noteText->setText(tr("Word, Excel, PowerPoint and RTF documents can be shown here once LibreOffice is "
                               "installed: sudo apt install libreoffice-writer libreoffice-calc "
                               "libreoffice-impress bubblewrap"));
    } else {
        m_noteText->setText(tr("Previews of documents are off: %1.").arg(m_converter->unavailableReason()));
    }
    m_note->show();
}
