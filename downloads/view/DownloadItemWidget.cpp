#include "downloads/view/DownloadItemWidget.h"

#include "downloads/Download.h"
#include "downloads/SafeFileName.h"
#include "downloads/view/SavedFile.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QToolButton>
#include <QUrl>

#include <algorithm>

namespace {

QToolButton *makeButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

} // namespace

// A label that fits its text to its width, the whole text in its tooltip.
// A file name keeps its extension in sight: the middle of the rest goes.
class ElidedLabel : public QLabel
{
public:
    ElidedLabel(bool keepExtension, QWidget *parent)
        : QLabel(parent)
        , m_keepExtension(keepExtension)
    {
    }

    void setFullText(const QString &text)
    {
        m_full = text;
        setToolTip(text);
        fit();
    }
    QString fullText() const { return m_full; }

    // The layout gives the width; the text follows it.
    QSize sizeHint() const override { return {0, QLabel::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        fit();
    }
    void showEvent(QShowEvent *event) override
    {
        QLabel::showEvent(event);
        fit();
    }

private:
    void fit()
    {
        const QFontMetrics metrics(font());
        const int room = contentsRect().width();
        // Until a layout has placed it, its width means nothing.
        if (!isVisible() || metrics.horizontalAdvance(m_full) <= room) {
            setText(m_full);
            return;
        }
        const QString extension = m_keepExtension ? SafeFileName::extension(m_full) : QString();
        const QString rest = m_full.chopped(extension.size());
        const Qt::TextElideMode mode = m_keepExtension ? Qt::ElideMiddle : Qt::ElideRight;
        setText(metrics.elidedText(rest, mode, std::max(0, room - metrics.horizontalAdvance(extension))) + extension);
    }

    bool m_keepExtension = false;
    QString m_full;
};

DownloadItemWidget::DownloadItemWidget(Download *download, QWidget *parent)
    : QFrame(parent)
    , m_download(download)
{
    setObjectName(QStringLiteral("downloadItem"));
    setFrameShape(QFrame::StyledPanel);
    // Wide enough to read at any count: the strip scrolls instead.
    setFixedWidth(280);

    m_name = new ElidedLabel(true, this);
    m_name->setObjectName(QStringLiteral("fileName"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setMaximumHeight(16);
    m_progress->setTextVisible(true);
    m_status = new ElidedLabel(false, this);
    m_status->setObjectName(QStringLiteral("status"));
    m_cancel = makeButton(QStringLiteral("cancelButton"), tr("Cancel"), this);
    m_open = makeButton(QStringLiteral("openButton"), tr("Open"), this);
    m_showInFolder = makeButton(QStringLiteral("showInFolderButton"), tr("Show in folder"), this);
    m_dismiss = makeButton(QStringLiteral("dismissButton"), QStringLiteral("\u00d7"), this);
    m_dismiss->setAutoRaise(true);
    m_dismiss->setToolTip(tr("Remove from the list"));
    m_dismiss->setAccessibleName(tr("Remove from the list"));

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(6, 2, 2, 2);
    layout->setHorizontalSpacing(4);
    layout->setVerticalSpacing(1);
    layout->addWidget(m_name, 0, 0);
    layout->addWidget(m_dismiss, 0, 1, Qt::AlignRight);
    auto *second = new QHBoxLayout;
    second->setSpacing(2);
    second->addWidget(m_progress, 1);
    second->addWidget(m_status, 1);
    second->addWidget(m_cancel);
    second->addWidget(m_open);
    second->addWidget(m_showInFolder);
    layout->addLayout(second, 1, 0, 1, 2);
    layout->setColumnStretch(0, 1);

    // One height whatever the state, so that the strip keeps its own.
    const int top = std::max(m_name->sizeHint().height(), m_dismiss->sizeHint().height());
    const int bottom = std::max({m_progress->sizeHint().height(), m_open->sizeHint().height(),
        m_cancel->sizeHint().height()});
    const QMargins margins = layout->contentsMargins();
    setFixedHeight(2 * frameWidth() + margins.top() + margins.bottom() + top + layout->verticalSpacing() + bottom);

    connect(m_cancel, &QToolButton::clicked, this, [this] {
        if (m_download)
            m_download->cancel();
    });
    connect(m_open, &QToolButton::clicked, this, &DownloadItemWidget::open);
    connect(m_showInFolder, &QToolButton::clicked, this, &DownloadItemWidget::showInFolder);
    connect(m_dismiss, &QToolButton::clicked, this, &DownloadItemWidget::dismiss);
    connect(download, &Download::changed, this, &DownloadItemWidget::refresh);
    refresh();
}

QString DownloadItemWidget::formatBytes(qint64 bytes)
{
    return QLocale::system().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}


void DownloadItemWidget::refresh()
{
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
            m_progress->setValue(static_cast<int>(download.receivedBytes() * 1000 / total));
            m_progress->setFormat(
                tr("%1 of %2").arg(formatBytes(download.receivedBytes()), formatBytes(total)));
        } else {
            m_progress->setRange(0, 0);
            m_progress->setFormat(formatBytes(download.receivedBytes()));
        }
        nameForScreenReaders(download.fileName(), m_progress->format());
        return;
    }
    switch (download.state()) {
    case Download::State::Completed:
        m_status->setFullText(m_shellFailed ? SavedFile::couldNotOpen() : formatBytes(download.receivedBytes()));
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
void DownloadItemWidget::nameForScreenReaders(const QString &file, const QString &state)
{
    setAccessibleName(tr("%1, %2").arg(file, state));
    m_progress->setAccessibleName(state);
}

void DownloadItemWidget::open()
{
    if (!m_download)
        return;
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
    emit dismissed(this);
}
