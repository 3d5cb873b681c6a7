#pragma once

#include "browser/preview/DocumentPreview.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class BrowserArea;
class DownloadManager;
class DownloadStrip;
class QFrame;
class QLabel;
class QTimer;
class QToolButton;
class QUrl;
class QWidget;

// What the user sees of previews, in the area's place for them by the page:
// while a document converts, a bar saying so with the seconds so far and
// Cancel; with a preview shown, or when one could not be had, a bar naming
// the original with Open and Show in folder; once a run, a note when
// previews cannot be had at all. It follows DocumentPreview, which decides.
class PreviewBars : public QObject
{
    Q_OBJECT

public:
    PreviewBars(BrowserArea *area, DocumentPreview *preview, DownloadManager *downloads, QObject *parent = nullptr);
    ~PreviewBars() override;

    // The view shows `url`: a preview's bar names its original, any other
    // address has none.
    void shown(const QUrl &url);
    // The user goes elsewhere: what the bar said was of where they were.
    void userLeft();
    // The preview shown at `url` is to be saved: its original already is,
    // in Downloads, and the strip points at it. False for any other address.
    bool pointAtOriginal(const QUrl &url, DownloadStrip *strip);

private:
    using Original = DocumentPreview::Original;

    void showBar(const QString &text, const Original &original);
    void conversionStarted(const Original &original);
    void conversionEnded();
    void unavailable(DocumentConverter::Availability availability, const QString &reason);
    void updateSeconds();
    QWidget *placeBar(QFrame *bar);

    QPointer<BrowserArea> m_area;
    QPointer<DocumentPreview> m_preview;
    QPointer<DownloadManager> m_downloads;
    Original m_shown;
    QElapsedTimer m_sinceStart;
    QTimer *m_tick = nullptr;

    QPointer<QWidget> m_progress;
    QLabel *m_progressText = nullptr;
    QLabel *m_seconds = nullptr;
    QPointer<QWidget> m_bar;
    QLabel *m_barText = nullptr;
    QToolButton *m_open = nullptr;
    QToolButton *m_showInFolder = nullptr;
    QPointer<QWidget> m_note;
    QLabel *m_noteText = nullptr;
};
