#include "tests/gui/GuiTestSupport.h"
#include "tests/support/FixturePdf.h"
#include "tests/support/LoopbackSite.h"
#include "tests/support/Processes.h"

#include "browser/Browser.h"
#include "browser/area/FindBar.h"
#include "browser/area/WebView.h"
#include "browser/page/PageDialog.h"
#include "browser/page/PageNotice.h"
#include "browser/page/WebPage.h"
#include "browser/preview/DocumentViewer.h"
#include "browser/preview/PdfInPlace.h"
#include "browser/preview/PreviewScheme.h"
#include "browser/preview/ViewerAhead.h"
#include "desktop/DesktopShell.h"
#include "downloads/Download.h"
#include "downloads/DownloadManager.h"
#include "downloads/RunFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QSet>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWebEngineHistory>

namespace {

// Twelve pages: "apple" on pages 1, 4 and 7, "quince" on page 9 alone.
QByteArray orchardPdf()
{
    QList<QStringList> pages;
    for (int page = 1; page <= 12; ++page) {
        QStringList lines{QStringLiteral("Orchard notes, page %1").arg(page)};
        if (page == 1 || page == 4 || page == 7)
            lines << QStringLiteral("An apple tree stands here.");
        if (page == 9)
            lines << QStringLiteral("The quince ripens late.");
        pages << lines;
    }
    return textPdf(pages);
}

QByteArray fullPageLink(const QByteArray &href)
{
    return "<!doctype html><title>Results</title><body style=\"margin:0\"><a href=\"" + href
        + "\" style=\"position:fixed;left:0;top:0;width:100%;height:100%;display:block\">the document</a>";
}

// The document's bytes written again by qpdf, openable only with `password`.
QByteArray locked(const QByteArray &pdf, const QString &password)
{
    QTemporaryDir folder;
    QFile plain(folder.filePath(QStringLiteral("plain.pdf")));
    if (!plain.open(QIODevice::WriteOnly))
        return {};
    plain.write(pdf);
    plain.close();
    const QString out = folder.filePath(QStringLiteral("locked.pdf"));
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--encrypt"), password, password + QStringLiteral("-owner"),
                                        QStringLiteral("256"), QStringLiteral("--"), plain.fileName(), out});
    if (!qpdf.waitForFinished(30000) || qpdf.exitCode() != 0)
        return {};
    QFile result(out);
    return result.open(QIODevice::ReadOnly) ? result.readAll() : QByteArray();
}

// Every process this test's program started, and their own, by id.
QSet<QString> descendants()
{
    QSet<QString> found;
    QStringList next{QString::number(QCoreApplication::applicationPid())};
    while (!next.isEmpty()) {
        const QString pid = next.takeLast();
        for (const QString &child : childProcesses(pid.toLongLong())) {
            if (!found.contains(child)) {
                found.insert(child);
                next.append(child);
            }
        }
    }
    return found;
}

// Saves a picture of the whole display when QUILLORA_SCREENSHOT_DIR names a folder.
void screenshot(const QString &name)
{
    const QString folder = qEnvironmentVariable("QUILLORA_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The program's own document viewer, as a reader meets it: every page found,
// the search's words marked, the document saved, its links the user's, its
// password asked for in a bar, what cannot be shown told in words, and the
// copies it shows kept within bounds.
class TestDocumentViewer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void findReachesEveryPage();
    void searchWordsAreMarked();
    void ctrlSSavesTheDocumentItself();
    void linksInADocumentAreTheUsers();
    void passwordIsAskedInABar();
    void unreadableDocumentIsToldInWords_data();
    void unreadableDocumentIsToldInWords();
    void viewerLoadedAheadTakesTheNextDocument();
    void slowCopyShowsItsProgressWithCancel();
    void documentThePageWentToIsBounded();
    void copiesTogetherAreBounded();
    void whatAKilledRunLeftGoesAtTheStart();
    void enterPressesTheFocusedButtonOfABar();

private:
    TWebBrowser *browser() const { return Form1->wb1; }
    WebView *view() const { return Form1->wb1->view(); }
    DocumentViewer *viewer() const { return Form1->wb1->browser()->documentViewer(); }
    FindBar *findBar() const { return Form1->wb1->findChild<FindBar *>(QStringLiteral("findBar")); }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(Form1->windowHandle(), key, modifiers);
    }
    void show(const QString &path);
    QVariant value(const QString &script);
    int marks() { return value(QStringLiteral("document.querySelectorAll('.textLayer .highlight').length")).toInt(); }
    QString message() { return value(QStringLiteral("document.getElementById('message').textContent")).toString(); }
    PageDialog *openDialog() const;

    MainWindowFixture m_window;
    LoopbackSite m_site;
    LoopbackOnly m_guard;
    QString m_folder;
    QList<QByteArray> m_opened;
};

