#include "tests/support/Answers.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/LoopbackSite.h"
#include "tests/support/Processes.h"

#include "browser/Browser.h"
#include "browser/preview/DocumentPreview.h"
#include "browser/preview/DocumentViewer.h"
#include "browser/preview/PreviewScheme.h"
#include "browser/page/PageDialog.h"
#include "browser/area/WebView.h"
#include "desktop/DesktopShell.h"
#include "downloads/Download.h"
#include "downloads/DownloadManager.h"
#include "downloads/view/DownloadItemWidget.h"
#include "downloads/view/DownloadStrip.h"
#include "preview/DocumentConverter.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

#include <memory>
#include <utility>

#include <signal.h>

using namespace std::chrono_literals;

namespace {

// The link covers the whole viewport, so a click needs no position to hit it at any window size.
// The href goes in unescaped.
QByteArray fullPageLink(const QByteArray &href)
{
    return "<!doctype html><html><head><title>Link</title></head><body style=\"margin:0\">"
           "<a href=\"" + href + "\" style=\"position:fixed;left:0;top:0;width:100%;height:100%;display:block;"
           "background:#cde\">the document</a></body></html>";
}

// Gives an empty array both for a file that cannot be opened and for one with nothing in it, so
// two missing files would compare as equal.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString fixture(const QString &name)
{
    // The macro has to be a string literal, as it is joined to the slash at compile time.
    return QStringLiteral(QUILLORA_DOCUMENT_FIXTURES "/") + name;
}

// The dash makes pdftotext write to standard output. simplified() turns line breaks and runs of
// spaces into single spaces, so a phrase wrapped over two lines is still found. If the tool is
// missing or takes over 30 s, the text is empty or cut short and the caller's phrase check fails.
QString pdfText(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).simplified();
}

// An argument of the stand-in helper's sleeps, numbered with this test's
// process id, so that another run of this test on the machine at the same
// time (another build tree's) never counts here.
QByteArray sleepArgument(int seconds)
{
    // For process 4321, sleepArgument(303) is "303.4321", which sleep reads as a fractional number
    // of seconds.
    return QByteArray::number(seconds) + '.' + QByteArray::number(QCoreApplication::applicationPid());
}

// The stand-in helper's processes still running.
int slowProcesses()
{
    // Arguments in a process's command line end in a null, so with it "303.432" does not match
    // "303.4321".
    return processesWith(sleepArgument(303) + '\0') + processesWith(sleepArgument(304) + '\0');
}

// The converter's helper among the processes of its group.
qint64 helperIn(qint64 group)
{
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        // Entries that are not processes, and processes that ended after the listing, have no such
        // files and are passed over.
        if (!stat.open(QIODevice::ReadOnly) || !cmdline.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The command name in parentheses may itself hold spaces or parentheses, so the split
        // starts after the last one. Of "77 (soffice.bin) S 70 65 ..." there remains "S 70 65
        // ...", and fields[2] is the process group, 65.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (group > 0 && fields.size() > 2 && fields[2].toLongLong() == group
            && cmdline.readAll().startsWith(DocumentConverter::helperInSandbox().toUtf8() + '\0'))
            return entry.toLongLong();
    }
    // No match gives 0. The caller must check for that before kill(), where 0 means the caller's
    // own process group.
    return 0;
}

// A long text document, many seconds of work for LibreOffice.
QByteArray longRtf()
{
    // Built here and not kept as a fixture. Its 60000 paragraphs keep the converter busy long
    // enough for converterKilledInADocument() to end it in the middle of its work.
    QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\f0\n";
    for (int i = 0; i < 60000; ++i)
        rtf += "Paragraph " + QByteArray::number(i) + " of a long document, which takes LibreOffice a while to lay out.\\par\n";
    return rtf + "}\n";
}

