#pragma once

#include "preview/DocumentConverter.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

class BrowserArea;
class Download;
class DownloadManager;
class DownloadStrip;
class PreviewScheme;
class QFrame;
class QLabel;
class QProgressBar;
class QTimer;
class QToolButton;
class QUrl;
class QWebEngineLoadingInfo;
class QWebEngineView;
class QWidget;

// Shows an office document the user clicked in the browser area, once it is
// saved: the converter turns it into PDF and the view shows that in the
// program's document viewer, with a bar naming the original with Open and Show
// in folder. While it converts, a bar says so with the
// seconds so far. Downloads a page starts on its own are only saved.
//
// Its bars go in the area's place for previews, by the page.
class DocumentPreview : public QObject
{
    Q_OBJECT

public:
    DocumentPreview(BrowserArea *area, DownloadManager *downloads, PreviewScheme *scheme, QObject *parent = nullptr);
    ~DocumentPreview() override;

    DocumentConverter *converter() const { return m_converter; }
    bool isConverting() const { return m_ticket != 0; }
    // Ends a running conversion, and forgets the documents still coming;
    // false when no conversion ran.
    bool cancel();
    // The user's Cancel or Escape: the bar says so, with the saved file.
    bool cancelByUser();
    // The preview shown at `url` is to be saved: its original already is,
    // in Downloads, and the strip points at it. False for any other address.
    bool pointAtOriginal(const QUrl &url, DownloadStrip *strip);
    // What the shown page loads. A page loading since the click is where the
    // user is now: the preview would take them away from it.
    void pageLoadingChanged(const QWebEngineLoadingInfo &info);

signals:
    // A converted document is ready to be shown at `url`.
    void showRequested(const QUrl &url);
    void previewFailed(const QString &message);

private:
    struct Original {
        QString path;
        QString name;
    };

    void considerDownload(Download *download);
    void downloadFinished(Download *download, const QString &extension);
    void converted(DocumentConverter::Ticket ticket, const QString &pdfPath);
    void failed(DocumentConverter::Ticket ticket, const QString &reason);
    void tellFailed(const QString &reason);
    void showForUrl(const QUrl &url);
    void showBar(const QString &text, const Original &original);
    void hideProgress();
    void tellOnce(DocumentConverter::Availability availability);
    void updateSeconds();
    QWidget *placeBar(QFrame *bar);

    QPointer<QWebEngineView> m_view;
    QPointer<BrowserArea> m_area;
    QPointer<DownloadManager> m_downloads;
    PreviewScheme *m_scheme = nullptr;
    DocumentConverter *m_converter = nullptr;

    DocumentConverter::Ticket m_ticket = 0;
    // Counts cancels: a download still coming is previewed only if none came
    // since it started.
    quint64 m_wanted = 0;
    Original m_converting;
    Original m_shown;
    QHash<QString, Original> m_originals; // by preview host
    QElapsedTimer m_sinceClick;
    QTimer *m_tick = nullptr;
    bool m_told = false;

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
