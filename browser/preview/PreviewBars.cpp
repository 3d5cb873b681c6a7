/*
 * Builds three bars beside the page, hidden until needed: the progress of a conversion, the
 * original of a preview with its buttons, and a note. DocumentPreview's signals drive all three;
 * shown, userLeft and pointAtOriginal also change the original's bar as the view moves. showBar
 * stores the original it names in m_shown, and the buttons act on what m_shown holds when they are
 * clicked. The bars sit in QPointers, so one deleted elsewhere reads as null.
 */
#include "browser/preview/PreviewBars.h"

#include "browser/area/BrowserArea.h"
#include "downloads/Download.h"
#include "downloads/DownloadManager.h"
#include "downloads/ProgramFile.h"
#include "downloads/view/DownloadStrip.h"
#include "downloads/view/SavedFile.h"

#include "ui_PreviewBar.h"
#include "ui_PreviewNote.h"
#include "ui_PreviewProgress.h"

#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <chrono>

using namespace std::chrono_literals;

PreviewBars::PreviewBars(BrowserArea *area, DocumentPreview *preview, DownloadManager *downloads, QObject *parent)
    : QObject(parent)
    , m_area(area)
    , m_preview(preview)
    , m_downloads(downloads)
{
    m_tick = new QTimer(this);
    m_tick->setInterval(1s);
    connect(m_tick, &QTimer::timeout, this, &PreviewBars::updateSeconds);

    auto *progressBar = new QFrame;
    Ui::PreviewProgress progress;
    progress.setupUi(progressBar);
    m_progress = placeBar(progressBar);
    m_progressText = progress.previewProgressText;
    m_seconds = progress.previewSeconds;
    // Cancel goes straight to the preview; nothing here hides the bar until conversionEnded
    // arrives.
    connect(progress.previewCancelButton, &QToolButton::clicked, preview, &DocumentPreview::cancelByUser);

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
            // Set before the folder is asked for, so a desktop that cannot show it replaces this
            // line with the failure.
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

    connect(preview, &DocumentPreview::conversionStarted, this, &PreviewBars::conversionStarted);
    connect(preview, &DocumentPreview::conversionEnded, this, &PreviewBars::conversionEnded);
    connect(preview, &DocumentPreview::previewFailed, this,
            [this](const QString &message, const Original &original) { showBar(message, original); });
    // Said until the next act, with where the document is.
    connect(preview, &DocumentPreview::cancelledByUser, this, [this](const Original &original) {
        showBar(tr("Preview of %1 cancelled: the document is saved in Downloads").arg(original.name), original);
    });
    connect(preview, &DocumentPreview::unavailable, this, &PreviewBars::unavailable);
}

PreviewBars::~PreviewBars()
{
    delete m_progress;
    delete m_bar;
    delete m_note;
}

QWidget *PreviewBars::placeBar(QFrame *bar)
{
    // Docked by its own height: that of one line of buttons.
    QToolButton probe;
    // Measured from a button that is never shown, so its text needs no translation. A size hint 26
    // pixels high gives a bar of 32.
    probe.setText(QStringLiteral("Open"));
    bar->setFixedHeight(probe.sizeHint().height() + 6);
    // Hidden by hand before it is added: Qt would otherwise show it together with its parent.
    bar->hide();
    m_area->addBar(bar, BrowserArea::BarPlace::Preview);
    return bar;
}

void PreviewBars::conversionStarted(const Original &original)
{
    // Restarted before updateSeconds reads it, or the bar would open with the time of the
    // conversion before.
    m_sinceStart.start();
    if (m_progress) {
        m_progressText->setText(tr("Preparing a preview of %1").arg(original.name));
        updateSeconds();
        m_progress->show();
    }
    m_tick->start();
}

void PreviewBars::conversionEnded()
{
    m_tick->stop();
    if (m_progress)
        m_progress->hide();
}

void PreviewBars::updateSeconds()
{
    // Whole seconds, rounded down: 2999 ms reads as 2. The count goes in as %n so that
    // translations can choose a plural form.
    if (m_seconds)
        m_seconds->setText(tr("%n s", nullptr, static_cast<int>(m_sinceStart.elapsed() / 1000)));
}

void PreviewBars::shown(const QUrl &url)
{
    // An address without an original, or a preview object already gone, hides the bar whatever it
    // was saying, a failure or a cancellation too.
    if (const std::optional<Original> original = m_preview ? m_preview->originalOf(url) : std::nullopt)
        showBar(tr("Preview of %1").arg(original->name), *original);
    else if (m_bar)
        m_bar->hide();
}

void PreviewBars::userLeft()
{
    if (m_bar)
        m_bar->hide();
}

bool PreviewBars::pointAtOriginal(const QUrl &url, DownloadStrip *strip)
{
    const std::optional<Original> original = m_preview ? m_preview->originalOf(url) : std::nullopt;
    if (!original)
        return false;
    // Comes before the search of the strip, since the fallback below gives the focus to a button
    // that acts on m_shown.
    showBar(tr("%1 is already saved in Downloads").arg(original->name), *original);
    if (strip && m_downloads) {
        // More than one download can have this path, so an entry the strip cannot reveal leaves
        // the search to go on.
        for (Download *download : m_downloads->downloads()) {
            if (download->filePath() == original->path && strip->reveal(download))
                return true;
        }
    }
    // Its entry cleared from the strip: the bar's Show in folder finds it.
    if (m_showInFolder)
        m_showInFolder->setFocus(Qt::OtherFocusReason);
    return true;
}

void PreviewBars::showBar(const QString &text, const Original &original)
{
    // Stored together with the text, since the buttons were connected once and read m_shown at
    // each click.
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

void PreviewBars::unavailable(DocumentConverter::Availability availability, const QString &reason)
{
    if (!m_note)
        return;
    // In this case the note says what to install, and the reason passed in is not used.
    if (availability == DocumentConverter::Availability::NoOffice) {
        m_noteText->setText(tr("Word, Excel, PowerPoint and RTF documents can be shown here once LibreOffice is "
                               "installed: sudo apt install libreoffice-writer libreoffice-calc "
                               "libreoffice-impress bubblewrap"));
    } else {
        m_noteText->setText(tr("Previews of documents are off: %1.").arg(reason));
    }
    m_note->show();
}
