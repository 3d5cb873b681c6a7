/*
 * Drives the main window's printing end to end: each case loads a page from a loopback site, asks
 * the browser's PagePrinter to print, answers the print dialog from a handler, then reads the
 * written PDF back with the pdfinfo, pdftotext and pdftoppm command-line tools. Helpers build the
 * sample documents and pages so that each sheet can be told apart, by a word of its own or by dark
 * ink. Cases share the site, an output folder and a dialog counter, while the window is opened
 * anew for each. Dialog answers, the flag that lets a file stand for a printer and the shell
 * opener outlive a window, so they are put back after each case. Later cases leave the printed
 * result aside and watch the dialog, the proposed file name and documents that are still being
 * fetched.
 */
#include "tests/support/Answers.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainWindowFixture.h"
#include "tests/support/LoopbackSite.h"

#include "browser/Browser.h"
#include "browser/print/PagePrinter.h"
#include "browser/preview/PdfInPlace.h"
#include "browser/preview/PreviewScheme.h"
#include "browser/area/LoadingLine.h"
#include "browser/area/WebView.h"
#include "classlib/TApplication.h"
#include "desktop/DesktopShell.h"
#include "downloads/DownloadManager.h"
#include "browser/TWebBrowser.h"
#include "mainwindow/Unit1.h"

#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPageRanges>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

#include <memory>

namespace {

// Index i holds the words of page i + 1, so documentPages.at(1) is what page 2 of the generated
// document says.
const QStringList documentPages = {QStringLiteral("Eigenvalue chapter"), QStringLiteral("Determinant chapter"),
                                   QStringLiteral("Orthogonal chapter")};

// Three pages, one word each that only that page carries.
QByteArray threePagePdf()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope ends the painter and then the writer before the buffer is read. The end
        // of the PDF is written when painting ends, so reading buffer.data() any earlier would
        // give a truncated document.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A5));
        QPainter painter(&writer);
        painter.setFont(QFont(QStringLiteral("Liberation Sans"), 20));
        // A QPdfWriter starts on its first page, so newPage() is called from the second entry on.
        // Calling it for i = 0 as well would put a blank page in front and make four.
        for (qsizetype i = 0; i < documentPages.size(); ++i) {
            if (i > 0)
                writer.newPage();
            // Positions are in the writer's own units, by default 1200 to the inch, so (300, 800)
            // is a quarter inch from the left and two thirds of an inch down.
            painter.drawText(QPointF(300, 800), documentPages.at(i));
        }
    }
    return buffer.data();
}

// A file that can't be opened yields a short text naming it instead of empty bytes, so the test
// that uses it fails on content that tells which fixture was absent. The name is joined on as
// plain text, which is why a name such as "../pages/pdf-in-frame.html" can reach a neighbouring
// folder.
QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(QUILLORA_FIXTURES_DIR "/print/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing fixture " + name.toUtf8());
}

// The word only that page of chapters.pdf carries.
const QStringList chapterWords = {QStringLiteral("Aubergine"), QStringLiteral("Bergamot"), QStringLiteral("Cardamom"),
                                  QStringLiteral("Damson"),    QStringLiteral("Elderflower"), QStringLiteral("Fenugreek")};

// A page long enough for two sheets, so that a page's whole length prints.
QByteArray longWebPage()
{
    // The two phrases sit at the very top and the very bottom, with 2500 pixels between them. An
    // A4 sheet is about 1123 CSS pixels high, so finding both phrases in the output shows that
    // more than the visible part was printed.
    return "<!doctype html><html><head><title>Long page</title></head><body>"
           "<h1>Vector spaces overview</h1>"
           "<div style=\"height:2500px\"></div>"
           "<p>Closing remarks on bases</p></body></html>";
}

// Three sheets, one word each that only that sheet carries; only the second
// holds ink dark enough to count (light text stays under the mark).
const QStringList sheetWords = {QStringLiteral("Aubergine"), QStringLiteral("Bergamot"), QStringLiteral("Cardamom")};

QByteArray threeSheetWebPage()
{
    // The grey #bbb has the value 187, above the limit of 128 that inkedSheets() uses, while the
    // black border has 0. The border is thick on purpose: 40 CSS pixels still cover about 8 pixels
    // when a sheet is rendered at 20 dots per inch.
    return "<!doctype html><html><head><title>Three sheets</title><style>"
           ".sheet { break-after: page; color: #bbb; font-size: 20px; }"
           ".ink { border: 40px solid black; width: 60px; height: 60px; }"
           "</style></head><body>"
           "<div class=\"sheet\">Aubergine</div>"
           "<div class=\"sheet\">Bergamot<div class=\"ink\"></div></div>"
           "<div class=\"sheet\">Cardamom</div>"
           "</body></html>";
}

// What could be read of a PDF. A page count of -1 means pdfinfo failed or named no count, so it
// can't be mistaken for a real number of pages.
struct PdfFacts {
    int pages = -1;
    QString text;
};

// Runs pdfinfo for the page count and then pdftotext for the words. If the first fails, the second
// is not tried and the defaults come back; if the second fails, the count stands with an empty
// text.
PdfFacts readPdf(const QString &path)
{
    PdfFacts facts;
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    // waitForFinished() is also false when the program could not be started, so a machine without
    // the tool ends here too and the case fails on its page count.
    if (!info.waitForFinished(30000) || info.exitCode() != 0)
        return facts;
    for (const QByteArray &line : info.readAllStandardOutput().split('\n')) {
        // "Pages:" is six characters long, hence mid(6); the rest is padding and the number. The
        // colon keeps the "Page size:" line from matching.
        if (line.startsWith("Pages:"))
            facts.pages = line.mid(6).trimmed().toInt();
    }
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    if (text.waitForFinished(30000) && text.exitCode() == 0)
        facts.text = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    return facts;
}

// The text of one page, as pdftotext reads it.
QString pageText(const QString &path, int page)
{
    // Giving the same number as first (-f) and last (-l) page limits the output to that page.
    // Pages count from 1, so callers add one to their index. A failure gives an empty text, in
    // which no expected word is found.
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                             QString::number(page), path, QStringLiteral("-")});
    if (!text.waitForFinished(30000) || text.exitCode() != 0)
        return {};
    return QString::fromUtf8(text.readAllStandardOutput()).simplified();
}

