#include "browser/Browser.h"

#include "browser/PageLife.h"

#include "answers/Answers.h"

#include "browser/area/BrowserArea.h"
#include "browser/preview/DocumentPreview.h"
#include "browser/area/FindBar.h"
#include "browser/area/LinkBubble.h"
#include "browser/area/LoadingLine.h"
#include "browser/print/PagePrinter.h"
#include "browser/preview/PdfInPlace.h"
#include "browser/preview/PreviewBars.h"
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
    m_life = new PageLife(area->view(), this);
    auto *previews = new PreviewScheme(m_profile);
    m_previews = previews;
    m_profile->installUrlSchemeHandler(PreviewScheme::name(), previews);
    m_downloads = new DownloadManager(m_profile, this);
    // Below the page from the start, shown once it has something to show.
    m_strip = new DownloadStrip(m_downloads);
    m_area->addBar(m_strip, BrowserArea::BarPlace::Downloads);
    // LibreOffice, for the previews and as the measure of the time the
    // viewer loaded ahead may wait.
    m_converter = new DocumentConverter(this);

    // The PDF the page goes to is shown, not saved.
    m_pdfInPlace = new PdfInPlace(area, previews, this);
    m_downloads->setClaim([documents = QPointer<PdfInPlace>(m_pdfInPlace)](QWebEngineDownloadRequest *request) {
        return documents && documents->take(request);
    });
    connect(m_pdfInPlace, &PdfInPlace::showRequested, this, &Browser::showDocument);
    connect(m_pdfInPlace, &PdfInPlace::documentFailed, this,
            [this](const QUrl &address, const QString &heading, const QString &reason) {
                if (m_page)
                    m_page->tellDocumentFailed(address, heading, reason);
            });

    m_preview = new DocumentPreview(m_downloads, previews, m_converter, this);
    m_previewBars = new PreviewBars(area, m_preview, m_downloads, this);
    connect(m_preview, &DocumentPreview::showRequested, this, &Browser::showDocument);
    // Escape ends a conversion only while one runs; otherwise it goes on.
    area->addEscapeHandler(BrowserArea::EscapeStep::Conversion,
                           [preview = QPointer<DocumentPreview>(m_preview)] { return preview && preview->cancelByUser(); });

    m_viewer = new DocumentViewer(area->view(), previews, this);
    // The viewer loaded ahead goes with LibreOffice, when that has had no
    // work for its idle time, if not before.
    m_ahead = new ViewerAhead(previews, [this] { return adopt(new WebPage(m_profile, this)); }, m_converter->idleTime(), this);
    connect(m_converter, &DocumentConverter::helperEnded, m_ahead, &ViewerAhead::release);

    usePage(new WebPage(m_profile, this));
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
    followPageLife();

    // A page may not fill the Downloads folder on its own: what the user did
    // not ask for (a link they pressed, "Save link") is counted, and asked
    // about from the second download on.
    m_downloads->setUserStartedCheck([input = QPointer<UserInput>(m_userInput)](const QWebEngineDownloadRequest *request) {
        return input && input->takeDownload(request->url());
    });

    // The program never deletes its window; the engine must still see the
    // page go before the profile, and running downloads must not leave files.
    connect(qApp, &QApplication::aboutToQuit, this, &Browser::release);
}

