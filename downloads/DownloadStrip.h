#pragma once

#include <QFrame>
#include <QList>

class Download;
class DownloadItemWidget;
class QHBoxLayout;

// A slim row of download entries along the bottom of the browser area,
// newest first. It is visible only while it has entries.
class DownloadStrip : public QFrame
{
    Q_OBJECT

public:
    explicit DownloadStrip(QWidget *parent = nullptr);

    void addDownload(Download *download);
    QList<DownloadItemWidget *> items() const;

private:
    void remove(DownloadItemWidget *item);

    QHBoxLayout *m_row = nullptr;
};