void screenshot(const QString &name)
{
    // Without the variable nothing is grabbed, and ordinary runs do not pay for the wait below.
    const QString folder = qEnvironmentVariable("QUILLORA_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    // The viewer fills in its toolbar a moment after the page.
    QTest::qWait(1500);
    if (!folder.isEmpty())
        QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace

class TestDocumentPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void clickedDocumentIsSavedAndPreviewed_data();
    void clickedDocumentIsSavedAndPreviewed();
    void savingAPreviewPointsAtItsOriginal();
    void sameDocumentAgainIsPreviewedFromItsSavedFile();
    void backAndForwardDoNotConvertAgain();
    void keyboardStaysInThePageThroughHistory_data();
    void keyboardStaysInThePageThroughHistory();
    void keyboardPutElsewhereStaysThere();
    void resultsForOfficeDocumentsWarmTheConverter();
    void unreadableDocumentSaysWhy();
    void passwordProtectedDocument_data();
    void passwordProtectedDocument();
    void emptyDocumentSaysSo();
    void previewedProgramIsNotOpened();
    void documentStillComingAfterANewSearchIsOnlySaved();
    void converterKilledInADocument();
    void slowConversionIsCancelled_data();
    void slowConversionIsCancelled();
    void documentAPageStartsIsOnlySaved();
    void secondDocumentClickedWhileTheFirstConverts();
    void pagesOwnDownloadLeavesTheUsersPreview();
    void onlyWhatTheUserPressedIsPreviewed_data();
    void onlyWhatTheUserPressedIsPreviewed();
    void linkFromTheMenuIsTheUsers_data();
    void linkFromTheMenuIsTheUsers();
    void pageCannotReachAPreview();
    void previewsOff_data();
    void previewsOff();

private:
    TWebBrowser *browser() const { return Form1->wb1; }
    WebView *view() const { return Form1->wb1->view(); }
    DocumentPreview *preview() const { return Form1->wb1->browser()->documentPreview(); }
    template<typename T> T *named(const char *name) const
    {
        return Form1->findChild<T *>(QLatin1String(name));
    }
    bool visible(const char *name) const
    {
        QWidget *widget = named<QWidget>(name);
        return widget && widget->isVisible();
    }
    void openWindow();
    void loadPage(const QString &pathAndQuery);
    // `query`: the link's page is a results page of that search.
    void clickDocument(const QString &name, const QString &query = {});
    void usePreview(const QString &name, const QString &phrase);
    void leaveAPageThatKeepsAsking();
    void goThroughHistory(const QString &how, const QUrl &to);
    void waitForKeyboardInPage(const char *step);

    LoopbackSite m_site;
    MainWindowFixture m_window;
    LoopbackOnly m_guard;
    // The download manager's folder. It is deleted with all it holds before and after each test.
    QString m_folder;
    // Empty until a test has seen the converter's folder; cleanup() checks the folder only when
    // this is set.
    QString m_workFolder;
    QList<QByteArray> m_opened;
    // Path of the latest converted PDF, set by the converter's signal and cleared by init().
    QString m_lastPdf;
};

void TestDocumentPreview::initTestCase()
{
    QVERIFY(m_site.listen());
    const struct {
        const char *name;
        QByteArray type;
    } documents[] = {
        {"report.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        // Only the name tells what this one is.
        {"recipes.rtf", "application/octet-stream"},
        {"tides.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"slide.pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
        {"cut-short.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"locked.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"locked.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"read-only.odt", "application/vnd.oasis.opendocument.text"},
    };
    for (const auto &document : documents) {
        const QString name = QLatin1String(document.name);
        const QByteArray body = contents(fixture(name));
        QVERIFY2(!body.isEmpty(), document.name);
        m_site.route(QStringLiteral("/docs/") + name, {document.type, body});
        m_site.route(QStringLiteral("/link/") + name, {"text/html", fullPageLink("/docs/" + name.toLatin1())});
    }
    // Nothing in it, and one that comes slowly enough to search again meanwhile.
    m_site.route(QStringLiteral("/docs/empty.docx"), {documents[0].type, {}});
    m_site.route(QStringLiteral("/link/empty.docx"), {"text/html", fullPageLink("/docs/empty.docx")});
    m_site.route(QStringLiteral("/paced/report.docx"),
        {documents[0].type, contents(fixture(QStringLiteral("report.docx"))), LoopbackSite::Delivery::Paced});
    m_site.route(QStringLiteral("/link-paced"), {"text/html", fullPageLink("/paced/report.docx")});
    // A Word document by its type, saved under a launcher's name.
    m_site.route(QStringLiteral("/docs/notes.desktop"), {documents[0].type, contents(fixture(QStringLiteral("report.docx")))});
    m_site.route(QStringLiteral("/link/notes.desktop"), {"text/html", fullPageLink("/docs/notes.desktop")});
    m_site.route(QStringLiteral("/docs/long.rtf"), {"application/rtf", longRtf()});
    m_site.route(QStringLiteral("/link/long.rtf"), {"text/html", fullPageLink("/docs/long.rtf")});
    m_site.route(QStringLiteral("/landing"), {"text/html", "<!doctype html><title>Landing</title><p>Landed</p>"});
    m_site.route(QStringLiteral("/page-starts-download"),
        {"text/html",
            "<!doctype html><title>Starting</title><a id=\"a\" href=\"/docs/report.docx\">get it</a>"
            "<script>document.getElementById('a').click();</script>"});
    {
        QFile asking(QFINDTESTDATA(QStringLiteral("../../fixtures/pages/dialog-loop.html")));
        QVERIFY(asking.open(QIODevice::ReadOnly));
        m_site.route(QStringLiteral("/dialog-loop"), {"text/html", asking.readAll()});
    }
    // The hostile pages, each also behind a link the user clicks.
    const QByteArray report = contents(fixture(QStringLiteral("report.docx")));
    const QByteArray wordType = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
    m_site.route(QStringLiteral("/docs/evil.docx"), {wordType, report});
    for (const char *name : {"meta-refresh-download.html", "hidden-frame-download.html", "cookie-button.html",
                             "keydown-downloads.html", "download-after-click.html"}) {
        QFile page(QFINDTESTDATA(QStringLiteral("../../fixtures/pages/") + QLatin1String(name)));
        QVERIFY2(page.open(QIODevice::ReadOnly), name);
        m_site.route(QStringLiteral("/pages/") + QLatin1String(name), {"text/html", page.readAll()});
        m_site.route(QStringLiteral("/via/") + QLatin1String(name), {"text/html", fullPageLink(QByteArray("/pages/") + name)});
    }
    // What the user's link may be: a server's redirect, a link that asks
    // for a download, a server that takes 7 s to answer.
    LoopbackSite::Response redirect;
    redirect.location = "/docs/report.docx";
    m_site.route(QStringLiteral("/go/report"), redirect);
    m_site.route(QStringLiteral("/link-redirected"), {"text/html", fullPageLink("/go/report")});
    m_site.route(QStringLiteral("/link-download-attribute"),
        {"text/html", fullPageLink("/docs/report.docx").replace("<a href", "<a download href")});
    LoopbackSite::Response slow{wordType, report};
    slow.delayMs = 7000;
    m_site.route(QStringLiteral("/slow/report.docx"), slow);
    m_site.route(QStringLiteral("/link-slow"), {"text/html", fullPageLink("/slow/report.docx")});
    // Two documents side by side; the second comes half, then the rest
    // when the test says.
    m_site.route(QStringLiteral("/held/tides.xlsx"), {documents[2].type, contents(fixture(QStringLiteral("tides.xlsx"))),
                                                      LoopbackSite::Delivery::Held});
    m_site.route(QStringLiteral("/two-documents"),
        {"text/html",
            "<!doctype html><title>Two</title><body style=\"margin:0\">"
            "<a href=\"/docs/report.docx\" style=\"position:fixed;left:0;top:0;width:50%;height:100%;background:#cde\">one</a>"
            "<a download href=\"/held/tides.xlsx\" style=\"position:fixed;right:0;top:0;width:50%;height:100%;background:#edc\">two</a>"});
    m_folder = DownloadManager::downloadFolder();
}

void TestDocumentPreview::init()
{
    // No window is opened here. The tests do that through openWindow(), some of them setting other
    // converter tools right afterwards.
    m_opened.clear();
    m_workFolder.clear();
    m_lastPdf.clear();
    DesktopShell::setOpener([this](const QByteArray &address) {
        m_opened.append(address);
        return true;
    });
    // Removes the folder the download manager reports, with everything in it, so the tests need a
    // download folder of their own. Starting empty also keeps the file names free for the path
    // checks.
    QDir(m_folder).removeRecursively();
}

void TestDocumentPreview::cleanup()
{
    TestAnswers::clear();
    // Asked while the window still exists. If the converter had moved to another folder, the check
    // after closing would look at the wrong path.
    if (Form1 && !m_workFolder.isEmpty())
        QCOMPARE(preview()->converter()->workFolder(), m_workFolder);
    m_window.close();
    // Nothing converted outlives the window.
    if (!m_workFolder.isEmpty())
        QVERIFY2(!QFileInfo::exists(m_workFolder), qPrintable(m_workFolder));
    DesktopShell::setOpener({});
    QDir(m_folder).removeRecursively();
}

void TestDocumentPreview::openWindow()
{
    CHECKED(m_window.open({.interceptor = &m_guard, .startPageDone = true}));
    // The converter is reached through Form1, so it can be connected only once the window is open,
    // and again for each new window. The connection ends with the converter.
    connect(preview()->converter(), &DocumentConverter::converted, this,
        [this](DocumentConverter::Ticket, const QString &pdf) { m_lastPdf = pdf; });
}

void TestDocumentPreview::loadPage(const QString &pathAndQuery)
{
    const QUrl url = m_site.url(pathAndQuery);
    QSignalSpy loads(view(), &QWebEngineView::loadFinished);
    browser()->Navigate(url.toString());
    // Waits for a load that succeeded and left the view at this address. A loadFinished from the
    // page being left does not satisfy it.
    QTRY_VERIFY_WITH_TIMEOUT(!loads.isEmpty() && loads.last().at(0).toBool() && view()->url() == url, 120000);
    QTRY_VERIFY_WITH_TIMEOUT(view()->focusProxy(), 120000);
    // A callback of requestAnimationFrame runs before its frame is painted, so the inner one shows
    // that a first frame has gone through. The flag lives in the page's window object, and a new
    // page starts without it.
    view()->page()->runJavaScript(QStringLiteral(
        "requestAnimationFrame(() => requestAnimationFrame(() => { window.quilloraPainted = true; }));"));
    // The answers arrive later, so each round reads what is known and asks again. The flag is
    // shared with the callbacks because one may still be on its way when this function returns.
    const auto painted = std::make_shared<bool>(false);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            view()->page()->runJavaScript(QStringLiteral("window.quilloraPainted === true"),
                [painted](const QVariant &result) { *painted = *painted || result.toBool(); });
            return *painted;
        }(),
        120000);
}

// A page that goes on asking after the user left it is replaced by a page of
// its own.
void TestDocumentPreview::leaveAPageThatKeepsAsking()
{
    // Becomes null when the page object is destroyed, which is how the wait below sees that the
    // page was replaced.
    const QPointer<QWebEnginePage> asking = view()->page();
    const QUrl landing = m_site.url(QStringLiteral("/landing"));
    // The engine waits inside the page for each answer, so the user's search
    // comes from within that wait.
    bool searched = false;
    TestAnswers::onPageQuestion([&](QWidget *) {
        // The page asks again and again; only the first question starts the search.
        if (std::exchange(searched, true))
            return;
        // The zero timer makes the navigation run from the event loop within the engine's wait and
        // not from inside this handler. With Form1 as context it is dropped if the window goes
        // first.
        QTimer::singleShot(0, Form1, [this, landing] { browser()->Navigate(landing.toString()); });
    });
    browser()->Navigate(m_site.url(QStringLiteral("/dialog-loop")).toString());
    QTRY_VERIFY_WITH_TIMEOUT(searched && !asking, 60000);
    // The handler refers to `searched`, a local variable, so it is taken away before the function
    // ends.
    TestAnswers::onPageQuestion({});
    // `asking` is null by now, so this says that the view has a page again.
    QVERIFY(view()->page() != asking);
    QTRY_COMPARE_WITH_TIMEOUT(view()->url(), landing, 60000);
}

// The user clicks a link to the document; it is saved in Downloads as it
// was sent.
void TestDocumentPreview::clickDocument(const QString &name, const QString &query)
{
    CHECKED(loadPage(QStringLiteral("/link/") + name + query));
    const int before = browser()->downloads()->downloads().size();
    clickOn(view()->focusProxy());
    const QString saved = QDir(m_folder).filePath(name);
    QTRY_VERIFY_WITH_TIMEOUT(browser()->downloads()->downloads().size() > before
            && browser()->downloads()->downloads().last()->state() == Download::State::Completed,
        120000);
    QCOMPARE(browser()->downloads()->downloads().last()->filePath(), saved);
    QCOMPARE(contents(saved), contents(fixture(name)));
}

// The preview of `name` is on the screen in the engine's PDF viewer, under
// its bar, and reads `phrase`.
void TestDocumentPreview::usePreview(const QString &name, const QString &phrase)
{
    QTRY_VERIFY_WITH_TIMEOUT(PreviewScheme::isPreview(view()->url()), 120000);
    m_workFolder = preview()->converter()->workFolder();
    QTRY_VERIFY_WITH_TIMEOUT(!m_lastPdf.isEmpty(), 120000);
    QVERIFY2(pdfText(m_lastPdf).contains(phrase), qPrintable(pdfText(m_lastPdf)));
    // Named as the original, wherever the viewer shows it.
    QTRY_COMPARE_WITH_TIMEOUT(view()->title(), name, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(visible("previewBar"), 60000);
    // Once the viewer's page has come: the bar may still name the one before.
    QTRY_COMPARE_WITH_TIMEOUT(named<QLabel>("previewBarText")->text(), QStringLiteral("Preview of ") + name, 60000);
    // Named for a screen reader as it reads: what it says, what its buttons do.
    QCOMPARE(named<QWidget>("previewBar")->accessibleName(), QStringLiteral("Preview of ") + name);
    QCOMPARE(named<QToolButton>("previewOpenButton")->accessibleName(), QStringLiteral("Open ") + name);
    QCOMPARE(named<QToolButton>("previewShowInFolderButton")->accessibleName(), QStringLiteral("Show %1 in its folder").arg(name));
    QVERIFY(!visible("previewProgress"));
    // The keyboard stays with the page, now the document.
    QTRY_VERIFY2(QApplication::focusWidget() == view() || view()->isAncestorOf(QApplication::focusWidget()),
        QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName()) : "no focus");
    // Shown by the viewer, whose text is the document's.
    QTRY_VERIFY_WITH_TIMEOUT(browser()->browser()->documentViewer()->isShown(), 120000);
    QTRY_VERIFY_WITH_TIMEOUT(shownDocumentText(view()).simplified().contains(phrase.simplified()), 60000);
    // And its first page is on the screen, a white sheet.
    const QPoint page = view()->mapToGlobal(QPoint(view()->width() / 2, 40));
    QTRY_VERIFY_WITH_TIMEOUT(
        QGuiApplication::primaryScreen()->grabWindow(0, page.x(), page.y(), 1, 1).toImage().pixelColor(0, 0).lightness() > 240,
        60000);
}

void TestDocumentPreview::clickedDocumentIsSavedAndPreviewed_data()
{
    QTest::addColumn<QString>("name");
    // The phrase is looked for in the output of pdfText(), so it must be written with single
    // spaces.
    QTest::addColumn<QString>("phrase");
    QTest::newRow("Word") << "report.docx" << "Orchard harvest figures for the Word preview.";
    QTest::newRow("Rich Text Format, known by its name") << "recipes.rtf" << "Marmalade recipes in rich text.";
    QTest::newRow("Excel") << "tides.xlsx" << "Tide table";
    QTest::newRow("PowerPoint") << "slide.pptx" << "Lighthouse keepers slide";
}

void TestDocumentPreview::clickedDocumentIsSavedAndPreviewed()
{
    QFETCH(QString, name);
    QFETCH(QString, phrase);
    CHECKED(openWindow());
    CHECKED(clickDocument(name));
    // Progress while it converts: the name, a moving line, the seconds.
    QTRY_VERIFY_WITH_TIMEOUT(visible("previewProgress") || PreviewScheme::isPreview(view()->url()), 60000);
    // A quick conversion may be over before the progress is seen, so its details are checked only
    // when it is on the screen.
    if (visible("previewProgress")) {
        QVERIFY(named<QLabel>("previewProgressText")->text().contains(name));
        // A maximum of 0, equal to the minimum, makes Qt draw a busy line without a percentage.
        QCOMPARE(named<QProgressBar>("previewProgressLine")->maximum(), 0);
        QVERIFY(named<QLabel>("previewSeconds")->text().endsWith(QLatin1String(" s")));
    }
    CHECKED(usePreview(name, phrase));
    screenshot(QStringLiteral("preview-") + QFileInfo(name).suffix());

    const QString saved = QDir(m_folder).filePath(name);
    clickOn(named<QToolButton>("previewOpenButton"));
    clickOn(named<QToolButton>("previewShowInFolderButton"));
    // Open hands over the saved file and Show in Folder its folder, in the order of the clicks and
    // nothing else.
    QCOMPARE(m_opened, (QList<QByteArray>{QUrl::fromLocalFile(saved).toEncoded(), QUrl::fromLocalFile(m_folder).toEncoded()}));
    // When the desktop cannot open it, the bar says so, as a downloads entry does.
    DesktopShell::setOpener([](const QByteArray &) { return false; });
    clickOn(named<QToolButton>("previewOpenButton"));
    QCOMPARE(named<QLabel>("previewBarText")->text(), QStringLiteral("Preview of %1: No application could open it").arg(name));

    // A new search leaves the preview and its bar.
    CHECKED(loadPage(QStringLiteral("/landing")));
    // The bar belongs to the preview's page and has to go with it.
    QVERIFY(!visible("previewBar"));
}

// Ctrl+S on a preview saves nothing more: the original is in Downloads
// already, and the strip points at it. The keys go on working.
void TestDocumentPreview::savingAPreviewPointsAtItsOriginal()
{
    CHECKED(openWindow());
    CHECKED(clickDocument(QStringLiteral("report.docx")));
    CHECKED(usePreview(QStringLiteral("report.docx"), QStringLiteral("Orchard harvest")));
    waitForPageFocus(view());
    QTest::keyClick(Form1->windowHandle(), Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(named<QLabel>("previewBarText")->text(), QStringLiteral("report.docx is already saved in Downloads"));
    auto *open = QApplication::focusWidget();
    QVERIFY(open && open->objectName() == QLatin1String("openButton"));
    QCOMPARE(browser()->downloads()->downloads().size(), 1);
    QCOMPARE(browser()->downloads()->downloads().first()->filePath(), QDir(m_folder).filePath(QStringLiteral("report.docx")));
    QCOMPARE(QDir(m_folder).entryList(QDir::Files), QStringList{QStringLiteral("report.docx")});

    waitForPageFocus(view());
    QTest::keyClick(Form1->windowHandle(), Qt::Key_Left, Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(view()->url(), m_site.url(QStringLiteral("/link/report.docx")), 60000);
}

// The same document clicked again is not saved again: the download points at
// the file saved the first time, and that file is previewed, converted once;
// the strip says where it is. One the user deleted since is saved anew.
void TestDocumentPreview::sameDocumentAgainIsPreviewedFromItsSavedFile()
{
    CHECKED(openWindow());
    CHECKED(clickDocument(QStringLiteral("report.docx")));
    CHECKED(usePreview(QStringLiteral("report.docx"), QStringLiteral("Orchard harvest")));
    const QString firstPdf = m_lastPdf;
    const QString saved = QDir(m_folder).filePath(QStringLiteral("report.docx"));
    for (int again = 1; again <= 2; ++again) {
        m_lastPdf.clear();
        CHECKED(clickDocument(QStringLiteral("report.docx")));
        const Download *download = browser()->downloads()->downloads().last();
        QVERIFY(download->isAlreadySaved());
        QCOMPARE(download->fileName(), QStringLiteral("report.docx"));
        QCOMPARE(QDir(m_folder).entryList(QDir::Files), QStringList{QStringLiteral("report.docx")});
        CHECKED(usePreview(QStringLiteral("report.docx"), QStringLiteral("Orchard harvest")));
        QCOMPARE(m_lastPdf, firstPdf);
        auto *strip = named<DownloadStrip>("downloadStrip");
        QVERIFY(strip && strip->isVisible());
        QCOMPARE(strip->items().first()->download(), download);
        QCOMPARE(strip->items().first()->findChild<QLabel *>(QStringLiteral("status"))->toolTip(),
            QStringLiteral("Already saved as report.docx"));
        clickOn(named<QToolButton>("previewOpenButton"));
        QCOMPARE(m_opened.last(), QUrl::fromLocalFile(saved).toEncoded());
    }

    QVERIFY(QFile::remove(saved));
    CHECKED(clickDocument(QStringLiteral("report.docx")));
    QVERIFY(!browser()->downloads()->downloads().last()->isAlreadySaved());
    CHECKED(usePreview(QStringLiteral("report.docx"), QStringLiteral("Orchard harvest")));
}

void TestDocumentPreview::backAndForwardDoNotConvertAgain()
{
    CHECKED(openWindow());
    CHECKED(clickDocument(QStringLiteral("report.docx")));
    CHECKED(usePreview(QStringLiteral("report.docx"), QStringLiteral("Orchard harvest")));
    const QUrl previewUrl = view()->url();

    // Made after the first conversion, so it counts only what going through the history might
    // start.
    QSignalSpy started(preview()->converter(), &DocumentConverter::started);
    view()->back();
    QTRY_COMPARE_WITH_TIMEOUT(view()->url(), m_site.url(QStringLiteral("/link/report.docx")), 120000);
    QTRY_VERIFY_WITH_TIMEOUT(!visible("previewBar"), 60000);
    view()->forward();
    QTRY_COMPARE_WITH_TIMEOUT(view()->url(), previewUrl, 120000);
    QTRY_VERIFY_WITH_TIMEOUT(visible("previewBar"), 60000);
    QCOMPARE(named<QLabel>("previewBarText")->text(), QStringLiteral("Preview of report.docx"));
    // The title is the document's own name, although the address ends in .pdf.
    QTRY_COMPARE_WITH_TIMEOUT(view()->title(), QStringLiteral("report.docx"), 120000);
    QVERIFY(!preview()->converter()->isBusy());
    QCOMPARE(started.size(), 0);
}

// One step through the history, the way `how` names, ending at `to`, its
// page drawn.
void TestDocumentPreview::goThroughHistory(const QString &how, const QUrl &to)
{
    // Remembered because a change from this widget is the sign that the viewer has started.
    QWidget *before = QApplication::focusWidget();
    QSignalSpy loads(view(), &QWebEngineView::loadFinished);
    // As the window system delivers keys: to the window, then the focus.
    if (how == QLatin1String("Alt+Left"))
        QTest::keyClick(Form1->windowHandle(), Qt::Key_Left, Qt::AltModifier);
    else if (how == QLatin1String("Alt+Right"))
        QTest::keyClick(Form1->windowHandle(), Qt::Key_Right, Qt::AltModifier);
    else if (how == QLatin1String("F5"))
        QTest::keyClick(Form1->windowHandle(), Qt::Key_F5);
    else if (how == QLatin1String("view's Back"))
        view()->triggerPageAction(QWebEnginePage::Back);
    else if (how == QLatin1String("view's Forward"))
        view()->triggerPageAction(QWebEnginePage::Forward);
    else
        view()->page()->runJavaScript(how);
    // The spy was made before the step, so a load that finishes quickly is not missed.
    QTRY_VERIFY_WITH_TIMEOUT(!loads.isEmpty() && view()->url() == to, 120000);
    // The engine's PDF viewer starts after the load, in a widget of its own
    // when it comes from another page: a key pressed before that would go to
    // the one leaving. Reloaded, it may keep its widget.
    const bool reload = how == QLatin1String("F5") || how.contains(QLatin1String("reload"));
    // Only arriving at the preview from another page has to bring a new widget. Going to the link
    // page, or reloading, waits for drawing instead.
    if (PreviewScheme::isPreview(to) && !reload)
        QTRY_VERIFY2_WITH_TIMEOUT(QApplication::focusWidget() != before && QApplication::focusWidget(),
            qPrintable(how + QStringLiteral(": the viewer kept its widget")), 60000);
    else
        waitUntilDrawn(view());
}

// Stricter than the check in usePreview(): focus on the view itself is not enough, it must be on a
// widget inside it. The step is used only in the failure message.
void TestDocumentPreview::waitForKeyboardInPage(const char *step)
{
    // The engine's PDF viewer has the keyboard in a widget inside the view.
    QTRY_VERIFY2_WITH_TIMEOUT(QApplication::focusWidget() && view()->isAncestorOf(QApplication::focusWidget()),
        qPrintable(QStringLiteral("%1: the keyboard is at %2").arg(QLatin1String(step),
            QApplication::focusWidget() ? QString::fromLatin1(QApplication::focusWidget()->metaObject()->className())
                    + QLatin1Char(' ') + QApplication::focusWidget()->objectName()
                                        : QStringLiteral("nothing"))),
        30000);
}

void TestDocumentPreview::keyboardStaysInThePageThroughHistory_data()
{
    QTest::addColumn<QStringList>("steps");
    // Each step leaves the keyboard in the page, so that the next key,
    // pressed there, works.
    // Reloading the preview comes last: whether the viewer starts again
    // after it, nothing tells, so no key can follow it safely.
    QTest::newRow("the area's keys") << QStringList{"Alt+Left", "Alt+Right", "Alt+Left", "F5", "Alt+Right", "F5"};
    // These run through the view's page actions, without a key.
    QTest::newRow("the view's actions") << QStringList{"view's Back", "view's Forward"};
    // Texts that are not known keys or actions are run as script in the page by
    // goThroughHistory().
    QTest::newRow("the page's own") << QStringList{"Alt+Left", "history.forward()", "Alt+Left", "location.reload()"};
}

// Leaving a preview, coming back to it or reloading either, the keyboard is
// in the page, though the engine replaced the widget that had it.
void TestDocumentPreview::keyboardStaysInThePageThroughHistory()
{
    QFETCH(QStringList, steps);
    CHECKED(openWindow());
    CHECKED(clickDocument(QStringLiteral("report.docx")));
    CHECKED(usePreview(QStringLiteral("report.docx"), QStringLiteral("Orchard harvest")));
    const QUrl previewUrl = view()->url();
    const QUrl linkUrl = m_site.url(QStringLiteral("/link/report.docx"));
    CHECKED(waitForKeyboardInPage("the preview"));

    QUrl at = previewUrl;
    for (const QString &step : std::as_const(steps)) {
        // A step that names no direction keeps the address. The first row goes link, preview,
        // link, link (F5), preview, preview (F5).
        if (step.contains(QLatin1String("Left")) || step.contains(QLatin1String("Back")))
            at = linkUrl;
        else if (step.contains(QLatin1String("Right")) || step.contains(QLatin1String("Forward"))
                 || step.contains(QLatin1String("forward")))
            at = previewUrl;
        CHECKED(goThroughHistory(step, at));
        CHECKED(waitForKeyboardInPage(qPrintable(step)));
    }
}

// Where the user put the keyboard while the page changed, it stays.
void TestDocumentPreview::keyboardPutElsewhereStaysThere()
{
    CHECKED(openWindow());
    CHECKED(clickDocument(QStringLiteral("report.docx")));
    CHECKED(usePreview(QStringLiteral("report.docx"), QStringLiteral("Orchard harvest")));
    CHECKED(waitForKeyboardInPage("the preview"));
    QWidget *keywords = named<QWidget>("Edit1");
    // Kept only to be compared with the later proxy; it is not used as a widget again.
    QWidget *replaced = view()->focusProxy();

    QSignalSpy loads(view(), &QWebEngineView::loadFinished);
    QTest::keyClick(Form1->windowHandle(), Qt::Key_Left, Qt::AltModifier);
    // Clicked right after the key, so the keyboard moves to the box while the page is still
    // changing.
    clickOn(keywords);
    QVERIFY(keywords->hasFocus());
    QTRY_VERIFY_WITH_TIMEOUT(!loads.isEmpty() && view()->url() == m_site.url(QStringLiteral("/link/report.docx")), 120000);
    // The page drawn in a widget of its own, and the engine done with it.
    QTRY_VERIFY_WITH_TIMEOUT(view()->focusProxy() && view()->focusProxy() != replaced, 120000);
    waitUntilDrawn(view());
    // Lets focus changes that are still queued take effect, so that a late one would show in the
    // last check.
    QCoreApplication::processEvents();
    QVERIFY2(keywords->hasFocus(), QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
}

// Not at the program's start, nor for results of PDFs: the converter gets
// ready once results for office documents are shown.
void TestDocumentPreview::resultsForOfficeDocumentsWarmTheConverter()
{
    CHECKED(openWindow());
    DocumentConverter *converter = preview()->converter();
    QSignalSpy helpers(converter, &DocumentConverter::helperStarted);
    QVERIFY(!converter->isWarm());
    // The query decodes to "tide tables filetype:pdf"; the next one asks for xls, an office type.
    CHECKED(loadPage(QStringLiteral("/landing?cx=1&q=tide+tables+filetype%3Apdf")));
    QVERIFY(!converter->isWarm());
    CHECKED(loadPage(QStringLiteral("/landing?cx=1&q=tide+tables+filetype%3Axls")));
    QTRY_VERIFY_WITH_TIMEOUT(converter->isWarm(), 60000);
    QSignalSpy ready(converter, &DocumentConverter::helperReady);
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 120000);
    // The process group identifies the running helper, so an unchanged group later means the same
    // helper did the work.
    const qint64 group = converter->processGroup();

    // The document clicked there is converted by the LibreOffice already
    // started.
    CHECKED(clickDocument(QStringLiteral("tides.xlsx")));
    CHECKED(usePreview(QStringLiteral("tides.xlsx"), QStringLiteral("Tide table")));
    QTRY_COMPARE_WITH_TIMEOUT(view()->title(), QStringLiteral("tides.xlsx"), 120000);
    QCOMPARE(converter->processGroup(), group);
    // The one start is the warming itself; the click started no second helper.
    QCOMPARE(helpers.size(), 1);
}

// LibreOffice killed while it converts: that document says so, and the next
// one is previewed by a fresh helper.
void TestDocumentPreview::converterKilledInADocument()
{
    CHECKED(openWindow());
    DocumentConverter *converter = preview()->converter();
    QSignalSpy started(converter, &DocumentConverter::started);
    QSignalSpy ready(converter, &DocumentConverter::helperReady);
    // Clicked directly, because clickDocument() would wait for the whole download and compare it
    // with a fixture, and this text is made in initTestCase().
    CHECKED(loadPage(QStringLiteral("/link/long.rtf")));
    clickOn(view()->focusProxy());
    QTRY_COMPARE_WITH_TIMEOUT(started.size(), 1, 120000);
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 120000);
    const qint64 group = converter->processGroup();
    const qint64 helper = helperIn(group);
    QVERIFY(helper > 0);
    // Were the conversion already over, the kill would not hit a document in progress.
    QVERIFY(converter->isBusy());
    QCOMPARE(::kill(static_cast<pid_t>(helper), SIGKILL), 0);
    QTRY_VERIFY_WITH_TIMEOUT(visible("previewBar"), 60000);
    // Only the beginning is compared, as the message may go on with more detail.
    QVERIFY2(named<QLabel>("previewBarText")->text().startsWith(
                 QLatin1String("Could not preview long.rtf: the converter stopped unexpectedly")),
        qPrintable(named<QLabel>("previewBarText")->text()));
    QVERIFY(!PreviewScheme::isPreview(view()->url()));

    CHECKED(clickDocument(QStringLiteral("recipes.rtf")));
    CHECKED(usePreview(QStringLiteral("recipes.rtf"), QStringLiteral("Marmalade recipes in rich text.")));
    // A different group shows that the second document was converted by a newly started helper.
    QVERIFY(converter->processGroup() != group);
}

void TestDocumentPreview::unreadableDocumentSaysWhy()
{
    CHECKED(openWindow());
    QSignalSpy failures(preview(), &DocumentPreview::previewFailed);
    CHECKED(clickDocument(QStringLiteral("cut-short.docx")));
    QTRY_COMPARE_WITH_TIMEOUT(failures.size(), 1, 120000);
    // usePreview() is not called on this path, so the work folder is noted here for cleanup().
    m_workFolder = preview()->converter()->workFolder();
    const QString message = QStringLiteral("Could not preview cut-short.docx: LibreOffice cannot read it");
    QCOMPARE(failures[0][0].toString(), message);
    QVERIFY(visible("previewBar"));
    QCOMPARE(named<QLabel>("previewBarText")->text(), message);
    QVERIFY(!visible("previewProgress"));
    // The view stays on the page with the link when there is nothing to show.
    QCOMPARE(view()->url(), m_site.url(QStringLiteral("/link/cut-short.docx")));
    // The bar of a failure still offers Open, and it hands over the saved document.
    clickOn(named<QToolButton>("previewOpenButton"));
    QCOMPARE(m_opened, QList<QByteArray>{QUrl::fromLocalFile(QDir(m_folder).filePath(QStringLiteral("cut-short.docx"))).toEncoded()});
    screenshot(QStringLiteral("preview-failed"));
}

void TestDocumentPreview::passwordProtectedDocument_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message"); // empty: it is previewed
    QTest::newRow("Word, encrypted")
        << "locked.docx" << "Could not preview locked.docx: it is protected with a password";
    QTest::newRow("Excel, encrypted")
        << "locked.xlsx" << "Could not preview locked.xlsx: it is protected with a password";
    QTest::newRow("OpenDocument text, password only to change it") << "read-only.odt" << "";
}

// A document that needs its password to be opened says so; one that needs
// it only to be changed is previewed. The next document is previewed by the
// same LibreOffice.
void TestDocumentPreview::passwordProtectedDocument()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    CHECKED(openWindow());
    DocumentConverter *converter = preview()->converter();
    QSignalSpy failures(preview(), &DocumentPreview::previewFailed);
    QSignalSpy helpers(converter, &DocumentConverter::helperStarted);
    CHECKED(clickDocument(name));
    if (message.isEmpty()) {
        CHECKED(usePreview(name, QStringLiteral("Harbour board minutes behind a password.")));
        QCOMPARE(failures.size(), 0);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(failures.size(), 1, 120000);
        m_workFolder = converter->workFolder();
        QCOMPARE(failures[0][0].toString(), message);
        QVERIFY(visible("previewBar"));
        QCOMPARE(named<QLabel>("previewBarText")->text(), message);
        QVERIFY(!visible("previewProgress"));
        QCOMPARE(view()->url(), m_site.url(QStringLiteral("/link/") + name));
        screenshot(QStringLiteral("preview-protected"));
    }
    QVERIFY(converter->isWarm());
    const qint64 group = converter->processGroup();

    CHECKED(clickDocument(QStringLiteral("recipes.rtf")));
    CHECKED(usePreview(QStringLiteral("recipes.rtf"), QStringLiteral("Marmalade recipes in rich text.")));
    QCOMPARE(converter->processGroup(), group);
    QCOMPARE(helpers.size(), 1);
    QCOMPARE(failures.size(), message.isEmpty() ? 0 : 1);
}

// An empty file would be a blank page: it is said instead, without asking
// LibreOffice.
void TestDocumentPreview::emptyDocumentSaysSo()
{
    CHECKED(openWindow());
    QSignalSpy failures(preview(), &DocumentPreview::previewFailed);
    QSignalSpy conversions(preview()->converter(), &DocumentConverter::converted);
    CHECKED(clickDocument(QStringLiteral("empty.docx")));
    // Ends on either outcome, so a conversion that should not have happened fails the next line at
    // once and not after a timeout.
    QTRY_VERIFY_WITH_TIMEOUT(!failures.isEmpty() || !conversions.isEmpty(), 120000);
    QCOMPARE(conversions.size(), 0);
    QCOMPARE(failures.size(), 1);
    const QString message = QStringLiteral("Could not preview empty.docx: it is empty");
    QCOMPARE(failures[0][0].toString(), message);
    QVERIFY(visible("previewBar"));
    QCOMPARE(named<QLabel>("previewBarText")->text(), message);
    QVERIFY(!preview()->isConverting());
    QVERIFY(!visible("previewProgress"));
    QCOMPARE(view()->url(), m_site.url(QStringLiteral("/link/empty.docx")));
}

// Shown for what it holds, opened by its name: a launcher's name would run
// a program, so Open shows the folder.
void TestDocumentPreview::previewedProgramIsNotOpened()
{
    CHECKED(openWindow());
    CHECKED(loadPage(QStringLiteral("/link/notes.desktop")));
    // clickDocument() would compare with a fixture named notes.desktop, while the body served here
    // is that of report.docx.
    clickOn(view()->focusProxy());
    CHECKED(usePreview(QStringLiteral("notes.desktop"), QStringLiteral("Orchard harvest figures for the Word preview.")));
    clickOn(named<QToolButton>("previewOpenButton"));
    // The folder alone: the file's own address never reaches the opener.
    QCOMPARE(m_opened, QList<QByteArray>{QUrl::fromLocalFile(m_folder).toEncoded()});
    QCOMPARE(named<QLabel>("previewBarText")->text(),
             QStringLiteral("notes.desktop would run as a program: shown in its folder instead"));
}

// A document that comes slowly, and a new search before it is all there: the
// new results stay, and the document is only saved.
void TestDocumentPreview::documentStillComingAfterANewSearchIsOnlySaved()
{
    CHECKED(openWindow());
    CHECKED(loadPage(QStringLiteral("/link-paced")));
    QSignalSpy started(browser()->downloads(), &DownloadManager::downloadStarted);
    clickOn(view()->focusProxy());
    QTRY_COMPARE_WITH_TIMEOUT(started.size(), 1, 120000);
    Download *download = browser()->downloads()->downloads().last();
    // The download counts as the user's own, so it is the new search that keeps it from being
    // previewed.
    QVERIFY(download->isUserStarted());
    CHECKED(loadPage(QStringLiteral("/landing?new-search")));
    QVERIFY2(download->isRunning(), "the document came before the search: nothing is tested");
    QTRY_COMPARE_WITH_TIMEOUT(download->state(), Download::State::Completed, 120000);
    QCOMPARE(contents(download->filePath()), contents(fixture(QStringLiteral("report.docx"))));
    // The model tells the preview in the same turn as it tells this test.
    QVERIFY(!preview()->isConverting());
    QVERIFY(!visible("previewProgress"));
    QCOMPARE(view()->url(), m_site.url(QStringLiteral("/landing?new-search")));
}

void TestDocumentPreview::slowConversionIsCancelled_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("by a new search") << "search";
    QTest::newRow("by Escape") << "escape";
    QTest::newRow("by going to another page") << "page";
    // Its renderer never let the next page in, so that page has one of its own.
    QTest::newRow("by going to another page, on a page that replaced one that kept asking") << "replaced page";
}