// Which sheets are not blank, in order, from pictures of them.
QList<bool> inkedSheets(const QString &path, const QString &folder)
{
    // Renders each page to a small PNG and looks for dark pixels. The folder must hold no
    // sheet*.png from an earlier run, since those would be counted as pages; callers pass a fresh
    // temporary folder.
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-png"), path,
                                              QDir(folder).filePath(QStringLiteral("sheet"))});
    if (!render.waitForFinished(60000) || render.exitCode() != 0)
        return {};
    QList<bool> inked;
    // pdftoppm pads its page numbers to equal width, so sorting by name is sorting by page.
    const QStringList sheets = QDir(folder).entryList({QStringLiteral("sheet*.png")}, QDir::Files, QDir::Name);
    for (const QString &sheet : sheets) {
        const QImage image(QDir(folder).filePath(sheet));
        // Both loops stop at the first dark pixel. A picture that fails to load has no height, so
        // it counts as a blank sheet.
        bool ink = false;
        for (int y = 0; y < image.height() && !ink; ++y) {
            for (int x = 0; x < image.width() && !ink; ++x)
                ink = qGray(image.pixel(x, y)) < 128;
        }
        inked.append(ink);
    }
    return inked;
}

// Pages that are not blank, from pictures of them.
int inkedPages(const QString &path, const QString &folder)
{
    const QList<bool> inked = inkedSheets(path, folder);
    // An empty list means that rendering failed or gave no pictures, which is reported as -1 to
    // keep it apart from 0, a document whose pages are all blank.
    return inked.isEmpty() ? -1 : int(inked.count(true));
}

} // namespace

// The test object. Qt Test calls the private slots in the order they are declared and pairs each
// slot with the one of the same name ending in _data, which supplies its rows.
class TestPrint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs before every case and every data row, with cleanup() after it, so each row gets its own
    // window and a dialog count of zero.
    void init();
    void cleanup();

    void documentToFileIsTheDocumentItself();
    void documentPrintsTheCopyShownNotAFreshOne();
    void convertedDocumentPrintsAsItself();
    void documentPageRangePrintsThosePages_data();
    void documentPageRangePrintsThosePages();
    void documentPageRangeToAPrinterDrawsThosePages();
    void webPageToFileKeepsItsText();
    void webPagePageRangePrintsThosePages_data();
    void webPagePageRangePrintsThosePages();
    void cancelledDialogPrintsNothing();
    void ctrlPOpensTheDialogFromAnywhere_data();
    void ctrlPOpensTheDialogFromAnywhere();
    void contextMenuPrintOpensTheDialog_data();
    void contextMenuPrintOpensTheDialog();
    void realDialogIsWindowModalAndDoesNotBlock();
    void fileNameFor_data();
    void fileNameFor();
    void realDialogProposesTheDownloadsFolder_data();
    void realDialogProposesTheDownloadsFolder();
    void printingToTheProposedFileSavesBesideTheDownloads();
    void unreadableDocumentIsReported();
    void windowGoingWhilePagesAreCutWritesNothing();
    void documentInAFrameLeavesThePageShown();
    void documentStillComingIsDroppedForTheNextPage();
    void documentCutOffIsToldInWords();
    void documentComingShowsTheLoadAndEscapeStopsIt();

private:
    // Both accessors look the window up through Form1 at each call, because the window changes
    // from case to case. They must not be called once a case has deleted Form1.
    TWebBrowser *browser() const { return Form1->wb1; }
    WebView *view() const { return Form1->wb1->view(); }
    void loadPage(const QString &path);
    // Prints what the browser shows with the printer set up by `setUp`, and
    // waits for the job to end.
    bool printShown(const std::function<void(QPrinter &)> &setUp);

    MainWindowFixture m_window;
    LoopbackSite m_site;
    // Handed to each window by address as its request interceptor, so it has to last longer than
    // any of them; being a member gives it that life.
    LoopbackOnly m_guard;
    // Shared by all cases, so each output needs a name of its own: a file left by another case
    // would spoil the checks that nothing was written. Cases with data rows put the row's name
    // into the file name.
    QTemporaryDir m_out;
    // The temporary folder of this test alone, so that the printer's own
    // folders there are this test's.
    QTemporaryDir m_temp;
    // How often a dialog handler was called in the present case. It tells "no dialog was asked
    // for" from "the dialog was asked for and nothing came of it".
    int m_dialogs = 0;
};

void TestPrint::initTestCase()
{
    QVERIFY(m_site.listen());
    QVERIFY(m_out.isValid());
    QVERIFY(m_temp.isValid());
    // Set before the first window is opened, so that everything made under the temporary path
    // afterwards lands in this folder. The comparison below confirms that Qt takes up the change.
    qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
    QCOMPARE(QDir::tempPath(), m_temp.path());
    m_site.route(QStringLiteral("/linear.pdf"), {"application/pdf", threePagePdf()});
    m_site.route(QStringLiteral("/chapters.pdf"), {"application/pdf", fixture(QStringLiteral("chapters.pdf"))});
    m_site.route(QStringLiteral("/framed"), {"text/html", fixture(QStringLiteral("../pages/pdf-in-frame.html"))});
    // Held keeps the document from being completed until releaseHeld() is called, which gives a
    // case time to act while it is still coming.
    m_site.route(QStringLiteral("/slow.pdf"),
                 {"application/pdf", fixture(QStringLiteral("chapters.pdf")), LoopbackSite::Delivery::Held});
    // Broken ends the connection before the document is complete, for the case about a document
    // cut off.
    m_site.route(QStringLiteral("/cut-off.pdf"),
                 {"application/pdf", fixture(QStringLiteral("chapters.pdf")), LoopbackSite::Delivery::Broken});
    m_site.route(QStringLiteral("/long"), {"text/html", longWebPage()});
    m_site.route(QStringLiteral("/sheets"), {"text/html", threeSheetWebPage()});
    m_site.route(QStringLiteral("/untitled"), {"text/html", "<!doctype html><p>No title here</p>"});
    m_site.route(QStringLiteral("/results"),
                 {"text/html", "<!doctype html><title>linear algebra filetype:pdf at TestSearch</title><p>Results</p>"});
    // It is served as a PDF and begins as one, but has no pages or any other structure behind its
    // first line.
    m_site.route(QStringLiteral("/broken.pdf"), {"application/pdf", "%PDF-1.4 this is no document"});
}