void TestDocumentViewer::initTestCase()
{
    QVERIFY(m_site.listen());
    m_site.route(QStringLiteral("/orchard.pdf"), {"application/pdf", orchardPdf()});
    m_site.route(QStringLiteral("/landing"), {"text/html", "<!doctype html><title>Landing</title><p>Landed"});
    m_site.route(QStringLiteral("/results"), {"text/html", fullPageLink("/recipes.pdf")});
    m_site.route(QStringLiteral("/recipes.pdf"),
        {"application/pdf", textPdf({{QStringLiteral("Marmalade from Seville oranges"),
                                      QStringLiteral("Boil the oranges whole; the marmalade sets as it cools.")},
                                     {QStringLiteral("More marmalade")}})});
    const QByteArray locked = ::locked(textPdf({{QStringLiteral("The sealed ledger")}}), QStringLiteral("secret"));
    QVERIFY2(!locked.isEmpty(), "qpdf could not lock the fixture");
    m_site.route(QStringLiteral("/locked.pdf"), {"application/pdf", locked});
    m_site.route(QStringLiteral("/links.pdf"),
        {"application/pdf",
            textPdf({{QStringLiteral("Fetch the table"), QStringLiteral("Write to the keeper")}},
                    {{0, QRectF(72, 714, 200, 22), m_site.url(QStringLiteral("/table.bin")).toEncoded()},
                     {0, QRectF(72, 696, 200, 18), "mailto:keeper@example.org"}})});
    m_site.route(QStringLiteral("/table.bin"), {"application/octet-stream", QByteArray(2048, 't')});
    m_site.route(QStringLiteral("/broken.pdf"), {"application/pdf", "%PDF-1.4 this is no document"});
    m_site.route(QStringLiteral("/empty.pdf"), {"application/pdf", {}});
    m_site.route(QStringLiteral("/slow.pdf"), {"application/pdf", orchardPdf(), LoopbackSite::Delivery::Held});
    m_site.route(QStringLiteral("/endless.pdf"), {"application/pdf", "%PDF-1.4\n", LoopbackSite::Delivery::Flood});
    m_site.route(QStringLiteral("/goes-to-endless"),
        {"text/html", "<!doctype html><title>Going</title><script>location.href = '/endless.pdf';</script>"});
    m_folder = DownloadManager::downloadFolder();
}

void TestDocumentViewer::init()
{
    m_opened.clear();
    DesktopShell::setOpener([this](const QByteArray &address) {
        m_opened.append(address);
        return true;
    });
    QDir(m_folder).removeRecursively();
    m_window.open({.interceptor = &m_guard, .startPageDone = true});
}

void TestDocumentViewer::cleanup()
{
    m_window.close();
    m_site.releaseHeld();
    DesktopShell::setOpener({});
    QDir(m_folder).removeRecursively();
}

void TestDocumentViewer::show(const QString &path)
{
    browser()->Navigate(m_site.url(path).toString());
    QTRY_VERIFY_WITH_TIMEOUT(viewer()->isShown(), 30000);
}

QVariant TestDocumentViewer::value(const QString &script)
{
    QVariant result;
    evaluate(view(), script, &result);
    return result;
}

PageDialog *TestDocumentViewer::openDialog() const
{
    for (PageDialog *dialog : Form1->findChildren<PageDialog *>()) {
        if (dialog->isOpen())
            return dialog;
    }
    return nullptr;
}

