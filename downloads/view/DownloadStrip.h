#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>

class Download;
class DownloadItemWidget;
class DownloadManager;
class QHBoxLayout;

// A slim row of the model's downloads, newest first, for the bottom of the
// browser area. It is visible only while it has entries. Removing an entry
// asks the model, which owns the download; the entry goes when the model
// lets the download go.
class DownloadStrip : public QFrame
{
    Q_OBJECT

public:
    explicit DownloadStrip(DownloadManager *model, QWidget *parent = nullptr);

    QList<DownloadItemWidget *> items() const;

private:
    void add(Download *download);
    void removeItemOf(Download *download);

    QPointer<DownloadManager> m_model;
    QHBoxLayout *m_row = nullptr;
};
