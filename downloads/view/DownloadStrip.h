#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>

class Download;
class DownloadItemWidget;
class DownloadManager;
class QHBoxLayout;
class QPushButton;
class QScrollArea;

// A slim row of the model's downloads, newest first, for the bottom of the
// browser area. Entries keep a readable width and the row scrolls when they
// do not fit. It is visible only while it has entries or a question.
//
// Removing an entry (its ×, or "Clear" for every finished one) asks the
// model, which owns the download; the entry goes when the model lets the
// download go. When a page wants more downloads than it may start on its
// own, the strip asks the user, before the entries.
class DownloadStrip : public QFrame
{
    Q_OBJECT

public:
    explicit DownloadStrip(DownloadManager *model, QWidget *parent = nullptr);

    QList<DownloadItemWidget *> items() const;
    // Brings the entry of `download` into view with the keyboard on it;
    // false when the strip has none.
    bool reveal(Download *download);

private:
    void add(Download *download);
    void removeItemOf(Download *download);
    void refresh();
    void fitScrollBar();
    void orderTabStops();

    QPointer<DownloadManager> m_model;
    QFrame *m_question = nullptr;
    QPushButton *m_allow = nullptr;
    QPushButton *m_block = nullptr;
    QScrollArea *m_scroll = nullptr;
    QHBoxLayout *m_row = nullptr;
    QPushButton *m_clear = nullptr;
};