// The whole document is searched, not only the pages drawn so far: a word on
// page 9 alone is found from page 1 and gone to.
void TestDocumentViewer::findReachesEveryPage()
{
    CHECKED(show(QStringLiteral("/orchard.pdf")));
    QCOMPARE(value(QStringLiteral("window.quilloraViewer.pageNumber")).toInt(), 1);
    waitForPageFocus(view());
    press(Qt::Key_F, Qt::ControlModifier);
    FindBar *bar = findBar();
    QTRY_VERIFY(bar->isVisible());
    QTest::keyClicks(bar->field(), QStringLiteral("quince"));
    QTRY_COMPARE_WITH_TIMEOUT(bar->result(), QStringLiteral("1 of 1"), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(value(QStringLiteral("window.quilloraViewer.pageNumber")).toInt(), 9, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(marks() >= 1, 30000);

    bar->field()->selectAll();
    QTest::keyClicks(bar->field(), QStringLiteral("apple"));
    QTRY_COMPARE_WITH_TIMEOUT(bar->result(), QStringLiteral("1 of 3"), 30000);
    QTest::keyClick(bar->field(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(bar->result(), QStringLiteral("2 of 3"), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(value(QStringLiteral("window.quilloraViewer.pageNumber")).toInt(), 4, 30000);
    bar->field()->selectAll();
    QTest::keyClicks(bar->field(), QStringLiteral("pear"));
    QTRY_COMPARE_WITH_TIMEOUT(bar->result(), QStringLiteral("No matches"), 30000);

    // Escape ends the finding and its marks.
    press(Qt::Key_Escape);
    QTRY_VERIFY(bar->isHidden());
    QTRY_COMPARE_WITH_TIMEOUT(marks(), 0, 30000);
}

// From a results page the document opens with the search's words marked,
// the keyboard in it; F3 goes to the first, Escape clears them.
void TestDocumentViewer::searchWordsAreMarked()
{
    CHECKED(showPage(browser(), m_site.url(QStringLiteral("/results?cx=1&q=marmalade+oranges+filetype%3Apdf"))));
    clickOn(view()->focusProxy());
    QTRY_VERIFY_WITH_TIMEOUT(viewer()->isShown(), 30000);
    QCOMPARE(view()->title(), QStringLiteral("recipes.pdf"));
    // Both words, wherever they stand on the page drawn.
    QTRY_VERIFY_WITH_TIMEOUT(marks() >= 4, 30000);
    QCOMPARE(value(QStringLiteral("window.quilloraViewer.pageNumber")).toInt(), 1);
    QTRY_VERIFY(focusIsInBrowser(browser()));
    QTRY_COMPARE_WITH_TIMEOUT(value(QStringLiteral("document.activeElement.id")).toString(), QStringLiteral("viewerContainer"),
                              30000);
    FindBar *bar = findBar();
    QVERIFY(bar->isHidden());
    QCOMPARE(bar->field()->text(), QStringLiteral("marmalade oranges"));
    screenshot(QStringLiteral("viewer-marks"));

    press(Qt::Key_F3);
    QTRY_VERIFY(bar->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(bar->result().startsWith(QLatin1String("1 of ")), 30000);
    QVERIFY2(bar->result().section(QLatin1Char(' '), 2).toInt() >= 5, qPrintable(bar->result()));
    press(Qt::Key_Escape);
    QTRY_VERIFY(bar->isHidden());
    QTRY_COMPARE_WITH_TIMEOUT(marks(), 0, 30000);

    // Shown again with its marks, Escape alone clears them.
    press(Qt::Key_Left, Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(view()->url().path(), QStringLiteral("/results"), 30000);
    press(Qt::Key_Right, Qt::AltModifier);
    QTRY_VERIFY_WITH_TIMEOUT(viewer()->isShown(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(marks() >= 4, 30000);
    press(Qt::Key_Escape);
    QTRY_COMPARE_WITH_TIMEOUT(marks(), 0, 30000);
}

// Ctrl+S and "Save page" save the document's own bytes, under its name,
// through the downloads, and once however often; the keys go on working after.
void TestDocumentViewer::ctrlSSavesTheDocumentItself()
{
    CHECKED(showPage(browser(), m_site.url(QStringLiteral("/landing"))));
    const int fetched = m_site.requestCount(QStringLiteral("/orchard.pdf"));
    CHECKED(show(QStringLiteral("/orchard.pdf")));
    waitForPageFocus(view());
    press(Qt::Key_S, Qt::ControlModifier);
    const QString saved = QDir(m_folder).filePath(QStringLiteral("orchard.pdf"));
    QTRY_COMPARE_WITH_TIMEOUT(contents(saved), orchardPdf(), 30000);
    QCOMPARE(browser()->downloads()->downloads().size(), 1);
    QVERIFY(browser()->downloads()->downloads().first()->isUserStarted());
    view()->triggerPageAction(QWebEnginePage::SavePage);
    // The same bytes again: saved once, the second pointing at the first.
    QTRY_VERIFY_WITH_TIMEOUT(browser()->downloads()->downloads().size() == 2
            && browser()->downloads()->downloads().last()->state() == Download::State::Completed,
        30000);
    QVERIFY(browser()->downloads()->downloads().last()->isAlreadySaved());
    QCOMPARE(browser()->downloads()->downloads().last()->filePath(), saved);
    QCOMPARE(QDir(m_folder).entryList(QDir::Files), QStringList{QStringLiteral("orchard.pdf")});
    // Fetched once, for the viewer.
    QCOMPARE(m_site.requestCount(QStringLiteral("/orchard.pdf")), fetched + 1);

    waitForPageFocus(view());
    press(Qt::Key_Left, Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(view()->url(), m_site.url(QStringLiteral("/landing")), 30000);
}

// A link inside the document is the user's click when they click it: its
// download is theirs, and an address the program does not show is asked
// about as a page's outside links are.
void TestDocumentViewer::linksInADocumentAreTheUsers()
{
    CHECKED(show(QStringLiteral("/links.pdf")));
    QTRY_VERIFY_WITH_TIMEOUT(value(QStringLiteral("document.querySelectorAll('.annotationLayer a').length")).toInt() == 2,
                             30000);
    const auto linkCentre = [this](int index) {
        const QVariantList rect = value(QStringLiteral("(() => { const r = document.querySelectorAll('.annotationLayer a')[%1]"
                                                       ".getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()")
                                            .arg(index))
                                      .toList();
        return QPoint(rect.value(0).toInt(), rect.value(1).toInt());
    };
    clickOn(view()->focusProxy(), linkCentre(0));
    QTRY_COMPARE_WITH_TIMEOUT(browser()->downloads()->downloads().size(), 1, 30000);
    QVERIFY(browser()->downloads()->downloads().first()->isUserStarted());
    QTRY_COMPARE_WITH_TIMEOUT(contents(QDir(m_folder).filePath(QStringLiteral("table.bin"))), QByteArray(2048, 't'), 30000);

    QTRY_VERIFY_WITH_TIMEOUT(viewer()->isShown(), 30000);
    clickOn(view()->focusProxy(), linkCentre(1));
    QTRY_VERIFY_WITH_TIMEOUT(openDialog(), 30000);
    QCOMPARE(openDialog()->kind(), PageDialog::Kind::OpenOutside);
    QVERIFY(m_opened.isEmpty());
    openDialog()->accept();
    QCOMPARE(m_opened, QList<QByteArray>{"mailto:keeper@example.org"});
}

// A document that needs its password asks for it in a bar of the window; a
// wrong one says so, and Escape gives up, in words. Only the right one opens.
void TestDocumentViewer::passwordIsAskedInABar()
{
    browser()->Navigate(m_site.url(QStringLiteral("/locked.pdf")).toString());
    QTRY_VERIFY_WITH_TIMEOUT(openDialog(), 30000);
    PageDialog *dialog = openDialog();
    QCOMPARE(dialog->kind(), PageDialog::Kind::Password);
    auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("pageDialogPassword"));
    QVERIFY(field && field->hasFocus());
    QCOMPARE(field->echoMode(), QLineEdit::Password);
    QTest::keyClicks(field, QStringLiteral("guess"));
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(openDialog() && openDialog() != dialog, 30000);
    dialog = openDialog();
    QVERIFY2(dialog->findChild<QLabel *>(QStringLiteral("pageDialogMessage"))->text().contains(QLatin1String("not right")),
             "the bar says the password was wrong");
    field = dialog->findChild<QLineEdit *>(QStringLiteral("pageDialogPassword"));
    QTest::keyClicks(field, QStringLiteral("secret"));
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(viewer()->isShown(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(shownDocumentText(view()).contains(QLatin1String("The sealed ledger")), 30000);
    QVERIFY(!openDialog());

    // Asked again, and Escape: the viewer says why it shows nothing.
    browser()->Navigate(m_site.url(QStringLiteral("/locked.pdf")).toString());
    QTRY_VERIFY_WITH_TIMEOUT(openDialog(), 30000);
    press(Qt::Key_Escape);
    QTRY_COMPARE_WITH_TIMEOUT(message(), QStringLiteral("Could not show locked.pdf: it is protected with a password"), 30000);
    QVERIFY(!openDialog());
}

void TestDocumentViewer::unreadableDocumentIsToldInWords_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("said");
    QTest::newRow("damaged") << "/broken.pdf" << "Could not show broken.pdf: it is damaged";
    QTest::newRow("empty") << "/empty.pdf" << "Could not show empty.pdf: it is empty";
}

void TestDocumentViewer::unreadableDocumentIsToldInWords()
{
    QFETCH(QString, path);
    QFETCH(QString, said);
    browser()->Navigate(m_site.url(path).toString());
    QTRY_VERIFY_WITH_TIMEOUT(PreviewScheme::isPreview(view()->url()), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(message(), said, 30000);
    QVERIFY(!viewer()->isShown());
}

// Once a document from results for PDFs has been shown, the viewer is loaded
// ahead, in a page of its own, never before; the next document goes to it,
// with no page process started for it. Back is the results as they were,
// Forward the document again, neither fetched anew; anywhere else the viewer
// goes.
void TestDocumentViewer::viewerLoadedAheadTakesTheNextDocument()
{
    ViewerAhead *ahead = browser()->browser()->viewerAhead();
    const QUrl results = m_site.url(QStringLiteral("/results?cx=1&q=marmalade+filetype%3Apdf"));
    CHECKED(showPage(browser(), results));
    QVERIFY(!ahead->page());
    clickOn(view()->focusProxy());
    QTRY_VERIFY_WITH_TIMEOUT(viewer()->isShown(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(ahead->page(), 30000);
    waitForPageFocus(view());
    press(Qt::Key_Left, Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(view()->url(), results, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(ahead->isReady(), 30000);
    QPointer<WebPage> kept = ahead->page();
    QVERIFY(static_cast<QWebEnginePage *>(kept.data()) != view()->page());
    QVERIFY(PreviewScheme::isPreview(kept->url()));

    CHECKED(waitUntilDrawn(view()));
    const QSet<QString> processes = descendants();
    const int resultsFetched = m_site.requestCount(QStringLiteral("/results"));
    const int documentFetched = m_site.requestCount(QStringLiteral("/recipes.pdf"));
    clickOn(view()->focusProxy());
    QTRY_VERIFY_WITH_TIMEOUT(viewer()->isShown(), 30000);
    QCOMPARE(view()->page(), static_cast<QWebEnginePage *>(kept.data()));
    QCOMPARE(view()->title(), QStringLiteral("recipes.pdf"));
    QTRY_VERIFY_WITH_TIMEOUT(shownDocumentText(view()).contains(QLatin1String("Seville oranges")), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(marks() >= 2, 30000);
    // No process started for it (some may have ended); the viewer loaded
    // ahead for the next one, once this one is shown, has its own.
    QTRY_VERIFY_WITH_TIMEOUT(!ahead->page() || ahead->page()->renderProcessPid() > 0, 30000);
    QSet<QString> started = descendants() - processes;
    if (ahead->page())
        started.remove(QString::number(ahead->page()->renderProcessPid()));
    QCOMPARE(started, QSet<QString>());
    QCOMPARE(m_site.requestCount(QStringLiteral("/recipes.pdf")), documentFetched + 1);
    QTRY_COMPARE_WITH_TIMEOUT(value(QStringLiteral("document.activeElement.id")).toString(), QStringLiteral("viewerContainer"),
                              30000);
    QTRY_VERIFY_WITH_TIMEOUT(focusIsInBrowser(browser()), 30000);

    press(Qt::Key_Left, Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(view()->url(), results, 30000);
    // The page shown in place of the other: the area puts the keyboard back
    // in it.
    QTRY_VERIFY_WITH_TIMEOUT(focusIsInBrowser(browser()), 30000);
    press(Qt::Key_Right, Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(view()->page(), static_cast<QWebEnginePage *>(kept.data()), 30000);
    QVERIFY(viewer()->isShown());
    QCOMPARE(m_site.requestCount(QStringLiteral("/results")), resultsFetched);
    QCOMPARE(m_site.requestCount(QStringLiteral("/recipes.pdf")), documentFetched + 1);

    // Back to the results and somewhere new from there: Forward is that
    // page's own, the document's no longer.
    press(Qt::Key_Left, Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(view()->url(), results, 30000);
    CHECKED(showPage(browser(), m_site.url(QStringLiteral("/landing?from=results"))));
    waitForPageFocus(view());
    press(Qt::Key_Left, Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(view()->url(), results, 30000);
    waitForPageFocus(view());
    press(Qt::Key_Right, Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(view()->url(), m_site.url(QStringLiteral("/landing?from=results")), 30000);
    QVERIFY(!kept);

    // Anywhere else, nothing is loaded ahead.
    CHECKED(showPage(browser(), m_site.url(QStringLiteral("/landing"))));
    QVERIFY(!ahead->page());
}

// A copy that comes slowly says so after a moment, with how much has come,
// and Cancel lets it go with its file.
void TestDocumentViewer::slowCopyShowsItsProgressWithCancel()
{
    PdfInPlace *copies = browser()->browser()->pdfInPlace();
    browser()->Navigate(m_site.url(QStringLiteral("/slow.pdf")).toString());
    QTRY_VERIFY_WITH_TIMEOUT(copies->isFetching(), 30000);
    auto *bar = Form1->wb1->findChild<QWidget *>(QStringLiteral("fetchProgress"));
    QVERIFY(bar);
    QVERIFY(!bar->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), 30000);
    QCOMPARE(bar->findChild<QLabel *>(QStringLiteral("fetchProgressText"))->text(), QStringLiteral("Loading slow.pdf"));
    QVERIFY2(bar->findChild<QLabel *>(QStringLiteral("fetchAmount"))->text().contains(QLatin1String(" of ")),
             qPrintable(bar->findChild<QLabel *>(QStringLiteral("fetchAmount"))->text()));
    QVERIFY(copies->bytesOnDisk() > 0);
    clickOn(bar->findChild<QToolButton *>(QStringLiteral("fetchCancelButton")));
    QVERIFY(!copies->isFetching());
    QVERIFY(!bar->isVisible());
    QCOMPARE(copies->bytesOnDisk(), 0);
    // The engine removes what it wrote in its own time.
    QTRY_COMPARE_WITH_TIMEOUT(QDir(copies->folder()).entryList(QDir::Files | QDir::Hidden), QStringList(), 30000);
    QVERIFY(!viewer()->isShowing());
}

// A page that sends itself to an endless PDF gets it copied only up to the
// bound for what the user did not click; then the copy and its file go, and
// the page says why in words. Try again is the user's own: it loads.
void TestDocumentViewer::documentThePageWentToIsBounded()
{
    PdfInPlace *copies = browser()->browser()->pdfInPlace();
    copies->setLimits(4 * 1024 * 1024, 16 * 1024 * 1024);
    browser()->Navigate(m_site.url(QStringLiteral("/goes-to-endless")).toString());
    QTRY_VERIFY_WITH_TIMEOUT(copies->isFetching(), 30000);
    auto *notice = Form1->wb1->findChild<PageNotice *>();
    QVERIFY(notice);
    QTRY_COMPARE_WITH_TIMEOUT(notice->heading(), QStringLiteral("This document is larger than 4 MB"), 30000);
    QVERIFY(!copies->isFetching());
    QCOMPARE(copies->bytesOnDisk(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(QDir(copies->folder()).entryList(QDir::Files | QDir::Hidden), QStringList(), 30000);
    QCOMPARE(m_site.requestCount(QStringLiteral("/endless.pdf")), 1);
}

// What the user opens is kept too, but all the copies together stay within
// their bound, the oldest going first; Back to one that went fetches it again.
void TestDocumentViewer::copiesTogetherAreBounded()
{
    PdfInPlace *copies = browser()->browser()->pdfInPlace();
    const qint64 megabyte = 1024 * 1024;
    copies->setLimits(megabyte, 3 * megabyte);
    // A little over a megabyte each: the padding is after the document's end.
    const auto padded = [](const QString &words) { return textPdf({{words}}) + QByteArray(megabyte + 4096, ' '); };
    const QStringList names{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")};
    for (const QString &name : names)
        m_site.route(QLatin1Char('/') + name + QStringLiteral(".pdf"), {"application/pdf", padded(name + QStringLiteral(" copy"))});
    for (const QString &name : names) {
        browser()->Navigate(m_site.url(QLatin1Char('/') + name + QStringLiteral(".pdf")).toString());
        QTRY_VERIFY2_WITH_TIMEOUT(viewer()->isShown() && view()->title() == name + QStringLiteral(".pdf"),
                                  qPrintable(view()->title() + u' ' + view()->url().toString()), 30000);
        QVERIFY(copies->bytesOnDisk() <= 3 * megabyte);
    }
    QCOMPARE(m_site.requestCount(QStringLiteral("/first.pdf")), 1);
    // The first went to make room for the third; Back to it fetches it again.
    waitForPageFocus(view());
    press(Qt::Key_Left, Qt::AltModifier);
    QTRY_VERIFY_WITH_TIMEOUT(viewer()->isShown() && view()->title() == QStringLiteral("second.pdf"), 30000);
    // The keyboard stays in the document through Back (the engine may
    // replace its input widget on the way, and the area puts it back).
    QTRY_VERIFY_WITH_TIMEOUT(focusIsInBrowser(browser()), 30000);
    press(Qt::Key_Left, Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(m_site.requestCount(QStringLiteral("/first.pdf")), 2, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(viewer()->isShown() && view()->title() == QStringLiteral("first.pdf"), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(shownDocumentText(view()).contains(QLatin1String("first copy")), 30000);
    QVERIFY(copies->bytesOnDisk() <= 3 * megabyte);
}

// A run that was killed leaves its private downloads folder and its copies;
// the next window's start removes them, and what this run holds stays.
void TestDocumentViewer::whatAKilledRunLeftGoesAtTheStart()
{
    CHECKED(show(QStringLiteral("/orchard.pdf")));
    const QString shownNow = browser()->browser()->pdfInPlace()->folder();
    m_window.close();
    QVERIFY(QFileInfo::exists(shownNow) == false);
    const QStringList left{QDir(m_folder).filePath(QStringLiteral(".quillora-Kil1ed")),
                           QDir::temp().filePath(QStringLiteral("quillora-shown-Kil1ed")),
                           QDir::temp().filePath(QStringLiteral("quillora-print-Kil1ed"))};
    for (const QString &folder : left) {
        QVERIFY(QDir().mkpath(folder));
        QFile file(QDir(folder).filePath(QStringLiteral("download-2.download")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'k'));
        file.close();
        QCOMPARE(QProcess::execute(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("1 minute ago"), folder}), 0);
    }
    m_window.open({.interceptor = &m_guard, .startPageDone = true});
    for (const QString &folder : left)
        QVERIFY2(!QFileInfo::exists(folder), qPrintable(folder));
    // This run's own copies stay while it runs.
    CHECKED(show(QStringLiteral("/orchard.pdf")));
    const QString shown = browser()->browser()->pdfInPlace()->folder();
    QVERIFY(!QDir(shown).entryList(QDir::Files).isEmpty());
    // Even once it has not changed for a while: this run holds it.
    QCOMPARE(QProcess::execute(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("1 minute ago"), shown}), 0);
    RunFolders::removeLeftovers(QDir::tempPath(), QStringLiteral("quillora-shown-"));
    QVERIFY(!QDir(shown).entryList(QDir::Files).isEmpty());
}

// Enter and Return press a bar's button that has the keyboard, as Space does.
void TestDocumentViewer::enterPressesTheFocusedButtonOfABar()
{
    browser()->Navigate(m_site.url(QStringLiteral("/table.bin")).toString());
    QTRY_VERIFY_WITH_TIMEOUT(!browser()->downloads()->downloads().isEmpty()
                                 && browser()->downloads()->downloads().first()->state() == Download::State::Completed,
                             30000);
    auto *open = Form1->wb1->findChild<QToolButton *>(QStringLiteral("openButton"));
    QTRY_VERIFY(open && open->isVisible());
    open->setFocus(Qt::TabFocusReason);
    QVERIFY(open->hasFocus());
    press(Qt::Key_Return);
    QCOMPARE(m_opened, QList<QByteArray>{QUrl::fromLocalFile(QDir(m_folder).filePath(QStringLiteral("table.bin"))).toEncoded()});

    CHECKED(show(QStringLiteral("/orchard.pdf")));
    waitForPageFocus(view());
    press(Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(findBar()->isVisible());
    auto *close = findBar()->findChild<QToolButton *>(QStringLiteral("findClose"));
    close->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Enter);
    QTRY_VERIFY(findBar()->isHidden());
}

QUILLORA_GUI_TEST_MAIN(TestDocumentViewer)

#include "test_document_viewer.moc"