void TestDocumentPreview::slowConversionIsCancelled()
{
    QFETCH(QString, how);
    CHECKED(openWindow());
    QTemporaryDir standIn;
    DocumentConverter::Tools tools = DocumentConverter::Tools::fromSystem();
    // A stand-in for the converter's helper: ready at once, never done.
    tools.helper = standIn.filePath(QStringLiteral("helper"));
    {
        QFile helper(tools.helper);
        QVERIFY(helper.open(QIODevice::WriteOnly));
        helper.write("#!/bin/sh\necho ready\nread line\n(sleep " + sleepArgument(303) + " & wait) &\nexec sleep "
            + sleepArgument(304) + "\n");
        helper.close();
        QVERIFY(helper.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    preview()->converter()->setTools(tools);
    QSignalSpy failures(preview(), &DocumentPreview::previewFailed);
    if (how == QLatin1String("replaced page")) {
        CHECKED(leaveAPageThatKeepsAsking());
        how = QStringLiteral("page");
    }

    CHECKED(clickDocument(QStringLiteral("report.docx")));
    QTRY_VERIFY_WITH_TIMEOUT(visible("previewProgress"), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(slowProcesses(), 2, 120000);
    m_workFolder = preview()->converter()->workFolder();
    QCOMPARE(named<QLabel>("previewProgressText")->text(), QStringLiteral("Preparing a preview of report.docx"));
    // The seconds go on counting.
    const auto seconds = [this] { return named<QLabel>("previewSeconds")->text().chopped(2).toInt(); };
    QVERIFY(named<QLabel>("previewSeconds")->text().endsWith(QLatin1String(" s")));
    const int shown = seconds();
    QTRY_VERIFY_WITH_TIMEOUT(seconds() > shown, 60000);
    screenshot(QStringLiteral("preview-converting"));

    if (how == QLatin1String("search")) {
        named<QLineEdit>("Edit1")->setText(QStringLiteral("orchards"));
        clickOn(named<QWidget>("Button1"));
    } else if (how == QLatin1String("page")) {
        // The preview would take the user away from where they went since.
        view()->page()->runJavaScript(QStringLiteral("location.href = '/landing';"));
        QTRY_COMPARE_WITH_TIMEOUT(view()->url(), m_site.url(QStringLiteral("/landing")), 120000);
    } else {
        CHECKED(waitForPageFocus(view()));
        QVERIFY(focusIsInBrowser(browser()));
        // As the window system delivers it: to the window, then the focus.
        QTest::keyClick(Form1->windowHandle(), Qt::Key_Escape);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!visible("previewProgress"), 60000);
    QVERIFY(!preview()->isConverting());
    QTRY_COMPARE_WITH_TIMEOUT(slowProcesses(), 0, 120000);
    // What the converter had left to say it has posted; the loop delivers it.
    QCoreApplication::sendPostedEvents(preview()->converter());
    CHECKED(settle(view()->page()));
    QCOMPARE(failures.size(), 0);
    QVERIFY(!PreviewScheme::isPreview(view()->url()));
    if (how == QLatin1String("escape")) {
        // The user's own cancel says so, with where the document is.
        QVERIFY(visible("previewBar"));
        QCOMPARE(named<QLabel>("previewBarText")->text(),
                 QStringLiteral("Preview of report.docx cancelled: the document is saved in Downloads"));
        QVERIFY(visible("previewShowInFolderButton"));
    } else {
        QVERIFY(!visible("previewBar"));
    }
}

void TestDocumentPreview::documentAPageStartsIsOnlySaved()
{
    CHECKED(openWindow());
    QSignalSpy started(preview()->converter(), &DocumentConverter::started);
    browser()->Navigate(m_site.url(QStringLiteral("/page-starts-download")).toString());
    // The emptiness test comes first because last() needs at least one download.
    QTRY_VERIFY_WITH_TIMEOUT(!browser()->downloads()->downloads().isEmpty()
            && browser()->downloads()->downloads().last()->state() == Download::State::Completed,
        120000);
    CHECKED(settle(view()->page()));
    QCOMPARE(started.size(), 0);
    QVERIFY(!preview()->isConverting());
    QVERIFY(!visible("previewProgress"));
    QVERIFY(!visible("previewBar"));
}

// Showing the first is no step of the user's: the second (a link that asks
// for a download, so that it does not end the first's conversion), still
// coming when the first appears, is previewed in its turn.
void TestDocumentPreview::secondDocumentClickedWhileTheFirstConverts()
{
    CHECKED(openWindow());
    CHECKED(loadPage(QStringLiteral("/two-documents")));
    const QWidget *input = view()->focusProxy();
    clickOn(view()->focusProxy(), QPoint(input->width() / 4, input->height() / 2));
    QTRY_VERIFY_WITH_TIMEOUT(preview()->isConverting(), 120000);
    clickOn(view()->focusProxy(), QPoint(input->width() * 3 / 4, input->height() / 2));
    QTRY_VERIFY_WITH_TIMEOUT(browser()->downloads()->downloads().size() == 2, 60000);
    Download *second = browser()->downloads()->downloads().last();
    QVERIFY(second->isUserStarted());
    CHECKED(usePreview(QStringLiteral("report.docx"), QStringLiteral("Orchard harvest")));
    QVERIFY(second->isRunning());
    m_lastPdf.clear();
    m_site.releaseHeld();
    QTRY_VERIFY_WITH_TIMEOUT(second->state() == Download::State::Completed, 60000);
    CHECKED(usePreview(QStringLiteral("tides.xlsx"), QStringLiteral("Tide table")));
}

// The page starting a download of its own after the user's click changes
// nothing of the user's: their document is previewed, the page's only saved.
void TestDocumentPreview::pagesOwnDownloadLeavesTheUsersPreview()
{
    CHECKED(openWindow());
    CHECKED(loadPage(QStringLiteral("/pages/download-after-click.html")));
    clickOn(view()->focusProxy());
    QTRY_VERIFY_WITH_TIMEOUT(browser()->downloads()->downloads().size() == 2
            && browser()->downloads()->downloads().last()->state() == Download::State::Completed,
        120000);
    const QList<Download *> downloads = browser()->downloads()->downloads();
    QCOMPARE(downloads.first()->fileName(), QStringLiteral("report.docx"));
    QVERIFY(downloads.first()->isUserStarted());
    QCOMPARE(downloads.last()->fileName(), QStringLiteral("tides.xlsx"));
    QVERIFY(!downloads.last()->isUserStarted());
    CHECKED(usePreview(QStringLiteral("report.docx"), QStringLiteral("Orchard harvest")));
}

void TestDocumentPreview::onlyWhatTheUserPressedIsPreviewed_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("act");
    QTest::addColumn<QString>("saved");
    // Whether the download is expected to count as the user's; only then does the test ask for a
    // preview.
    QTest::addColumn<bool>("users");

    QTest::newRow("a link the server redirects") << "/link-redirected" << "click" << "report.docx" << true;
    QTest::newRow("a link that asks for a download") << "/link-download-attribute" << "click" << "report.docx" << true;
    QTest::newRow("Enter on a focused link") << "/link/report.docx" << "enter" << "report.docx" << true;
    QTest::newRow("a server that answers after 7 s") << "/link-slow" << "click" << "report.docx" << true;
    QTest::newRow("a meta refresh on the page the link went to")
        << "/via/meta-refresh-download.html" << "click" << "evil.docx" << false;
    QTest::newRow("a hidden frame on the page the link went to")
        << "/via/hidden-frame-download.html" << "click" << "evil.docx" << false;
    QTest::newRow("a button's script, 1.5 s after the click") << "/pages/cookie-button.html" << "click" << "evil.docx" << false;
    QTest::newRow("Page Down on a page that downloads on every key")
        << "/pages/keydown-downloads.html?file=evil.docx" << "page down" << "evil.docx" << false;
}

// A document is the user's only when it comes of the link they pressed,
// however long its server takes; what a page goes to on its own after a
// press is saved and never previewed.
void TestDocumentPreview::onlyWhatTheUserPressedIsPreviewed()
{
    QFETCH(QString, page);
    QFETCH(QString, act);
    QFETCH(QString, saved);
    QFETCH(bool, users);
    CHECKED(openWindow());
    QSignalSpy started(preview()->converter(), &DocumentConverter::started);
    CHECKED(loadPage(page));
    const qsizetype before = browser()->downloads()->downloads().size();
    if (act == QLatin1String("click")) {
        clickOn(view()->focusProxy());
    } else {
        CHECKED(waitForPageFocus(view()));
        if (act == QLatin1String("enter")) {
            // The script only puts the focus on the link; the Enter that follows is a real key
            // press.
            view()->page()->runJavaScript(QStringLiteral("document.querySelector('a').focus();"));
            const auto focused = std::make_shared<bool>(false);
            QTRY_VERIFY_WITH_TIMEOUT(
                [&] {
                    view()->page()->runJavaScript(QStringLiteral("document.activeElement.localName === 'a'"),
                        [focused](const QVariant &result) { *focused = *focused || result.toBool(); });
                    return *focused;
                }(),
                60000);
        }
        // Sent to the window, as the window system would, so the window's own shortcuts get to see
        // it first.
        QTest::keyClick(Form1->windowHandle(), act == QLatin1String("enter") ? Qt::Key_Return : Qt::Key_PageDown);
    }
    QTRY_VERIFY_WITH_TIMEOUT(browser()->downloads()->downloads().size() > before
            && browser()->downloads()->downloads().last()->state() == Download::State::Completed,
        120000);
    const Download *download = browser()->downloads()->downloads().last();
    QCOMPARE(download->fileName(), saved);
    // Each row ends in the bytes of report.docx, whether the saved name is report.docx or
    // evil.docx.
    QCOMPARE(contents(download->filePath()), contents(fixture(QStringLiteral("report.docx"))));
    QCOMPARE(download->isUserStarted(), users);
    if (users) {
        CHECKED(usePreview(saved, QStringLiteral("Orchard harvest")));
        // What follows holds only for downloads that the page started by itself.
        return;
    }
    // A conversion would have begun as the download finished.
    QVERIFY(!preview()->isConverting());
    QCOMPARE(started.size(), 0);
    QVERIFY(!visible("previewProgress"));
    QVERIFY(!PreviewScheme::isPreview(view()->url()));
}

// "Save link" from the page's menu is the user's own, as a click is.
// "Save link" and "Open link" of the view's menu are the user's own acts on
// that link: the document is saved and previewed.
void TestDocumentPreview::linkFromTheMenuIsTheUsers_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("Save link") << QStringLiteral("save");
    QTest::newRow("Open link") << QStringLiteral("open");
}

void TestDocumentPreview::linkFromTheMenuIsTheUsers()
{
    QFETCH(QString, entry);
    CHECKED(openWindow());
    CHECKED(loadPage(QStringLiteral("/link/report.docx")));
    clickOn(view()->focusProxy(), {40, 40}, Qt::RightButton);
    QMenu *menu = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) && menu->isVisible(), 60000);
    QAction *chosen = nullptr;
    if (entry == QLatin1String("save")) {
        chosen = view()->pageAction(QWebEnginePage::DownloadLinkToDisk);
    } else {
        for (QAction *action : menu->actions()) {
            if (action->text() == QLatin1String("Open link"))
                chosen = action;
        }
    }
    QVERIFY(chosen && menu->actions().contains(chosen));
    clickOn(menu, menu->actionGeometry(chosen).center());
    QTRY_VERIFY_WITH_TIMEOUT(!browser()->downloads()->downloads().isEmpty()
            && browser()->downloads()->downloads().last()->state() == Download::State::Completed,
        120000);
    QVERIFY(browser()->downloads()->downloads().last()->isUserStarted());
    CHECKED(usePreview(QStringLiteral("report.docx"), QStringLiteral("Orchard harvest")));
}

