/*
 * Keeps one entry widget for each download in a horizontal layout, and that layout is the only
 * record of them: items() reads the entries back from it. The strip shows itself when an entry is
 * added and hides once a dismissal leaves none.
 */
#include "downloads/DownloadStrip.h"

#include "downloads/Download.h"
#include "downloads/DownloadItemWidget.h"

#include <QHBoxLayout>

DownloadStrip::DownloadStrip(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("downloadStrip"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setFixedHeight(44);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(3, 2, 3, 2);
    m_row->setSpacing(3);
    m_row->addStretch(1);
    hide();
}

void DownloadStrip::addDownload(Download *download)
{
    auto *item = new DownloadItemWidget(download, this);
    connect(item, &DownloadItemWidget::dismissed, this, &DownloadStrip::remove);
    m_row->insertWidget(0, item);
    show();
}

QList<DownloadItemWidget *> DownloadStrip::items() const
{
    QList<DownloadItemWidget *> result;
    for (int i = 0; i < m_row->count(); ++i) {
        // The trailing stretch is a layout item without a widget, so the cast gives null and skips
        // it.
        if (auto *item = qobject_cast<DownloadItemWidget *>(m_row->itemAt(i)->widget()))
            result.append(item);
    }
    return result;
}

void DownloadStrip::remove(DownloadItemWidget *item)
{
    // A dismissed entry that still runs is cancelled: nothing goes on unseen.
    if (Download *download = item->download()) {
        download->cancel();
        download->deleteLater();
    }
    m_row->removeWidget(item);
    item->deleteLater();
    // removeWidget() has already taken the entry out of the layout, so it is not counted here
    // though it is deleted later.
    if (items().isEmpty())
        hide();
}