void TestPrint::init()
{
    m_dialogs = 0;
    m_window.open({.interceptor = &m_guard});
}

void TestPrint::cleanup()
{
    // Runs after a failed case too, which is why the resets are here and not at the end of the
    // cases. A handler left behind could refer to local variables of a case that has returned, and
    // the printer flag would change how the next case prints.
    TestAnswers::clear();
    PagePrinter::setFileStandsForPrinter(false);
    DesktopShell::setOpener({});
    // This is also reached after the case that deletes the window itself, when Form1 is already
    // null.
    m_window.close();
}

// Goes to a path of the test site and returns once the page is shown and can take keys. It suits
// addresses that load successfully; cases about held or cut-off documents call Navigate() directly
// and wait for what they expect instead.
void TestPrint::loadPage(const QString &path)
{
    const QUrl url = m_site.url(path);
    // The spy is set up before Navigate(), so that a load which ends quickly is not missed.
    QSignalSpy loads(view(), &QWebEngineView::loadFinished);
    browser()->Navigate(url.toString());
    // A PDF is shown from the program's own copy, under its own address.
    const auto arrived = [&] {
        // For a web page the whole address must match, query included. For a PDF the scheme
        // differs and the file name is compared: /linear.pdf on the site is matched by a preview
        // address ending in linear.pdf.
        const QUrl shown = view()->url();
        return shown == url || (PreviewScheme::isPreview(shown) && shown.fileName() == url.fileName());
    };
    // The last load is the one that counts, because showing a PDF can take more than one: the
    // site's address first, then the copy's. Checking the address as well keeps the end of an
    // earlier load from being taken for this one.
    QTRY_VERIFY_WITH_TIMEOUT(!loads.isEmpty() && loads.last().at(0).toBool() && arrived(), 30000);
    // The view's focus proxy is the engine's own widget, which receives keys and clicks. It can
    // appear later than the page, and several cases use it right after this call.
    QTRY_VERIFY_WITH_TIMEOUT(view()->focusProxy(), 30000);
}

// Returns what the printer's finished signal reports, or false if no job ended within a minute. A
// caller that expects failure therefore needs a second sign, such as the message box.
bool TestPrint::printShown(const std::function<void(QPrinter &)> &setUp)
{
    // setUp is captured by copy because the handler stays registered after this function returns,
    // until it is replaced or cleanup() clears it. Returning true stands for the user accepting
    // the dialog.
    TestAnswers::onPrintDialog([this, setUp](QPrinter &printer) {
        ++m_dialogs;
        setUp(printer);
        return true;
    });
    // Watched from before print(), since a job could otherwise end before anyone listens.
    QSignalSpy done(browser()->printer(), &PagePrinter::finished);
    browser()->printer()->print();
    if (!QTest::qWaitFor([&] { return !done.isEmpty(); }, 60000))
        return false;
    return done.first().at(0).toBool();
}

// Printing a whole document to a file must keep all three pages and their text, and must ask the
// user once.
void TestPrint::documentToFileIsTheDocumentItself()
{
    loadPage(QStringLiteral("/linear.pdf"));
    const QString path = m_out.filePath(QStringLiteral("whole.pdf"));
    QVERIFY(printShown([&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
    }));
    QCOMPARE(m_dialogs, 1);
    const PdfFacts facts = readPdf(path);
    QCOMPARE(facts.pages, 3);
    for (const QString &words : documentPages)
        QVERIFY2(facts.text.contains(words), qPrintable(facts.text));
}

// A site that answers every request for the document anew, and forbids
// keeping it: what is printed is the copy on the screen, byte for byte, and
// the site is asked for it once.
void TestPrint::documentPrintsTheCopyShownNotAFreshOne()
{
    const QString document = QStringLiteral("/changing.pdf");
    const auto answer = [](const QByteArray &bytes) {
        return LoopbackSite::Response{"application/pdf", bytes, LoopbackSite::Delivery::Whole, {"Cache-Control: no-store"}};
    };
    const QByteArray shown = fixture(QStringLiteral("answer-shown.pdf"));
    m_site.route(document, answer(shown));
    // The first request finds a count of 1 and leaves the answer as it is; from the second on, the
    // site serves a different document. A printer that fetched the address again would thus be
    // caught twice, by the request count and by the bytes.
    const QMetaObject::Connection changing = connect(&m_site, &LoopbackSite::requested, this, [&](const QString &target) {
        if (target == document && m_site.requestCount(document) >= 2)
            m_site.route(document, answer(fixture(QStringLiteral("answer-refetched.pdf"))));
    });
    loadPage(document);
    // The viewer shows the first answer.
    QTRY_VERIFY_WITH_TIMEOUT(shownDocumentText(view()).contains(QStringLiteral("Marigold")), 30000);

    const QString path = m_out.filePath(QStringLiteral("shown.pdf"));
    // The result is kept and checked after the disconnect, since a failing QVERIFY returns at once
    // and would leave the handler connected with references to local variables.
    const bool printed = printShown([&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
    });
    disconnect(changing);
    QVERIFY(printed);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compares bytes and not text, so a document that was redrawn with the same words would fail
    // too. The message shows the words of the file that was written.
    QVERIFY2(file.readAll() == shown, qPrintable(readPdf(path).text));
    QCOMPARE(m_site.requestCount(document), 1);

    // And a page range is cut from that same copy.
    const QString range = m_out.filePath(QStringLiteral("shown-range.pdf"));
    QVERIFY(printShown([&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(range);
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(1, 1);
    }));
    QVERIFY2(readPdf(range).text.contains(QStringLiteral("Marigold")), qPrintable(readPdf(range).text));
    QCOMPARE(m_site.requestCount(document), 1);
}

