#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <functional>

class PreviewScheme;
class QTimer;
class WebPage;

// Loads the document viewer ahead, in a page never shown, while the user is
// where another document shown in place is likely: on a results page for
// office documents or PDFs, once a document has been shown in this run. The
// viewer waits at the address of the next document (the scheme's reserved
// host) with PDF.js and its worker started; the next document published is
// handed to it, and its page becomes the one shown, so that the document
// appears without a new page process or the viewer's own start.
//
// Until the first document nothing is loaded ahead: a user who only reads
// results spends nothing on it. It is let go as soon as the user goes
// anywhere else, after the idle time without a reason to stay, and when its
// page process ends.
class ViewerAhead : public QObject
{
    Q_OBJECT

public:
    using MakePage = std::function<WebPage *()>;
    ViewerAhead(PreviewScheme *scheme, MakePage makePage, std::chrono::milliseconds idleTime, QObject *parent = nullptr);
    ~ViewerAhead() override;

    // The page the user sees shows `url`: a reason to load a viewer ahead
    // (which then waits the idle time again), or the sign that the user has
    // left. A document shown keeps the one there is.
    void pageShown(const QUrl &url);
    // A document is on the screen, opened from `from`: from a results page
    // for documents the next is likely, and the viewer is loaded ahead now,
    // while it is read, rather than once the results are back.
    void documentShownFrom(const QUrl &from);
    // Lets the viewer go now; the next reason loads it again.
    void release();

    bool isReady() const { return m_page && m_ready; }
    // The page holding the viewer; null while none is loaded.
    WebPage *page() const { return m_page; }
    // The page whose viewer waits at the host of `url`, ready or still
    // starting, which is the caller's from now on; null when there is none,
    // and then any viewer loaded ahead goes.
    WebPage *take(const QUrl &url);

    // Results pages that make a document shown in place likely.
    static bool leadsToDocuments(const QUrl &url);

private:
    void keep();

    QPointer<PreviewScheme> m_scheme;
    MakePage m_makePage;
    QPointer<WebPage> m_page;
    QUrl m_url;
    QTimer *m_idle = nullptr;
    bool m_documentShown = false;
    bool m_ready = false;
};
