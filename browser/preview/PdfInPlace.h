#pragma once

#include "downloads/RunFolders.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

class BrowserArea;
class PreviewScheme;
class QLabel;
class QProgressBar;
class QTimer;
class QWebEngineDownloadRequest;
class QWebEngineView;
class QWidget;

// A PDF document the view goes to is shown from a copy of the program's own.
// The engine's viewer is off, so the engine fetches the document once, with
// the page's cookies and proxy, as a download into a private folder; the view
// then shows that file in the program's viewer through the preview scheme.
// What is on the screen and what prints is that one copy, and the site is
// never asked again.
//
// Only the document of the page's own frame: a PDF in a frame of a page, or
// one a link downloads, stays a download.
//
// Copies are kept within bounds on disk: one the page went to without the
// user's click only up to pageStartedLimit, all of them together to
// totalLimit, the oldest going first (Back to one that went fetches it
// again). A copy that comes slowly shows its progress in a bar with Cancel.
class PdfInPlace : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 pageStartedLimit = 100LL * 1024 * 1024;
    static constexpr qint64 totalLimit = 512LL * 1024 * 1024;

    PdfInPlace(BrowserArea *area, PreviewScheme *scheme, QObject *parent = nullptr);
    ~PdfInPlace() override;

    // Offered each download before the downloads list: true when it is the
    // document the view goes to, which is then this object's alone.
    bool take(QWebEngineDownloadRequest *request);

    bool isFetching() const { return m_fetching != nullptr; }
    // Lets go of the document still coming; false when none was.
    bool stop();
    // What the copies take on disk now, the one coming included.
    qint64 bytesOnDisk() const;
    // Where the copies are written, in the temporary folder.
    QString folder() const { return m_folder.path(); }
    // The user went elsewhere: the document still coming is not theirs any
    // more.
    void userLeft();
    // The view shows `url` now.
    void shown(const QUrl &url);
    // Other bounds than the program's (tests keep their documents small).
    void setLimits(qint64 pageStarted, qint64 total);

signals:
    // The copy is complete and is to be shown at `url`, or could not be had.
    void showRequested(const QUrl &url);
    void documentFailed(const QUrl &address, const QString &heading, const QString &reason);
    // While a copy comes: how much of it has (0 to 100, 0 while its size is
    // not known), and that none comes any more.
    void fetchProgress(int percent);
    void fetchEnded();

private:
    void fetched(QWebEngineDownloadRequest *request);
    void failed(QWebEngineDownloadRequest *request, const QString &engineReason);
    void stopFetching();
    void received(QWebEngineDownloadRequest *request);
    void tooLarge(const QUrl &address, bool forUser);
    // Lets the oldest copies go until `coming` more bytes fit.
    void makeRoom(qint64 coming);
    void showProgress();

    QPointer<QWebEngineView> m_view;
    PreviewScheme *m_scheme = nullptr;
    QTemporaryDir m_folder;
    RunFolders::Held m_held;
    QPointer<QWebEngineDownloadRequest> m_fetching;
    bool m_fetchingForUser = false;
    int m_copyNumber = 0;
    QStringList m_copies; // their files, oldest first
    qint64 m_pageStartedLimit = pageStartedLimit;
    qint64 m_totalLimit = totalLimit;

    QTimer *m_slow = nullptr;
    QPointer<QWidget> m_bar;
    QLabel *m_barText = nullptr;
    QLabel *m_barAmount = nullptr;
    QProgressBar *m_barLine = nullptr;
};