// A document converted for its preview is shown from the program's own
// scheme, which no web page may read; the viewer's own page may.
void TestPrint::convertedDocumentPrintsAsItself()
{
    const QString converted = m_out.filePath(QStringLiteral("converted.pdf"));
    {
        // The inner scope closes the file, so that all its bytes are on disk before the scheme
        // handler is given its path.
        QFile file(converted);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(threePagePdf());
    }
    // The profile hands its scheme handlers out as const, while publishing a document changes the
    // handler. The cast to PreviewScheme gives null if another kind of handler is registered under
    // that name.
    auto *scheme = qobject_cast<PreviewScheme *>(
        const_cast<QWebEngineUrlSchemeHandler *>(browser()->page()->profile()->urlSchemeHandler(PreviewScheme::name())));
    QVERIFY(scheme);
    // Publishing gives the address under which the local file can be loaded. The name passed is
    // that of the source, lecture.doc, although the bytes are already a PDF.
    const QUrl url = scheme->publish(converted, QStringLiteral("lecture.doc"));
    QSignalSpy loads(view(), &QWebEngineView::loadFinished);
    view()->load(url);
    QTRY_VERIFY_WITH_TIMEOUT(!loads.isEmpty() && view()->url() == url, 30000);
    QVERIFY(loads.last().at(0).toBool());

    const QString path = m_out.filePath(QStringLiteral("converted-out.pdf"));
    QVERIFY(printShown([&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
    }));
    const PdfFacts facts = readPdf(path);
    QCOMPARE(facts.pages, 3);
    QVERIFY2(facts.text.contains(documentPages.at(1)), qPrintable(facts.text));
}

void TestPrint::documentPageRangePrintsThosePages_data()
{
    QTest::addColumn<QList<int>>("ranges"); // first and last page, pair by pair
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("the middle page") << QList<int>{2, 2} << QList<int>{2};
    QTest::newRow("two pages") << QList<int>{2, 3} << QList<int>{2, 3};
    // The document has six pages, so a range of 5 to 9 is cut down to pages 5 and 6 and is not
    // refused.
    QTest::newRow("past the end") << QList<int>{5, 9} << QList<int>{5, 6};
    QTest::newRow("two ranges") << QList<int>{1, 1, 4, 5} << QList<int>{1, 4, 5};
}

// Printed to a file, the chosen pages are those pages of the document
// itself, their text still text, and no other page's.
void TestPrint::documentPageRangePrintsThosePages()
{
    // Each row prints its ranges to a file and then checks every output page against all six
    // chapter words.
    QFETCH(QList<int>, ranges);
    QFETCH(QList<int>, expected);
    loadPage(QStringLiteral("/chapters.pdf"));
    const QString path = m_out.filePath(QStringLiteral("range-%1.pdf").arg(QTest::currentDataTag()));
    QVERIFY(printShown([&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPrintRange(QPrinter::PageRange);
        // The flat list is read two numbers at a time: {1, 1, 4, 5} becomes the ranges 1-1 and
        // 4-5, hence the expected pages 1, 4 and 5.
        QPageRanges chosen;
        for (qsizetype i = 0; i + 1 < ranges.size(); i += 2)
            chosen.addRange(ranges.at(i), ranges.at(i + 1));
        printer.setPageRanges(chosen);
    }));
    const PdfFacts facts = readPdf(path);
    // The count comes first, so that the loop below reads pages that exist and no surplus page
    // goes unnoticed.
    QCOMPARE(facts.pages, int(expected.size()));
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const QString text = pageText(path, int(i) + 1);
        for (qsizetype word = 0; word < chapterWords.size(); ++word) {
            // Page numbers start at 1 and words at 0. In the row with two ranges the second output
            // page is page 4, so "Damson" at index 3 must be there and the other five words must
            // not.
            const bool wanted = word + 1 == expected.at(i);
            QVERIFY2(text.contains(chapterWords.at(word)) == wanted,
                     qPrintable(QStringLiteral("page %1: %2").arg(i + 1).arg(text)));
        }
    }
    // The tool's files went with the job.
    QCOMPARE(QDir::temp().entryList({QStringLiteral("quillora-print-*")}, QDir::AllEntries | QDir::Hidden), QStringList());
    // Cut from the document, not drawn again: a few kilobytes, as the
    // whole document is.
    QVERIFY2(QFileInfo(path).size() < 2 * fixture(QStringLiteral("chapters.pdf")).size(),
             qPrintable(QString::number(QFileInfo(path).size())));
}

// To a printer the pages go as pictures of the document; a printer that
// writes a file is the one that can be read back here.
void TestPrint::documentPageRangeToAPrinterDrawsThosePages()
{
    loadPage(QStringLiteral("/linear.pdf"));
    // Has to be set before the job starts. With it the printer treats a PDF output as it would a
    // real device, and cleanup() turns it off again.
    PagePrinter::setFileStandsForPrinter(true);
    const QString path = m_out.filePath(QStringLiteral("drawn-range.pdf"));
    QVERIFY(printShown([&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(2, 3);
    }));
    QCOMPARE(readPdf(path).pages, 2);
    QTemporaryDir sheets;
    // The pages are judged by ink, since pictures carry no text for pdftotext to find. Blank
    // sheets would have the right count but fail here.
    QCOMPARE(inkedPages(path, sheets.path()), 2);
}

// A web page printed to a file must stay searchable text from its first line to its last.
void TestPrint::webPageToFileKeepsItsText()
{
    loadPage(QStringLiteral("/long"));
    const QString path = m_out.filePath(QStringLiteral("web.pdf"));
    QVERIFY(printShown([&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPageSize(QPageSize(QPageSize::A4));
    }));
    const PdfFacts facts = readPdf(path);
    // At least two and not an exact number, because margins and font sizes decide where the page
    // breaks fall.
    QVERIFY2(facts.pages >= 2, qPrintable(QString::number(facts.pages)));
    QVERIFY2(facts.text.contains(QStringLiteral("Vector spaces overview")), qPrintable(facts.text));
    QVERIFY2(facts.text.contains(QStringLiteral("Closing remarks on bases")), qPrintable(facts.text));
}

