#include "browser/Browser.h"

#include "answers/Answers.h"

#include "browser/area/BrowserArea.h"
#include "browser/preview/DocumentPreview.h"
#include "browser/area/FindBar.h"
#include "browser/area/LinkBubble.h"
#include "browser/area/LoadingLine.h"
#include "browser/print/PagePrinter.h"
#include "browser/preview/PdfInPlace.h"
#include "browser/preview/PreviewScheme.h"
#include "browser/preview/DocumentViewer.h"
#include "browser/preview/ViewerAhead.h"
#include "browser/PrivateProfile.h"
#include "browser/page/WebPage.h"
#include "browser/area/WebView.h"
#include "browser/page/UserInput.h"
#include "browser/area/ZoomControl.h"
#include "downloads/DownloadManager.h"
#include "downloads/RunFolders.h"
#include "downloads/view/DownloadStrip.h"
#include "preview/DocumentKind.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScriptCollection>

#include <utility>

Browser::Browser(BrowserArea *area)
    : QObject(area)
    , m_area(area)
{
    // What runs that were killed left; a running instance's own stay.
    RunFolders::removeLeftovers(DownloadManager::downloadFolder(), QStringLiteral(".quillora-"));
    RunFolders::removeLeftovers(QDir::tempPath(), QStringLiteral("quillora-shown-"));
    RunFolders::removeLeftovers(QDir::tempPath(), QStringLiteral("quillora-print-"));
    m_profile = new PrivateProfile(this);
    m_userInput = new UserInput(area->view(), this);
    auto *previews = new PreviewScheme(m_profile);
    m_previews = previews;
    m_profile->installUrlSchemeHandler(PreviewScheme::name(), previews);
    m_downloads = new DownloadManager(m_profile, this);
    // The PDF the page goes to is shown, not saved.
    m_pdfInPlace = new PdfInPlace(area, previews, this);
    m_downloads->setClaim([documents = m_pdfInPlace](QWebEngineDownloadRequest *request) { return documents->take(request); });
    // The page's own document: not the user's doing, so nothing of theirs.
    connect(m_pdfInPlace, &PdfInPlace::showRequested, this, [this](const QUrl &url) {
        if (!handOver(url))
            m_page->show(url);
    });
    // The strip shows the model from the first download on.
    connect(m_downloads, &DownloadManager::downloadStarted, this, [this] {
        if (m_strip)
            return;
        m_strip = new DownloadStrip(m_downloads);
        m_area->addBar(m_strip, BrowserArea::BarPlace::Downloads);
    });

    m_preview = new DocumentPreview(area, m_downloads, previews, this);
    // A preview loads as a search does: never under a question of the page.
    connect(m_preview, &DocumentPreview::showRequested, this, [this](const QUrl &url) {
        if (!handOver(url))
            m_page->navigate(url);
    });
    m_viewer = new DocumentViewer(area->view(), previews, this);
    // The viewer loaded ahead goes with LibreOffice, when that has had no
    // work for its idle time, if not before.
    DocumentConverter *converter = m_preview->converter();
    m_ahead = new ViewerAhead(previews, [this] { return adopt(new WebPage(m_profile, this)); }, converter->idleTime(), this);
    connect(converter, &DocumentConverter::helperEnded, m_ahead, &ViewerAhead::release);

    usePage(new WebPage(m_profile, this));
    connect(m_pdfInPlace, &PdfInPlace::documentFailed, this,
            [this](const QUrl &address, const QString &heading, const QString &reason) {
                if (m_page)
                    m_page->tellDocumentFailed(address, heading, reason);
            });
    // A question of the page is the first thing Escape ends.
    area->addEscapeHandler(BrowserArea::EscapeStep::PageDialog, [this] { return m_page && m_page->endDialogs(); });

    // A PDF shown from the program's copy still has the site's address.
    area->view()->setSourceAddress([previews = QPointer<PreviewScheme>(previews)](const QUrl &shown) {
        return previews ? previews->source(shown) : QUrl();
    });
    auto *printer = new PagePrinter(area->view(), previews);
    m_printer = printer;
    connect(area->view(), &WebView::printChosen, printer, &PagePrinter::print);
    // Printing is the window's, from wherever the keyboard is in it.
    auto *print = new QShortcut(QKeySequence::Print, area);
    print->setContext(Qt::WindowShortcut);
    connect(print, &QShortcut::activated, printer, &PagePrinter::print);

    addNavigation();
    addFindAndZoom();
    addDocumentViewer();

    // A page may not fill the Downloads folder on its own: what the user did
    // not ask for (a link they pressed, "Save link") is counted, and asked
    // about from the second download on.
    m_downloads->setUserStartedCheck(
        [input = m_userInput](const QWebEngineDownloadRequest *request) { return input->takeDownload(request->url()); });

    // The program never deletes its window; the engine must still see the
    // page go before the profile, and running downloads must not leave files.
    connect(qApp, &QApplication::aboutToQuit, this, &Browser::release);
}