// Everything that follows the page's life hears it from the one owner.
void Browser::followPageLife()
{
    connect(m_life, &PageLife::userLeft, this, [this](const QUrl &target) {
        // Somewhere new (not Back, Forward or Reload): the document that was
        // Forward from here is no longer.
        if (target.isValid() && m_forward && m_forward != m_page)
            delete m_forward;
    });
    // What the last page was allowed or refused ends with it, and a
    // conversion or a copy started there would take the user back.
    connect(m_life, &PageLife::userLeft, m_downloads, &DownloadManager::userNavigated);
    connect(m_life, &PageLife::userLeft, m_preview, &DocumentPreview::userLeft);
    connect(m_life, &PageLife::userLeft, m_pdfInPlace, &PdfInPlace::userLeft);
    connect(m_life, &PageLife::userLeft, m_previewBars, &PreviewBars::userLeft);

    connect(m_life, &PageLife::shown, m_pdfInPlace, &PdfInPlace::shown);
    connect(m_life, &PageLife::shown, m_preview, &DocumentPreview::shown);
    connect(m_life, &PageLife::shown, m_previewBars, &PreviewBars::shown);
    connect(m_life, &PageLife::shown, m_ahead, &ViewerAhead::pageShown);
    connect(m_life, &PageLife::shown, m_find, &FindBar::pageChanged);
    connect(m_life, &PageLife::shown, m_area, &BrowserArea::pageShown);
    // The words of the results the user reads are marked in the documents
    // found there.
    connect(m_life, &PageLife::shown, m_previews, [previews = m_previews.data()](const QUrl &url) {
        if (!PreviewScheme::isPreview(url))
            previews->setSearchWords(DocumentKind::searchWords(url));
    });

    connect(m_life, &PageLife::inputWidgetChanged, m_area, &BrowserArea::inputWidgetChanged);
    connect(m_life, &PageLife::inputWidgetChanged, m_zoom, [zoom = m_zoom](bool tookKeyboard) {
        if (!tookKeyboard)
            zoom->inputWidgetChanged();
    });
}

// A copy of the program's own, an office document's or a PDF's, loads as a
// search does (never under a question of the page), but it is no
// navigation of the user's: what they asked for on the page stands.
void Browser::showDocument(const QUrl &url)
{
    if (!handOver(url) && m_page)
        m_page->show(url);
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
    if (!m_page || !m_previews || (m_previewBars && m_previewBars->pointAtOriginal(shown, m_strip)))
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
    m_find->setDocumentFinder([viewer = m_viewer](const QString &text, bool backward) {
        return text.isEmpty() ? viewer->endFind() : viewer->find(text, backward);
    });
    connect(m_viewer, &DocumentViewer::found, m_find, &FindBar::showFound);
    m_zoom->setDocumentZoom([viewer = m_viewer](int step) { return viewer->zoom(step); });
    connect(m_viewer, &DocumentViewer::zoomed, m_zoom, &ZoomControl::showLevel);
    connect(m_viewer, &DocumentViewer::shown, this, [this](const QUrl &, int, const QString &words) {
        // Where the document came from: the page kept for Back, or the step
        // before it in the page's own history.
        if (m_ahead && m_page)
            m_ahead->documentShownFrom(m_behind ? m_behind->url() : m_page->history()->backItem().url());
        if (!words.isEmpty())
            m_find->keepText(words);
        // The keyboard goes to the document, unless the user has taken it
        // elsewhere meanwhile.
        if (m_area->bringKeyboardToPage())
            m_viewer->focusDocument();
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
    // Back from the first step of a document handed to a viewer loaded ahead
    // is the page it was opened from, and Forward from there the document
    // again.
    page->setHistoryEnd([this, page](QWebEnginePage::WebAction action) {
        if (page != m_page)
            return false;
        if (action == QWebEnginePage::Back && m_behind && !page->history()->canGoBack()) {
            m_forward = page;
            showPage(std::exchange(m_behind, nullptr));
            return true;
        }
        // What was ahead in the page's own history before the document was
        // opened from it is behind the document now.
        if (action == QWebEnginePage::Forward && m_forward) {
            m_behind = page;
            showPage(std::exchange(m_forward, nullptr));
            return true;
        }
        return false;
    });
    connect(page, &WebPage::saveDocumentRequested, this, &Browser::saveDocument);
    connect(page, &WebPage::stuckOnLeaving, this, [this, page = QPointer<WebPage>(page)](const QUrl &target) {
        // Once the engine's call it is answering has returned, should the
        // page be asking again right now.
        page->whenAnswered([this, page, target] {
            if (!page || page != m_page)
                return;
            // Its renderer goes with it, and the next page gets one of its own.
            usePage(new WebPage(m_profile, this));
            page->deleteLater();
            m_page->navigate(target);
        });
    });
    return page;
}

void Browser::showPage(WebPage *page)
{
    if (m_page && m_page != page)
        m_page->leaveView();
    m_page = page;
    m_area->view()->setPage(page);
    m_life->follow(page);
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
    delete m_previewBars;
    m_previewBars = nullptr;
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
    delete m_converter;
    m_converter = nullptr;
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
