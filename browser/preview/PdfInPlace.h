#pragma once

#include <QObject>
#include <QPointer>
#include <QTemporaryDir>

class PreviewScheme;
class QWebEngineDownloadRequest;
class QWebEngineView;

// A PDF document the view goes to is shown from a copy of the program's own.
// The engine's viewer is off for web addresses (the page turns it on only
// for the program's own), so the engine fetches the document once, with the
// page's cookies and proxy, as a download into a private folder; the view
// then shows that file through the preview scheme. What is on the screen
// and what prints is that one copy, and the site is never asked again.
//
// Only the document of the page's own frame: a PDF in a frame of a page, or
// one a link downloads, stays a download.
class PdfInPlace : public QObject
{
    Q_OBJECT

public:
    PdfInPlace(QWebEngineView *view, PreviewScheme *scheme, QObject *parent = nullptr);
    ~PdfInPlace() override;

    // Offered each download before the downloads list: true when it is the
    // document the view goes to, which is then this object's alone.
    bool take(QWebEngineDownloadRequest *request);

    bool isFetching() const { return m_fetching != nullptr; }
    // Lets go of the document still coming; false when none was.
    bool stop();

signals:
    // The copy is complete and is to be shown at `url`, or could not be had.
    void showRequested(const QUrl &url);
    void documentFailed(const QUrl &address, const QString &reason);
    // While a copy comes: how much of it has (0 to 100, 0 while its size is
    // not known), and that none comes any more.
    void fetchProgress(int percent);
    void fetchEnded();

private:
    void fetched(QWebEngineDownloadRequest *request);
    void failed(QWebEngineDownloadRequest *request, const QString &engineReason);
    void stopFetching();

    QPointer<QWebEngineView> m_view;
    PreviewScheme *m_scheme = nullptr;
    QTemporaryDir m_folder;
    QPointer<QWebEngineDownloadRequest> m_fetching;
    QMetaObject::Connection m_leaving;
    int m_copies = 0;
};