bool Browser::mayClose(QWidget *window) const
{
    const int running = m_downloads ? m_downloads->runningCount() : 0;
    if (running == 0)
        return true;
    const QString question = running == 1 ? tr("1 download is still running. Quit anyway?")
                                          : tr("%1 downloads are still running. Quit anyway?").arg(running);
    if (const std::optional<bool> answered = answers::answer({answers::Asked::QuitWhileDownloading, window->windowIconText(), question}))
        return *answered;
    QMessageBox box(QMessageBox::Question, window->windowIconText(), question, QMessageBox::NoButton, window);
    QPushButton *quit = box.addButton(tr("Quit"), QMessageBox::DestructiveRole);
    QPushButton *stay = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(stay);
    box.setEscapeButton(stay);
    box.exec();
    return box.clickedButton() == quit;
}

void Browser::addNavigation()
{
    WebView *view = m_area->view();
    auto *loading = new LoadingLine(view);
    m_area->addOverlay(loading, Qt::AlignTop);
    m_area->addEscapeHandler(BrowserArea::EscapeStep::Load, [view, loading, documents = QPointer<PdfInPlace>(m_pdfInPlace)] {
        if (documents && documents->stop())
            return true;
        if (!loading->isLoading())
            return false;
        view->stop();
        return true;
    });
    // A PDF still coming is a load of the view's.
    connect(m_pdfInPlace, &PdfInPlace::fetchProgress, loading, [loading](int percent) { loading->setOutsideLoad(true, percent); });
    connect(m_pdfInPlace, &PdfInPlace::fetchEnded, loading, [loading] { loading->setOutsideLoad(false); });

    auto run = [view](QWebEnginePage::WebAction action) {
        return [view, action] {
            view->triggerPageAction(action);
            return true;
        };
    };
    m_area->addKey(Qt::Key_F5, run(QWebEnginePage::Reload));
    // As the menu's "Save page": a document shown saves the document.
    m_area->addKey(Qt::ControlModifier | Qt::Key_S, run(QWebEnginePage::SavePage));
    m_area->addKey(Qt::ControlModifier | Qt::Key_R, run(QWebEnginePage::Reload));
    // The window has no Back button: a page that keeps these keys (and its
    // context menu) to itself would leave no way back but a new search.
    m_area->addKeyBeforePage(Qt::AltModifier | Qt::Key_Left, [view] { view->triggerPageAction(QWebEnginePage::Back); });
    m_area->addKeyBeforePage(Qt::AltModifier | Qt::Key_Right, [view] { view->triggerPageAction(QWebEnginePage::Forward); });
}

void Browser::saveDocument(const QUrl &shown)
{
    if (!m_page || !m_previews || (m_preview && m_preview->pointAtOriginal(shown, m_strip)))
        return;
    // A PDF result: the program's copy of its bytes, saved as any download
    // the user asks for, under the name it was shown with.
    QUrl document = shown.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
    document.setPath(QStringLiteral("/.document"));
    m_userInput->expectDownload(document);
    m_page->download(document, m_previews->documentName(shown));
}