void TestPrint::webPagePageRangePrintsThosePages_data()
{
    QTest::addColumn<bool>("toPrinter");
    QTest::addColumn<bool>("lastFirst");
    QTest::addColumn<QList<int>>("ranges"); // first and last sheet, pair by pair
    QTest::addColumn<QList<int>>("expected"); // none: nothing to print, and the user is told
    QTest::newRow("to a file: the middle sheet") << false << false << QList<int>{2, 2} << QList<int>{2};
    QTest::newRow("to a file: two ranges") << false << false << QList<int>{1, 1, 3, 3} << QList<int>{1, 3};
    QTest::newRow("to a file: past the end") << false << false << QList<int>{3, 9} << QList<int>{3};
    // An empty expected list sends the row down the failure branch: no file, and a message to the
    // user.
    QTest::newRow("to a file: no such sheet") << false << false << QList<int>{7, 9} << QList<int>{};
    QTest::newRow("to a printer: the middle sheet") << true << false << QList<int>{2, 2} << QList<int>{2};
    QTest::newRow("to a printer: the last two") << true << false << QList<int>{2, 3} << QList<int>{2, 3};
    // The same range as the row above with the page order turned round, so 2 to 3 must come out as
    // 3, 2.
    QTest::newRow("to a printer: the last two, last first") << true << true << QList<int>{2, 3} << QList<int>{3, 2};
    QTest::newRow("to a printer: two ranges") << true << false << QList<int>{1, 1, 3, 3} << QList<int>{1, 3};
    QTest::newRow("to a printer: no such sheet") << true << false << QList<int>{7, 9} << QList<int>{};
}

// A web page's sheets are chosen as a document's pages are: to a file they
// keep their text, to a printer they go as pictures; either way only those.
void TestPrint::webPagePageRangePrintsThosePages()
{
    QFETCH(bool, toPrinter);
    QFETCH(bool, lastFirst);
    QFETCH(QList<int>, ranges);
    QFETCH(QList<int>, expected);
    loadPage(QStringLiteral("/sheets"));
    PagePrinter::setFileStandsForPrinter(toPrinter);
    const QString path = m_out.filePath(QStringLiteral("sheets-%1.pdf").arg(QTest::currentDataTag()));
    // Kept in a variable because false is the right answer for the rows whose range holds no
    // sheet.
    const bool printed = printShown([&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPageSize(QPageSize(QPageSize::A5));
        printer.setPageOrder(lastFirst ? QPrinter::LastPageFirst : QPrinter::FirstPageFirst);
        printer.setPrintRange(QPrinter::PageRange);
        QPageRanges chosen;
        for (qsizetype i = 0; i + 1 < ranges.size(); i += 2)
            chosen.addRange(ranges.at(i), ranges.at(i + 1));
        printer.setPageRanges(chosen);
    });
    if (expected.isEmpty()) {
        QVERIFY(!printed);
        // printShown() also returns false when time runs out, so the message box is what shows
        // that the failure was noticed and told. It is looked up by object name and set inside the
        // condition, as it may appear a little after the job ends.
        QMessageBox *box = nullptr;
        QTRY_VERIFY((box = Form1->findChild<QMessageBox *>(QStringLiteral("printFailure"))) && box->isVisible());
        QCOMPARE(box->text(), QStringLiteral("The page could not be printed."));
        box->accept();
        QVERIFY(!QFile::exists(path));
        return;
    }
    QVERIFY(printed);
    const PdfFacts facts = readPdf(path);
    QCOMPARE(facts.pages, int(expected.size()));
    if (toPrinter) {
        // Only the second sheet is inked.
        QList<bool> inked;
        // For expected sheets {3, 2} this gives {false, true}, and for {2, 3} it gives {true,
        // false}, which is how the order is checked without any text. For {1, 3} both are false,
        // so a second sheet that slipped in would show.
        for (int sheet : expected)
            inked.append(sheet == 2);
        QTemporaryDir sheets;
        QCOMPARE(inkedSheets(path, sheets.path()), inked);
        return;
    }
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const QString text = pageText(path, int(i) + 1);
        for (qsizetype word = 0; word < sheetWords.size(); ++word) {
            QVERIFY2(text.contains(sheetWords.at(word)) == (word + 1 == expected.at(i)),
                     qPrintable(QStringLiteral("sheet %1: %2").arg(i + 1).arg(text)));
        }
    }
}

// Cancelling must leave no file, no finished signal and no busy printer, or the next request would
// be turned away.
void TestPrint::cancelledDialogPrintsNothing()
{
    loadPage(QStringLiteral("/linear.pdf"));
    const QString path = m_out.filePath(QStringLiteral("cancelled.pdf"));
    TestAnswers::onPrintDialog([&](QPrinter &printer) {
        ++m_dialogs;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        // False stands for the user cancelling. The output file is set all the same, so that a job
        // wrongly started would leave something to find.
        return false;
    });
    QSignalSpy done(browser()->printer(), &PagePrinter::finished);
    browser()->printer()->print();
    QTRY_COMPARE(m_dialogs, 1);
    QVERIFY(!browser()->printer()->isBusy());
    // Checks that something did not happen prove little if made at once, so the page is given time
    // to settle first.
    CHECKED(settle(view()->page()));
    QVERIFY(done.isEmpty());
    QVERIFY(!QFile::exists(path));
    // And the next request opens the dialog again.
    browser()->printer()->print();
    QTRY_COMPARE(m_dialogs, 2);
}

void TestPrint::ctrlPOpensTheDialogFromAnywhere_data()
{
    // An empty value means the page itself; the others are object names of widgets in the main
    // window.
    QTest::addColumn<QString>("focus");
    QTest::newRow("the page") << QString();
    QTest::newRow("the keyword box") << QStringLiteral("Edit1");
    QTest::newRow("a button") << QStringLiteral("Button2");
}

void TestPrint::ctrlPOpensTheDialogFromAnywhere()
{
    QFETCH(QString, focus);
    loadPage(QStringLiteral("/long"));
    TestAnswers::onPrintDialog([this](QPrinter &) {
        ++m_dialogs;
        return false;
    });
    // Keys meant for the page go to the engine's widget behind the view, not to the view. The
    // shortcut is tried there and on ordinary widgets, since each handles keys in its own way.
    QWidget *target = focus.isEmpty() ? view()->focusProxy() : Form1->findChild<QWidget *>(focus);
    target->setFocus(Qt::OtherFocusReason);
    // The key is sent once the focus has really arrived, because the case is about where the focus
    // is when Ctrl+P is pressed.
    QTRY_VERIFY(target->hasFocus());
    QTest::keyClick(target, Qt::Key_P, Qt::ControlModifier);
    QTRY_COMPARE(m_dialogs, 1);
}