void TestDocumentPreview::pageCannotReachAPreview()
{
    CHECKED(openWindow());
    CHECKED(clickDocument(QStringLiteral("recipes.rtf")));
    CHECKED(usePreview(QStringLiteral("recipes.rtf"), QStringLiteral("Marmalade")));
    // The encoded form can be put into the page's attributes and script as it stands.
    const QByteArray previewUrl = view()->url().toEncoded();

    // A page that knows the address still cannot open, frame or read it.
    m_site.route(QStringLiteral("/knows"),
        {"text/html",
            "<!doctype html><title>Knows</title><body style=\"margin:0\">"
            "<a href=\"" + previewUrl + "\" style=\"position:fixed;left:0;top:0;width:100%;height:100%;display:block\">x</a>"
            "<iframe src=\"" + previewUrl + "\"></iframe><script>"
            "fetch('" + previewUrl + "').then(r => r.text()).then(() => document.title = 'read',"
            " () => document.title = 'refused');</script>"});
    CHECKED(loadPage(QStringLiteral("/knows")));
    // The title starts as "Knows" and turns to "refused" when the fetch is rejected, or to "read"
    // if the preview's contents came through.
    QTRY_COMPARE_WITH_TIMEOUT(view()->title(), QStringLiteral("refused"), 120000);
    clickOn(view()->focusProxy());
    // The page has had the click, and the engine whatever it asked for.
    CHECKED(settle(view()->page()));
    QCOMPARE(view()->url(), m_site.url(QStringLiteral("/knows")));
    // The refused address was not passed on to the desktop either.
    QVERIFY(m_opened.isEmpty());
}

