#include "downloads/view/DownloadStrip.h"

#include "downloads/Download.h"
#include "downloads/DownloadManager.h"
#include "downloads/view/DownloadItemWidget.h"

#include <QHBoxLayout>

DownloadStrip::DownloadStrip(DownloadManager *model, QWidget *parent)
    : QFrame(parent)
    , m_model(model)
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

    connect(model, &DownloadManager::downloadStarted, this, &DownloadStrip::add);
    connect(model, &DownloadManager::downloadRemoved, this, &DownloadStrip::removeItemOf);
    for (Download *download : model->downloads())
        add(download);
}

void DownloadStrip::add(Download *download)
{
    auto *item = new DownloadItemWidget(download, this);
    connect(item, &DownloadItemWidget::dismissed, this, [this](DownloadItemWidget *dismissed) {
        if (m_model && dismissed->download())
            m_model->remove(dismissed->download());
    });
    m_row->insertWidget(0, item);
    show();
}

QList<DownloadItemWidget *> DownloadStrip::items() const
{
    QList<DownloadItemWidget *> result;
    for (int i = 0; i < m_row->count(); ++i) {
        if (auto *item = qobject_cast<DownloadItemWidget *>(m_row->itemAt(i)->widget()))
            result.append(item);
    }
    return result;
}

void DownloadStrip::removeItemOf(Download *download)
{
    for (DownloadItemWidget *item : items()) {
        if (item->download() == download) {
            m_row->removeWidget(item);
            item->deleteLater();
        }
    }
    if (items().isEmpty())
        hide();
}