void TestPrint::contextMenuPrintOpensTheDialog_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("a web page") << QStringLiteral("/long");
    // Shown from the program's copy, it is still the site's document.
    QTest::newRow("a PDF document") << QStringLiteral("/linear.pdf");
}

// Uses the context menu twice: first to open the page outside, which shows which address the
// program holds for it, then to print.
void TestPrint::contextMenuPrintOpensTheDialog()
{
    QFETCH(QString, path);
    loadPage(path);
    // A click before the page is drawn finds nothing to open a menu on.
    CHECKED(waitUntilDrawn(view()));
    TestAnswers::onPrintDialog([this](QPrinter &) {
        ++m_dialogs;
        return false;
    });
    QList<QByteArray> opened;
    // Records the address in place of opening a browser, and answers true as if opening had
    // worked.
    DesktopShell::setOpener([&](const QByteArray &address) {
        opened.append(address);
        return true;
    });
    const auto openMenu = [this] {
        clickOn(view(), QPoint(view()->width() / 2, view()->height() / 2), Qt::RightButton);
        // Set from within the wait, so the pointer is null unless a popup menu really came up.
        // Both returns must have the same type for the lambda to compile, hence the cast of
        // nullptr.
        QMenu *menu = nullptr;
        // The menu comes once the engine has asked the page.
        if (!QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); }, 30000))
            return static_cast<QMenu *>(nullptr);
        return menu;
    };
    // Finds an entry by its exact text, so rewording the menu means changing this case too. The
    // return type is spelled out because the two returns would otherwise be deduced differently.
    const auto action = [](QMenu *menu, const QString &text) -> QAction * {
        for (QAction *candidate : menu->actions()) {
            if (candidate->text() == text)
                return candidate;
        }
        return nullptr;
    };
    QMenu *menu = openMenu();
    QVERIFY(menu);
    QAction *outside = action(menu, QStringLiteral("Open page in your web browser"));
    QVERIFY(outside);
    outside->trigger();
    menu->close();
    // Taken off as soon as it has served, as the handler refers to the local list.
    DesktopShell::setOpener({});
    // For the PDF row this is the point: the address handed out is the one on the site, not the
    // preview address shown in the view.
    QCOMPARE(opened, QList<QByteArray>{m_site.url(path).toEncoded()});

    menu = openMenu();
    QVERIFY(menu);
    QAction *print = action(menu, QStringLiteral("Print..."));
    QVERIFY(print);
    print->trigger();
    menu->close();
    QTRY_COMPARE(m_dialogs, 1);
}

// No dialog handler is registered here, so the real QPrintDialog opens. That the lines after
// print() run while it is open is itself the proof that the call does not block.
void TestPrint::realDialogIsWindowModalAndDoesNotBlock()
{
    loadPage(QStringLiteral("/linear.pdf"));
    QSignalSpy done(browser()->printer(), &PagePrinter::finished);
    browser()->printer()->print();
    QPrintDialog *dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = Form1->findChild<QPrintDialog *>()) && dialog->isVisible(), 30000);
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QVERIFY(dialog->testOption(QAbstractPrintDialog::PrintToFile));
    // linear.pdf has three pages, so the dialog's upper limit must already be known when it opens.
    QCOMPARE(dialog->maxPage(), 3);
    // A second request while the dialog is open opens no second one.
    browser()->printer()->print();
    CHECKED(settle(view()->page()));
    QCOMPARE(Form1->findChildren<QPrintDialog *>().size(), 1);
    dialog->reject();
    // The dialog may be deleted a little after it is rejected, so its going is waited for.
    QTRY_VERIFY(!Form1->findChild<QPrintDialog *>());
    QVERIFY(done.isEmpty());
    QVERIFY(!browser()->printer()->isBusy());
}

void TestPrint::fileNameFor_data()
{
    // A document's own name takes precedence, then the page title, then the site's host, and last
    // the plain word "page". The rows try each step and the cleaning of characters in between.
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("documentName");
    QTest::addColumn<QString>("expected");
    const QString results = QStringLiteral("https://html.duckduckgo.com/html/?q=linear+algebra+filetype%3Apdf");
    QTest::newRow("a results page: its title without the file type")
        << "linear algebra filetype:pdf at DuckDuckGo" << results << QString() << "linear algebra at DuckDuckGo.pdf";
    QTest::newRow("operators in any case, a site, one excluded")
        << "notes FILETYPE:DOC site:example.org -site:spam.example at Search" << results << QString()
        << "notes at Search.pdf";
    // The search operator is removed as a whole word, so "website:ideas" is not cut at "site:";
    // its colon becomes an underscore, as a colon can't stand in a Windows file name.
    QTest::newRow("a word that only ends like one is kept") << "website:ideas filetype:rtf" << results << QString()
                                                            << "website_ideas.pdf";
    QTest::newRow("only operators: the site's name") << "filetype:pdf site:example.org" << results << QString()
                                                     << "html.duckduckgo.com.pdf";
    QTest::newRow("no title: the site's name") << QString() << "http://www.example.org/page" << QString()
                                               << "www.example.org.pdf";
    QTest::newRow("no title, no site") << QString() << "about:blank" << QString() << "page.pdf";
    // Without its scheme the address is the same as the title, so the title says nothing. The host
    // is used instead, without port, path or query.
    QTest::newRow("titled with its address: the site's name")
        << "127.0.0.1:8080/notes/?q=a" << "http://127.0.0.1:8080/notes/?q=a" << QString() << "127.0.0.1.pdf";
    // The title has a closing slash and the address has none, yet they count as the same.
    QTest::newRow("titled with its whole address") << "https://example.org/" << "https://example.org" << QString()
                                                   << "example.org.pdf";
    // Slashes of both kinds become hyphens and the colon an underscore: "C:\" turns into "C_-".
    QTest::newRow("slashes join words") << "TCP/IP and C:\\ notes" << "http://127.0.0.1/" << QString()
                                        << "TCP-IP and C_- notes.pdf";
    // The ending is replaced and not doubled, and the dot within "3.2" is not taken for the start
    // of an extension.
    QTest::newRow("a title that names a PDF") << "Lecture 3.2 slides.PDF" << "http://127.0.0.1/" << QString()
                                              << "Lecture 3.2 slides.pdf";
    QTest::newRow("a document: its own name") << "Some viewer title" << "quillora-preview://x/" << "chapters.pdf"
                                              << "chapters.pdf";
    QTest::newRow("a converted document: its name as a PDF") << "lecture" << "quillora-preview://x/" << "lecture.doc"
                                                             << "lecture.pdf";
    QTest::newRow("a document named without an extension") << QString() << "quillora-preview://x/" << "report"
                                                           << "report.pdf";
    // Windows reserves CON as a device name whatever the extension, so an underscore is put after
    // it.
    QTest::newRow("a document named as a device") << QString() << "quillora-preview://x/" << "con.pdf" << "con_.pdf";
}

