/*
 * Shows one download as an entry whose controls follow its state. The download's changed signal
 * leads to refresh(), which reads everything anew and also runs after each attempt to open or show
 * the file, so that the outcomes kept in m_shellFailed and m_shownInstead reach the status text.
 * After construction, m_download is checked before each use, as it may be null by then.
 */
#include "downloads/view/DownloadItemWidget.h"

#include "downloads/Download.h"
#include "downloads/ProgramFile.h"
#include "downloads/SafeFileName.h"
#include "downloads/view/ElidedLabel.h"
#include "downloads/view/SavedFile.h"

#include "ui_DownloadItemWidget.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QToolButton>
#include <QUrl>

#include <algorithm>

DownloadItemWidget::DownloadItemWidget(Download *download, QWidget *parent)
    : QFrame(parent)
    , m_download(download)
{
    // The form only hands out pointers; the widgets it creates belong to this entry and outlive
    // it.
    Ui::DownloadItemWidget form;
    form.setupUi(this);
    m_name = form.fileName;
    m_name->setKeepsExtension(true);
    m_progress = form.progress;
    m_status = form.status;
    m_cancel = form.cancelButton;
    m_open = form.openButton;
    m_showInFolder = form.showInFolderButton;
    m_dismiss = form.dismissButton;
    auto *layout = form.itemLayout;
    layout->setColumnStretch(0, 1);

    // One height whatever the state, so that the strip keeps its own.
    const int top = std::max(m_name->sizeHint().height(), m_dismiss->sizeHint().height());
    const int bottom = std::max({m_progress->sizeHint().height(), m_open->sizeHint().height(),
        m_cancel->sizeHint().height()});
    const QMargins margins = layout->contentsMargins();
    // For example, a frame of 1, margins of 4 and 4, rows of 20 and 24 and a spacing of 2 give 2 +
    // 8 + 20 + 2 + 24 = 56.
    setFixedHeight(2 * frameWidth() + margins.top() + margins.bottom() + top + layout->verticalSpacing() + bottom);

    connect(m_cancel, &QToolButton::clicked, this, [this] {
        if (m_download)
            m_download->cancel();
    });
    connect(m_open, &QToolButton::clicked, this, &DownloadItemWidget::open);
    connect(m_showInFolder, &QToolButton::clicked, this, &DownloadItemWidget::showInFolder);
    connect(m_dismiss, &QToolButton::clicked, this, &DownloadItemWidget::dismiss);
    connect(download, &Download::changed, this, &DownloadItemWidget::refresh);
    // Fills the entry at once, without waiting for the first changed signal.
    refresh();
}

QString DownloadItemWidget::formatBytes(qint64 bytes)
{
    // The traditional format counts in steps of 1024: 1536 bytes read "1.5 kB" where the locale
    // uses a decimal point.
    return QLocale::system().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}


void DownloadItemWidget::refresh()
{
    // Without a download the name and status keep their last text, and of the buttons just the
    // dismiss one stays.
    if (!m_download) {
        m_progress->hide();
        m_cancel->hide();
        m_open->hide();
        m_showInFolder->hide();
        return;
    }
    const Download &download = *m_download;
    m_name->setFullText(download.fileName());
    const bool running = download.isRunning();
    const bool completed = download.state() == Download::State::Completed;
    m_progress->setVisible(running);
    m_cancel->setVisible(running);
    m_status->setVisible(!running);
    m_open->setVisible(completed);
    m_showInFolder->setVisible(completed);

    if (running) {
        const qint64 total = download.totalBytes();
        if (total > 0) {
            // QProgressBar counts in int; per mille is fine enough.
            m_progress->setRange(0, 1000);
            // Multiplying first keeps the fraction: 512 of 2048 bytes gives 512000 / 2048 = 250,
            // where dividing first would give 0.
            m_progress->setValue(static_cast<int>(download.receivedBytes() * 1000 / total));
            m_progress->setFormat(
                tr("%1 of %2").arg(formatBytes(download.receivedBytes()), formatBytes(total)));
        } else {
            // With no known total there is no share to show; a range of 0 to 0 turns the bar into
            // a busy indicator.
            m_progress->setRange(0, 0);
            m_progress->setFormat(formatBytes(download.receivedBytes()));
        }
        nameForScreenReaders(download.fileName(), m_progress->format());
        return;
    }
    switch (download.state()) {
    case Download::State::Completed:
        // The order matters: a failed attempt comes first, so a program whose folder could not be
        // shown is not reported as shown.
        if (m_shellFailed)
            m_status->setFullText(SavedFile::couldNotOpen());
        else if (m_shownInstead)
            m_status->setFullText(tr("A program: shown in its folder, not run"));
        else if (download.isAlreadySaved())
            m_status->setFullText(tr("Already saved as %1").arg(download.fileName()));
        else
            m_status->setFullText(formatBytes(download.receivedBytes()));
        break;
    case Download::State::Cancelled:
        m_status->setFullText(tr("Cancelled"));
        break;
    case Download::State::Failed:
        m_status->setFullText(tr("Failed: %1").arg(download.errorString()));
        break;
    case Download::State::Running:
        break;
    }
    nameForScreenReaders(download.fileName(), m_status->fullText());
}

// What the eye takes in at a glance, as one name: the file and its state.
// Each button says which file it acts on: the strip holds several entries,
// each with its own Open.
void DownloadItemWidget::nameForScreenReaders(const QString &file, const QString &state)
{
    setAccessibleName(tr("%1, %2").arg(file, state));
    m_progress->setAccessibleName(state);
    m_cancel->setAccessibleName(tr("Cancel %1").arg(file));
    m_open->setAccessibleName(tr("Open %1").arg(file));
    m_showInFolder->setAccessibleName(tr("Show %1 in its folder").arg(file));
    m_dismiss->setAccessibleName(tr("Remove %1 from the list").arg(file));
}

void DownloadItemWidget::open()
{
    if (!m_download)
        return;
    // Opened, a program or a launcher would run: the user starts it from
    // the folder, knowingly, if at all.
    if (ProgramFile::launches(m_download->filePath())) {
        // Set before the call, because showInFolder() refreshes the status text.
        m_shownInstead = true;
        showInFolder();
        return;
    }
    // Assigned on every attempt, so a later success clears an earlier failure message.
    m_shellFailed = !SavedFile::open(m_download->filePath());
    refresh();
}

void DownloadItemWidget::showInFolder()
{
    if (!m_download)
        return;
    m_shellFailed = !SavedFile::showInFolder(m_download->filePath());
    refresh();
}

void DownloadItemWidget::dismiss()
{
    // The entry neither deletes itself nor touches the download; that is left to the receiver of
    // the signal.
    emit dismissed(this);
}