void TestDocumentPreview::previewsOff_data()
{
    // An empty script keeps the system's bubblewrap; `office` false takes LibreOffice away.
    QTest::addColumn<QByteArray>("bubblewrap");
    QTest::addColumn<bool>("office");
    QTest::addColumn<QString>("note");
    QTest::newRow("LibreOffice missing")
        << QByteArray() << false
        << "Word, Excel, PowerPoint and RTF documents can be shown here once LibreOffice is installed: sudo apt "
           "install libreoffice-writer libreoffice-calc libreoffice-impress bubblewrap";
    // The script fails with a message on its error output, and the note is expected to quote that
    // line in parentheses.
    QTest::newRow("bubblewrap cannot run")
        << QByteArray("#!/bin/sh\necho 'bwrap: No permissions to creating new namespace' >&2\nexit 1\n") << true
        << "Previews of documents are off: the converter's sandbox cannot run here (bwrap: No permissions to "
           "creating new namespace).";
}

void TestDocumentPreview::previewsOff()
{
    QFETCH(QByteArray, bubblewrap);
    QFETCH(bool, office);
    QFETCH(QString, note);
    CHECKED(openWindow());
    QTemporaryDir standIn;
    DocumentConverter::Tools tools = DocumentConverter::Tools::fromSystem();
    if (!office)
        tools.office.clear();
    if (!bubblewrap.isEmpty()) {
        tools.bubblewrap = standIn.filePath(QStringLiteral("bwrap"));
        QFile file(tools.bubblewrap);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bubblewrap);
        // Closed before it is run, for the same reason as the helper script above: a file open for
        // writing cannot be executed.
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    preview()->converter()->setTools(tools);
    QSignalSpy started(preview()->converter(), &DocumentConverter::started);

    // The document is still saved and compared with its fixture, although no preview can follow.
    CHECKED(clickDocument(QStringLiteral("report.docx")));
    QTRY_VERIFY_WITH_TIMEOUT(visible("previewNote"), 60000);
    QCOMPARE(named<QLabel>("previewNoteText")->text(), note);
    screenshot(QStringLiteral("preview-off"));
    clickOn(named<QToolButton>("previewNoteDismiss"));
    QVERIFY(!visible("previewNote"));

    // Said once: the next document is only saved, quietly.
    CHECKED(clickDocument(QStringLiteral("tides.xlsx")));
    CHECKED(settle(view()->page()));
    QVERIFY(!visible("previewNote"));
    QVERIFY(!visible("previewProgress"));
    // Counts from before the first click, so it covers both documents.
    QCOMPARE(started.size(), 0);
    QVERIFY(!PreviewScheme::isPreview(view()->url()));
}

QUILLORA_GUI_TEST_MAIN(TestDocumentPreview)
#include "test_document_preview.moc"