void TestPrint::fileNameFor()
{
    QFETCH(QString, title);
    QFETCH(QString, address);
    QFETCH(QString, documentName);
    QFETCH(QString, expected);
    QCOMPARE(PagePrinter::fileNameFor(title, QUrl(address), documentName), expected);
}

void TestPrint::realDialogProposesTheDownloadsFolder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("taken"); // already in the folder
    QTest::addColumn<QString>("expected");
    QTest::newRow("a results page") << "/results" << QString() << "linear algebra at TestSearch.pdf";
    QTest::newRow("a page without a title: the site's name") << "/untitled?a=b" << QString() << "127.0.0.1.pdf";
    QTest::newRow("a PDF document") << "/linear.pdf" << QString() << "linear.pdf";
    QTest::newRow("a name already taken") << "/linear.pdf" << "linear.pdf" << "linear (1).pdf";
}

// Printing to a file, the dialog proposes the downloads' folder and a name
// for what is shown, one that would replace nothing there.
void TestPrint::realDialogProposesTheDownloadsFolder()
{
    QFETCH(QString, path);
    QFETCH(QString, taken);
    QFETCH(QString, expected);
    QDir downloads(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    // The folder is deleted with everything in it just below, so the case stops here if the
    // downloads location is the home folder itself.
    QVERIFY(downloads.absolutePath() != QDir::home().absolutePath());
    // Not there yet, as on a new account.
    QVERIFY(downloads.removeRecursively() || !downloads.exists());
    // An empty file is enough, as it is the name that must be avoided: linear.pdf then becomes
    // "linear (1).pdf".
    if (!taken.isEmpty()) {
        QVERIFY(downloads.mkpath(QStringLiteral(".")));
        QFile file(downloads.filePath(taken));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    loadPage(path);
    browser()->printer()->print();
    QPrintDialog *dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = Form1->findChild<QPrintDialog *>()) && dialog->isVisible(), 30000);
    // "filename" is the object name of the line edit inside Qt's own print dialog, not of a widget
    // made by this program.
    auto *file = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
    QVERIFY(file);
    QCOMPARE(file->text(), downloads.filePath(expected));
    // The folder is there for the dialog to write in.
    QVERIFY(downloads.exists());
    dialog->reject();
    QTRY_VERIFY(!Form1->findChild<QPrintDialog *>());
    // Proposing a name must not create the file; a cancelled dialog leaves at most the folder.
    QVERIFY(!QFile::exists(downloads.filePath(expected)));
}

// The user chooses to print to a file and keeps the name proposed.
void TestPrint::printingToTheProposedFileSavesBesideTheDownloads()
{
    loadPage(QStringLiteral("/linear.pdf"));
    const QDir downloads(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    // A file of this name left by an earlier run would make the dialog propose "linear (1).pdf",
    // and the old file would then be read in place of the new one.
    QFile::remove(downloads.filePath(QStringLiteral("linear.pdf")));
    // Sets the format alone and leaves the file name as the program filled it in, which is what is
    // being tested.
    QVERIFY(printShown([](QPrinter &printer) { printer.setOutputFormat(QPrinter::PdfFormat); }));
    const PdfFacts facts = readPdf(downloads.filePath(QStringLiteral("linear.pdf")));
    QCOMPARE(facts.pages, 3);
    QVERIFY2(facts.text.contains(documentPages.at(2)), qPrintable(facts.text));
}

void TestPrint::unreadableDocumentIsReported()
{
    loadPage(QStringLiteral("/broken.pdf"));
    const QString path = m_out.filePath(QStringLiteral("broken-out.pdf"));
    // The handler would accept and write a file if it were called. The count of 0 checked further
    // down shows that the document was found unreadable before any dialog was offered.
    TestAnswers::onPrintDialog([&](QPrinter &printer) {
        ++m_dialogs;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        return true;
    });
    QSignalSpy done(browser()->printer(), &PagePrinter::finished);
    browser()->printer()->print();
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 30000);
    QCOMPARE(done.first().at(0).toBool(), false);
    QCOMPARE(m_dialogs, 0);
    QMessageBox *box = nullptr;
    QTRY_VERIFY((box = Form1->findChild<QMessageBox *>(QStringLiteral("printFailure"))) && box->isVisible());
    QCOMPARE(box->text(), QStringLiteral("The document could not be printed."));
    // Titled with the program's title, as its other messages are.
    QVERIFY(!Form1->windowIconText().isEmpty());
    QCOMPARE(box->windowTitle(), Form1->windowIconText());
    box->accept();
    QVERIFY(!QFile::exists(path));
}