void Browser::addDocumentViewer()
{
    WebView *view = m_area->view();
    m_find->setDocumentFinder([viewer = m_viewer](const QString &text, bool backward) {
        return text.isEmpty() ? viewer->endFind() : viewer->find(text, backward);
    });
    connect(m_viewer, &DocumentViewer::found, m_find, &FindBar::showFound);
    m_zoom->setDocumentZoom([viewer = m_viewer](int step) { return viewer->zoom(step); });
    connect(m_viewer, &DocumentViewer::zoomed, m_zoom, &ZoomControl::showLevel);
    connect(m_viewer, &DocumentViewer::shown, this, [this, view](const QUrl &, int, const QString &words) {
        // Where the document came from: the page kept for Back, or the step
        // before it in the page's own history.
        if (m_ahead && m_page)
            m_ahead->documentShownFrom(m_behind ? m_behind->url() : m_page->history()->backItem().url());
        if (!words.isEmpty())
            m_find->keepText(words);
        // The keyboard goes to the document, unless the user has taken it
        // out of the browser area meanwhile.
        QWidget *focus = QApplication::focusWidget();
        if (!focus || focus == view || view->isAncestorOf(focus) || (m_area->isAncestorOf(focus) && m_find->isHidden())) {
            view->setFocus(Qt::OtherFocusReason);
            m_viewer->focusDocument();
        }
    });
    // A question of the page's, ended by Escape or by leaving, as its others.
    connect(m_viewer, &DocumentViewer::passwordNeeded, this, [this](const QUrl &, const QString &name, bool wrong) {
        if (m_page)
            m_page->askDocumentPassword(name, wrong, [viewer = QPointer<DocumentViewer>(m_viewer)](const QString *password) {
                if (viewer)
                    viewer->answerPassword(password);
            });
    });
}

PagePrinter *Browser::printer() const
{
    return m_printer;
}

void Browser::navigate(const QUrl &url)
{
    if (m_page)
        m_page->navigate(url);
}

void Browser::userNavigated()
{
    // What the last page was allowed or refused ends with it, and a
    // conversion started there would take the user back.
    if (m_downloads)
        m_downloads->userNavigated();
    if (m_preview)
        m_preview->cancel();
}

void Browser::addFindAndZoom()
{
    WebView *view = m_area->view();
    m_linkBubble = new LinkBubble(m_page);
    m_area->addOverlay(m_linkBubble, Qt::AlignBottom | Qt::AlignLeft);

    m_find = new FindBar(view);
    m_area->addBar(m_find, BrowserArea::BarPlace::Find);
    m_area->addEscapeHandler(BrowserArea::EscapeStep::FindBar, [this] {
        if (!m_find->isHidden()) {
            m_find->close();
            return true;
        }
        // The search's words marked in a document go as the find bar's do.
        return m_viewer && m_viewer->hasMarks() && m_viewer->endFind();
    });
    auto call = [](auto *object, void (std::remove_pointer_t<decltype(object)>::*member)()) {
        return [object, member] {
            (object->*member)();
            return true;
        };
    };
    m_area->addKey(Qt::ControlModifier | Qt::Key_F, call(m_find, &FindBar::open));
    m_area->addKey(Qt::Key_F3, call(m_find, &FindBar::findNext));
    m_area->addKey(Qt::ShiftModifier | Qt::Key_F3, call(m_find, &FindBar::findPrevious));

    // Keys the page leaves alone; a document shown zooms itself.
    auto *zoom = new ZoomControl(view);
    m_zoom = zoom;
    m_area->addOverlay(zoom, Qt::AlignTop | Qt::AlignRight);
    for (const QKeyCombination key : {Qt::ControlModifier | Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Plus,
                                      Qt::ControlModifier | Qt::Key_Equal})
        m_area->addKey(key, [zoom] { return zoom->zoomIn(); });
    m_area->addKey(Qt::ControlModifier | Qt::Key_Minus, [zoom] { return zoom->zoomOut(); });
    m_area->addKey(Qt::ControlModifier | Qt::Key_0, [zoom] { return zoom->reset(); });
}

Browser::~Browser()
{
    release();
}

void Browser::usePage(WebPage *page)
{
    showPage(adopt(page));
}

