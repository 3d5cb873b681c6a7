#pragma once

#include "downloads/Download.h"

#include <QFrame>
#include <QPointer>

class ElidedLabel;
class QProgressBar;
class QToolButton;

// One entry of the download strip: the file's name, its progress in bytes and
// Cancel while it runs; Open and Show in folder once it is saved (Open shows a
// program in its folder instead, and says so), and the file it was already
// saved as when the same bytes came again; the reason when it failed.
// Dismissing it asks the strip to remove it.
class DownloadItemWidget : public QFrame
{
    Q_OBJECT

public:
    explicit DownloadItemWidget(Download *download, QWidget *parent = nullptr);

    Download *download() const { return m_download; }

    // "1.5 MB", as the strip shows sizes.
    static QString formatBytes(qint64 bytes);

signals:
    void dismissed(DownloadItemWidget *item);

private:
    void refresh();
    void nameForScreenReaders(const QString &file, const QString &state);
    void open();
    void showInFolder();
    void dismiss();

    QPointer<Download> m_download;
    ElidedLabel *m_name = nullptr;
    QProgressBar *m_progress = nullptr;
    ElidedLabel *m_status = nullptr;
    QToolButton *m_cancel = nullptr;
    QToolButton *m_open = nullptr;
    QToolButton *m_showInFolder = nullptr;
    QToolButton *m_dismiss = nullptr;
    bool m_shellFailed = false;
    // Open showed a program's folder instead of running it.
    bool m_shownInstead = false;
};