// The window closing while the chosen pages are being cut: nothing is
// written, and the cutting tool's folder goes with the job, the shown
// copies with the window.
void TestPrint::windowGoingWhilePagesAreCutWritesNothing()
{
    loadPage(QStringLiteral("/chapters.pdf"));
    const QString path = m_out.filePath(QStringLiteral("going.pdf"));
    TestAnswers::onPrintDialog([&](QPrinter &printer) {
        ++m_dialogs;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(2, 3);
        return true;
    });
    browser()->printer()->print();
    // Compared at once and without waiting: for a document already shown, the handler must have
    // run by the time print() returns. The busy check after it makes sure that the window is
    // deleted while the job is still under way.
    QCOMPARE(m_dialogs, 1);
    QVERIFY(browser()->printer()->isBusy());
    delete Form1;
    // Nulled by hand because deleting does not do it, and cleanup() still has to close the fixture
    // after this.
    Form1 = nullptr;
    QVERIFY(!QFile::exists(path));
    // Nor is any copy of a document shown left behind.
    for (const QString &folder : {QStringLiteral("quillora-print-*"), QStringLiteral("quillora-shown-*")})
        QCOMPARE(QDir::temp().entryList({folder}, QDir::AllEntries | QDir::Hidden), QStringList());
}

// A PDF in a frame of a page is the page's: the page stays, and prints as
// the page. (The engine's viewer being off for web addresses, the frame
// stays empty.)
void TestPrint::documentInAFrameLeavesThePageShown()
{
    loadPage(QStringLiteral("/framed"));
    // The request and then the title show that the frame's document was asked for and its load has
    // ended. Checking the address before that would pass even if the PDF were about to take the
    // page's place.
    QTRY_VERIFY_WITH_TIMEOUT(m_site.requestCount(QStringLiteral("/chapters.pdf")) >= 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(view()->title(), QStringLiteral("Framed document, frame loaded"), 30000);
    QCOMPARE(view()->url(), m_site.url(QStringLiteral("/framed")));
    QVERIFY(!browser()->browser()->pdfInPlace()->isFetching());
    const QString path = m_out.filePath(QStringLiteral("framed.pdf"));
    QVERIFY(printShown([&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
    }));
    // These words belong to the page around the frame, so finding them shows that the page was
    // printed and not the framed document.
    QVERIFY2(readPdf(path).text.contains(QStringLiteral("Reading list")), qPrintable(readPdf(path).text));
}

// A document still coming when the user goes elsewhere is let go: it does
// not take the place of the page the user went to.
void TestPrint::documentStillComingIsDroppedForTheNextPage()
{
    const QUrl slow = m_site.url(QStringLiteral("/slow.pdf"));
    browser()->Navigate(slow.toString());
    // Waits until the fetch is really under way; leaving earlier would not test that it is
    // dropped.
    QTRY_VERIFY_WITH_TIMEOUT(browser()->browser()->pdfInPlace()->isFetching(), 30000);
    loadPage(QStringLiteral("/long"));
    QVERIFY(!browser()->browser()->pdfInPlace()->isFetching());
    // Lets the rest of the document go out after the user has moved on, which is when a fetch that
    // was not dropped would replace the page.
    m_site.releaseHeld();
    // A round trip through the engine after the rest of the document was sent.
    loadPage(QStringLiteral("/long"));
    QCOMPARE(view()->url(), m_site.url(QStringLiteral("/long")));
    QVERIFY(!PreviewScheme::isPreview(view()->url()));
}

// The connection dropping halfway: the view says so, as of a page that
// failed, and shows no half a document.
void TestPrint::documentCutOffIsToldInWords()
{
    // A good page is loaded first, so the view has something to keep while the document fails.
    loadPage(QStringLiteral("/long"));
    const QUrl url = m_site.url(QStringLiteral("/cut-off.pdf"));
    browser()->Navigate(url.toString());
    QWidget *notice = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((notice = browser()->findChild<QWidget *>(QStringLiteral("pageNotice"))) && notice->isVisible(),
                             30000);
    QCOMPARE(notice->findChild<QLabel *>(QStringLiteral("pageNoticeHeading"))->text(),
             QStringLiteral("This document could not be loaded"));
    QCOMPARE(notice->findChild<QLabel *>(QStringLiteral("pageNoticeAddress"))->text(), url.toDisplayString());
    const QString reason = notice->findChild<QLabel *>(QStringLiteral("pageNoticeReason"))->text();
    // The wording must blame the site's connection. The second half of the check guards against
    // the program's own stopping of the load being told to the user as a cancellation.
    QVERIFY2(reason.startsWith(QStringLiteral("The site stopped sending it before its end"))
                 && !reason.contains(QStringLiteral("cancel"), Qt::CaseInsensitive),
             qPrintable(reason));
    QVERIFY(!PreviewScheme::isPreview(view()->url()));
    // Nor is its resumption taken for a download of the page's.
    QVERIFY(browser()->downloads()->downloads().isEmpty());
    QVERIFY(!browser()->browser()->pdfInPlace()->isFetching());
}

void TestPrint::documentComingShowsTheLoadAndEscapeStopsIt()
{
    // The loading line has two separate reasons to show: a load of the engine's, and a fetch made
    // by the program outside it. This case checks that the second keeps the line up after the
    // first is over, and that Escape ends both the fetch and the line.
    loadPage(QStringLiteral("/long"));
    auto *line = browser()->findChild<LoadingLine *>();
    QVERIFY(line);
    browser()->Navigate(m_site.url(QStringLiteral("/slow.pdf")).toString());
    QTRY_VERIFY_WITH_TIMEOUT(browser()->browser()->pdfInPlace()->isFetching(), 30000);
    // Still on the screen once the engine has ended its own load.
    QTRY_VERIFY_WITH_TIMEOUT(!line->isLoading(), 30000);
    QVERIFY(line->showsOutsideLoad());
    QVERIFY(line->isVisible());

    // Escape is sent to the engine's widget, as it would be when the user is reading the page.
    view()->focusProxy()->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(view()->focusProxy()->hasFocus());
    QTest::keyClick(view()->focusProxy(), Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!browser()->browser()->pdfInPlace()->isFetching(), 30000);
    QVERIFY(!line->showsOutsideLoad());
    QVERIFY(!line->isVisible());
    // Stopping the fetch leaves the user on the page that was shown before.
    QCOMPARE(view()->url(), m_site.url(QStringLiteral("/long")));
    // Frees the answer the site is still holding, so that it does not carry over into another
    // case.
    m_site.releaseHeld();
}

// The moc file is included below because the class with Q_OBJECT is declared in this source file
// and not in a header; without it the signal and slot tables would be undefined at link time.
QUILLORA_GUI_TEST_MAIN(TestPrint)
#include "test_print.moc"