WebPage *Browser::adopt(WebPage *page)
{
    page->scripts().insert(BrowserArea::escapeRecorder());
    page->scripts().insert(m_userInput->recorder());
    // A page's window.print() asks the user first, then prints as Ctrl+P does.
    page->setPrintHandler([this] {
        if (m_printer)
            m_printer->print();
    });
    connect(page, &WebPage::userNavigated, this, [this, page](const QUrl &target) {
        if (page != m_page)
            return;
        // Somewhere new (not Back, Forward or Reload): the document that was
        // Forward from here is no longer.
        if (target.isValid() && m_forward && m_forward != page)
            delete m_forward;
        userNavigated();
    });
    connect(page, &QWebEnginePage::loadingChanged, this, [this, page](const QWebEngineLoadingInfo &info) {
        if (page != m_page)
            return;
        if (m_preview)
            m_preview->pageLoadingChanged(info);
        if (info.status() != QWebEngineLoadingInfo::LoadSucceededStatus)
            return;
        // The words of the results the user reads are marked in the
        // documents found there.
        if (m_previews && !PreviewScheme::isPreview(info.url()))
            m_previews->setSearchWords(DocumentKind::searchWords(info.url()));
        if (m_ahead)
            m_ahead->pageShown(info.url());
    });
    // Back from the first step of a document handed to a viewer loaded ahead
    // is the page it was opened from, and Forward from there the document
    // again.
    page->setHistoryEnd([this, page](QWebEnginePage::WebAction action) {
        if (page != m_page)
            return false;
        if (action == QWebEnginePage::Back && m_behind && !page->history()->canGoBack()) {
            m_forward = page;
            WebPage *behind = m_behind;
            m_behind = nullptr;
            showPage(behind);
            userNavigated();
            if (m_ahead)
                m_ahead->pageShown(behind->url());
            return true;
        }
        // What was ahead in the page's own history before the document was
        // opened from it is behind the document now.
        if (action == QWebEnginePage::Forward && m_forward) {
            m_behind = page;
            WebPage *forward = m_forward;
            m_forward = nullptr;
            showPage(forward);
            userNavigated();
            return true;
        }
        return false;
    });
    connect(page, &WebPage::saveDocumentRequested, this, &Browser::saveDocument);
    connect(page, &WebPage::stuckOnLeaving, this, [this, page](const QUrl &target) {
        if (page != m_page || page->isAnswering())
            return;
        // Its renderer goes with it, and the next page gets one of its own.
        usePage(new WebPage(m_profile, this));
        page->deleteLater();
        m_page->navigate(target);
    });
    return page;
}

void Browser::showPage(WebPage *page)
{
    if (m_page && m_page != page)
        m_page->leaveView();
    m_page = page;
    m_area->view()->setPage(page);
    if (m_linkBubble)
        m_linkBubble->follow(page);
    page->showIn(m_area, m_userInput);
    page->setViewerHearer([viewer = QPointer<DocumentViewer>(m_viewer)](const QString &message, const QString &source) {
        return viewer && viewer->hear(message, QUrl(source));
    });
}

bool Browser::handOver(const QUrl &url)
{
    // Only from a page that is no document itself: Back from the document
    // then goes to that page, kept as it was.
    if (!m_ahead || !m_page || PreviewScheme::isPreview(m_page->url()) || m_page->isAnswering())
        return false;
    WebPage *document = m_ahead->take(url);
    if (!document)
        return false;
    delete m_forward;
    delete m_behind;
    m_behind = m_page;
    showPage(document);
    m_viewer->open(url);
    return true;
}

void Browser::release()
{
    if (!m_profile)
        return;
    m_downloads->cancelAll();
    // Ends a running conversion and removes every converted document, and
    // every copy of a PDF shown.
    delete m_preview;
    m_preview = nullptr;
    delete m_ahead;
    m_ahead = nullptr;
    delete m_behind;
    delete m_forward;
    delete m_viewer;
    m_viewer = nullptr;
    delete m_pdfInPlace;
    m_pdfInPlace = nullptr;
    delete m_strip;
    // A page that goes answers what it was still asked with nothing; the
    // printer would take that for a page to print, and the escape handlers
    // must not reach a page in its destructor.
    delete m_printer;
    m_printer = nullptr;
    WebPage *page = std::exchange(m_page, nullptr);
    if (page->isAnswering()) {
        // The engine waits inside the page for an answer: the page goes,
        // and the profile after it, once that call has returned.
        page->endDialogs();
        page->setParent(nullptr);
        m_profile->setParent(nullptr);
        connect(page, &QObject::destroyed, m_profile, &QObject::deleteLater);
        page->deleteLater();
    } else {
        delete page;
    }
    delete m_downloads;
    m_downloads = nullptr;
    if (m_profile->parent())
        delete m_profile;
    m_profile = nullptr;
}
