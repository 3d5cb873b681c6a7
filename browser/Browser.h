#pragma once

#include "downloads/view/DownloadStrip.h"

#include <QObject>
#include <QPointer>

#include <functional>

class BrowserArea;
class DocumentConverter;
class DocumentPreview;
class DocumentViewer;
class DownloadManager;
class FindBar;
class LinkBubble;
class PageLife;
class PagePrinter;
class PdfInPlace;
class PreviewBars;
class PreviewScheme;
class QWebEngineProfile;
class UserInput;
class ViewerAhead;
class WebPage;
class ZoomControl;

// The engine as the window uses it: the private profile, the page shown in
// a browser area, the downloads and their strip below the page. It owns
// them and connects them; what is shown with the page is added here.
class Browser : public QObject
{
    Q_OBJECT

public:
    // Lives as long as the area, whose child it becomes.
    explicit Browser(BrowserArea *area);
    ~Browser() override;

    QWebEngineProfile *profile() const { return m_profile; }
    WebPage *page() const { return m_page; }
    // The user's own presses on the view, as against what its page does.
    UserInput *userInput() const { return m_userInput; }
    // Ctrl+P and the view's menu print what the page shows through it.
    PagePrinter *printer() const;
    DownloadManager *downloads() const { return m_downloads; }
    // A search: the page's open question ends first.
    void navigate(const QUrl &url);

    // Whether `window` may close: while downloads run the user is asked
    // first.
    bool mayClose(QWidget *window) const;

    // Hidden while it has nothing to show.
    DownloadStrip *downloadStrip() const { return m_strip; }
    // The one listener to the life of the page shown, and what it says.
    PageLife *pageLife() const { return m_life; }
    // LibreOffice, converting office documents to be shown in place.
    DocumentConverter *converter() const { return m_converter; }
    // Office documents the user clicks, shown in place.
    DocumentPreview *documentPreview() const { return m_preview; }
    // PDF documents shown from the program's own copy.
    PdfInPlace *pdfInPlace() const { return m_pdfInPlace; }
    // The program's side of the viewer that shows every document in place.
    DocumentViewer *documentViewer() const { return m_viewer; }
    // The viewer loaded ahead while another document is likely.
    ViewerAhead *viewerAhead() const { return m_ahead; }
    FindBar *findBar() const { return m_find; }

private:
    void followPageLife();
    // A copy of the program's own, shown in place.
    void showDocument(const QUrl &url);
    // Loading, reloading, back and forward.
    void addNavigation();
    // Finding text, the hovered link's address, zooming.
    void addFindAndZoom();
    void usePage(WebPage *page);
    // Gives a new page the program's scripts and hears it; it is not shown.
    WebPage *adopt(WebPage *page);
    // Shows an adopted page in the area in place of the page shown.
    void showPage(WebPage *page);
    // The document published at `url` goes to the viewer loaded ahead for
    // it, whose page is shown; false when there is none ready.
    bool handOver(const QUrl &url);
    void addDocumentViewer();
    // Ctrl+S or "Save page" on a document shown: the document itself.
    void saveDocument(const QUrl &shown);
    void release();

    BrowserArea *m_area = nullptr;
    QWebEngineProfile *m_profile = nullptr;
    WebPage *m_page = nullptr;
    UserInput *m_userInput = nullptr;
    PageLife *m_life = nullptr;
    // The view owns it, and an area may delete its view first.
    QPointer<PagePrinter> m_printer;
    DownloadManager *m_downloads = nullptr;
    QPointer<DownloadStrip> m_strip;
    DocumentConverter *m_converter = nullptr;
    DocumentPreview *m_preview = nullptr;
    PreviewBars *m_previewBars = nullptr;
    PdfInPlace *m_pdfInPlace = nullptr;
    DocumentViewer *m_viewer = nullptr;
    ViewerAhead *m_ahead = nullptr;
    // The page a document handed over was opened from, kept for Back, and
    // the document's page after Back, kept for Forward.
    QPointer<WebPage> m_behind;
    QPointer<WebPage> m_forward;
    QPointer<PreviewScheme> m_previews;
    ZoomControl *m_zoom = nullptr;
    FindBar *m_find = nullptr;
    LinkBubble *m_linkBubble = nullptr;
};
