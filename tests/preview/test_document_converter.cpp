/*
 * Drives the document converter and the rules for which files get a preview, against the installed
 * LibreOffice and bubblewrap and against small shell scripts put in their place. One converter
 * serves the plain conversions and gathers its results in two lists; tests that kill, cancel, time
 * out or count helpers build their own, so as not to disturb it. Outcomes arrive as signals, so a
 * test asks for a conversion, lets the event loop run until a count is reached, and then looks at
 * the ticket, the PDF's text, or the processes and folders left behind. Processes are watched from
 * outside the sandbox, through /proc.
 */
#include "preview/DocumentConverter.h"
#include "preview/DocumentKind.h"
#include "tests/support/Processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

#include <cerrno>
#include <limits>

#include <memory>

#include <signal.h>
#include <sys/types.h>

using namespace std::chrono_literals;

namespace {

// The macro has to expand to a string literal, because it is joined to the slash at compile time.
QString fixture(const QString &name)
{
    return QStringLiteral(QUILLORA_DOCUMENT_FIXTURES "/") + name;
}

// Lets pdftotext write to its standard output ("-") and folds each run of white space into one
// space, so that a phrase is found even where the PDF breaks it over two lines. If the program
// does not finish in 30 seconds the text is empty, and a search for a phrase in it fails.
QString pdfText(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (!process.waitForFinished(30000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).simplified();
}

// Makes the parent folders too, and replaces a file already there. It also serves for plain files
// whose execute bit does not matter.
bool writeProgram(const QString &path, const QByteArray &script)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(script);
    // Closed before anyone can run it: Linux refuses to execute a file that is still open for
    // writing.
    file.close();
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// An argument of the stand-in helper's sleeps, numbered with this test's
// process id, so that another run of this test on the machine at the same
// time (another build tree's) never counts here.
QByteArray sleepArgument(int seconds)
{
    // For process 4242, 301 becomes "301.4242", which sleep reads as a fraction of a second more
    // than 301, so the mark costs nothing.
    return QByteArray::number(seconds) + '.' + QByteArray::number(QCoreApplication::applicationPid());
}

// The stand-in helper's processes (slowTools()) still running.
int slowProcesses()
{
    // Arguments in a process's command line end with a NUL. With it in the pattern, "301.42" is
    // not found in the "301.421" of another run.
    return processesWith(sleepArgument(301) + '\0') + processesWith(sleepArgument(302) + '\0');
}

// The processes of a process group, by id.
QList<qint64> groupMembers(qint64 group)
{
    QList<qint64> members;
    // The ids are those of the machine, not those inside a sandbox, so they can be handed to
    // kill() and looked up again in /proc.
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        // Skips entries of /proc that are not processes, and processes that ended after the
        // listing was made.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (name) state ppid pgrp ...: the name may hold spaces.
        const QByteArray line = stat.readAll();
        // From "4242 (soffice.bin) S 4240 4239 ..." this keeps "S 4240 4239 ...", so that field 2
        // is the group, 4239. The last parenthesis is taken because the name may hold one itself.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // Kernel threads are listed with group 0, so without the first condition a converter that
        // has no group would seem to have members.
        if (group > 0 && fields.size() > 2 && fields[2].toLongLong() == group)
            members.append(entry.toLongLong());
    }
    return members;
}

// The helper itself among its sandbox's processes: the one started as it.
qint64 helperProcess(qint64 group)
{
    // The whole first argument has to match, with its closing NUL. A process that merely carries
    // the helper's path among its later arguments is passed over. The result is 0 when there is no
    // such process, which callers test for.
    for (qint64 pid : groupMembers(group)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().startsWith(DocumentConverter::helperInSandbox().toUtf8() + '\0'))
            return pid;
    }
    return 0;
}

// Everything in the sandbox's own temporary folder (its profile with it),
// as the helper sees it, but for the two folders the converter fills.
QStringList sandboxFiles(qint64 helper)
{
    QStringList files;
    // The root link in /proc leads into the file system as that process sees it, so the sandbox's
    // private /tmp can be read from outside while the helper lives.
    const QString root = QStringLiteral("/proc/%1/root/tmp").arg(helper);
    // Hidden and System bring in dot files, sockets, pipes and broken links, which a plain listing
    // would leave out.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // Cuts off the prefix, leaving paths such as "/profile/user/registrymodifications.xcu",
        // which can be compared between two listings.
        const QString path = it.next().mid(root.size());
        if (!path.startsWith(QLatin1String("/in")) && !path.startsWith(QLatin1String("/out")))
            files.append(path);
    }
    // A folder is listed in no fixed order; sorted, two listings with the same entries are equal.
    files.sort();
    return files;
}

// A long text document, some seconds of work for LibreOffice.
QByteArray longRtf(int paragraphs)
{
    // The header opens a group that the last line closes, so the document is complete however many
    // paragraphs are asked for.
    QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\f0\n";
    for (int i = 0; i < paragraphs; ++i)
        rtf += "Paragraph " + QByteArray::number(i) + " of a long document, which takes LibreOffice a while to lay out.\\par\n";
    return rtf + "}\n";
}

// One signal from the converter: the value is the PDF's path in m_converted and the reason in
// m_failed.
struct Result {
    DocumentConverter::Ticket ticket;
    QString value;
};

} // namespace

// Qt Test runs the slots in the order they are declared, and that order matters here:
// workFolderIsRemovedWithTheConverter() destroys m_real, so a test that uses m_real has to stand
// before it. A slot whose name ends in _data supplies the rows for the slot of the same name.
class TestDocumentConverter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void previewExtension_data();
    void previewExtension();
    void asksForPreviewedKind_data();
    void asksForPreviewedKind();

    void sandboxConfinesTheConverter();
    void convertsEachKindOneAtATime();
    void sameContentIsConvertedOnce();
    void unreadableDocumentFails();
    void passwordProtectedDocuments_data();
    void passwordProtectedDocuments();
    void cancelEndsTheWholeGroup();
    void timeLimitEndsTheWholeGroup();
    void cancelledQueuedTicketIsNeverReported();
    void warmHelperServesTheNextDocuments();
    void documentsLeaveNothingForTheNext();
    void crashFailsOnlyThatDocument();
    void idleHelperEnds();
    void unavailableTools_data();
    void unavailableTools();
    void workFolderIsRemovedWithTheConverter();
    void leftoversOfEndedRunsAreRemoved();

private:
    // A stand-in for the helper that is ready at once, then starts a child
    // outliving it on the first document and never finishes.
    DocumentConverter::Tools slowTools(std::chrono::milliseconds limit);

    QTemporaryDir m_scratch;
    // One LibreOffice profile for the whole test: its first start is slow.
    std::unique_ptr<DocumentConverter> m_real;
    // Filled for the whole run by the connections made in initTestCase(). A test clears the lists
    // it counts on before it asks for a conversion, or results of earlier tests would be counted.
    QList<Result> m_converted;
    QList<Result> m_failed;
};

// A check that fails here makes Qt Test skip all the other tests, so a missing tool is reported
// once, by name, and not as a string of timeouts.
void TestDocumentConverter::initTestCase()
{
    QVERIFY(m_scratch.isValid());
    const DocumentConverter::Tools tools = DocumentConverter::Tools::fromSystem();
    QVERIFY2(!tools.office.isEmpty(), "LibreOffice (soffice) must be installed: scripts/setup installs it");
    QVERIFY2(!tools.bubblewrap.isEmpty(), "bubblewrap must be installed: scripts/setup installs it");
    QVERIFY2(!tools.helper.isEmpty(), "the build's lib/quillora/quillora-preview-helper must be built");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(), "poppler-utils is needed");
    m_real = std::make_unique<DocumentConverter>(tools);
    QCOMPARE(m_real->availability(), DocumentConverter::Availability::Ready);
    QVERIFY(m_real->unavailableReason().isEmpty());
    // Connected once, before the first conversion, with this object as context. The lists outlive
    // each test, unlike a QSignalSpy on its stack.
    connect(m_real.get(), &DocumentConverter::converted, this,
        [this](DocumentConverter::Ticket ticket, const QString &pdf) { m_converted.append({ticket, pdf}); });
    connect(m_real.get(), &DocumentConverter::failed, this,
        [this](DocumentConverter::Ticket ticket, const QString &reason) { m_failed.append({ticket, reason}); });
}

// Expected is the extension to convert by, and empty means no preview. The rows fix the order of
// precedence: a document type decides, whatever the name says, and the name is asked when the type
// is generic or missing.
void TestDocumentConverter::previewExtension_data()
{
    QTest::addColumn<QString>("mimeType");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("expected");

    QTest::newRow("Word by type") << "application/msword" << "download" << "doc";
    QTest::newRow("type with parameters, upper case")
        << "Application/VND.openxmlformats-officedocument.wordprocessingml.document; charset=binary" << "x"
        << "docx";
    QTest::newRow("RTF as text/rtf") << "text/rtf" << "" << "rtf";
    QTest::newRow("Excel by type") << "application/vnd.ms-excel" << "" << "xls";
    QTest::newRow("PowerPoint 2007 by type")
        << "application/vnd.openxmlformats-officedocument.presentationml.presentation" << "" << "pptx";
    QTest::newRow("OpenDocument spreadsheet by type") << "application/vnd.oasis.opendocument.spreadsheet" << ""
                                                      << "ods";
    // The two disagree on purpose: the name alone would give "doc".
    QTest::newRow("type beats the name") << "application/vnd.ms-powerpoint" << "slides.doc" << "ppt";
    QTest::newRow("generic type, name decides") << "application/octet-stream" << "Report.DOCX" << "docx";
    QTest::newRow("no type, name decides") << "" << "budget.xlsx" << "xlsx";
    QTest::newRow("presentation by name") << "" << "talk.odp" << "odp";
    QTest::newRow("PDF is shown as it is") << "application/pdf" << "paper.pdf" << "";
    // Neither the type nor the last extension is that of a document; "docx" in the middle of the
    // name must not count.
    QTest::newRow("archive named like a document part") << "application/zip" << "report.docx.zip" << "";
    // The whole name is "docx", with no dot, so it has no extension to go by.
    QTest::newRow("no extension") << "application/octet-stream" << "docx" << "";
}

void TestDocumentConverter::previewExtension()
{
    QFETCH(QString, mimeType);
    QFETCH(QString, fileName);
    QFETCH(QString, expected);
    QCOMPARE(DocumentKind::previewExtension(mimeType, fileName), expected);
}

// Each address is asked two separate questions: whether it wants a kind that is converted for
// preview, and whether it wants PDF. One address can answer yes to both.
void TestDocumentConverter::asksForPreviewedKind_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<bool>("pdf");

    // Ends in "q=", so each row just adds the search words. In the rows %3A is an escaped colon,
    // and "+" or %20 is a space.
    const QString results = QStringLiteral("http://quillora.example/search/quilloraresult.html?cx=1&cof=FORID%3A11&q=");
    QTest::newRow("Word") << results + "tide+tables+filetype%3Adoc" << true << false;
    QTest::newRow("Excel, spaces as %20") << results + "tides%20filetype%3Axls" << true << false;
    QTest::newRow("PowerPoint, upper case") << results + "FILETYPE%3APPT" << true << false;
    QTest::newRow("RTF alone") << results + "filetype%3Artf" << true << false;
    QTest::newRow("docx typed by the user") << results + "filetype%3Adocx+report" << true << false;
    QTest::newRow("PDF") << results + "tides+filetype%3Apdf" << false << true;
    QTest::newRow("PDF, upper case, and Word") << results + "FILETYPE%3APDF+filetype%3Adoc" << true << true;
    QTest::newRow("no type") << results + "tides" << false << false;
    // The operator has to begin a word: "notfiletype:doc" contains "filetype:doc" but asks for
    // nothing.
    QTest::newRow("only part of a word") << results + "notfiletype%3Adoc+notfiletype%3Apdf" << false << false;
    // The kind has to match to its end: "document" begins with "doc" and "pdfs" with "pdf".
    QTest::newRow("a kind that is not previewed") << results + "filetype%3Adocument+filetype%3Apdfs" << false << false;
    // The same words in "title" are not a search, so just the "q" item may count.
    QTest::newRow("in another query item") << "http://quillora.example/page?title=filetype%3Adoc+filetype%3Apdf"
                                           << false << false;
}

void TestDocumentConverter::asksForPreviewedKind()
{
    QFETCH(QString, address);
    QFETCH(bool, expected);
    QFETCH(bool, pdf);
    QCOMPARE(DocumentKind::asksForPreviewedKind(QUrl(address)), expected);
    QCOMPARE(DocumentKind::asksForPdf(QUrl(address)), pdf);
}

// What a hostile document could reach, tried from inside the very sandbox
// the converter gets.
void TestDocumentConverter::sandboxConfinesTheConverter()
{
    const DocumentConverter::Tools tools = DocumentConverter::Tools::fromSystem();
    // The three folders the converter would hand to the sandbox, made by hand, so that the script
    // runs under the same arguments as the helper without a converter.
    const QString root = m_scratch.filePath(QStringLiteral("confined"));
    for (const char *sub : {"in", "out", "profile"})
        QVERIFY(QDir().mkpath(root + u'/' + QLatin1String(sub)));
    QVERIFY(writeProgram(root + QStringLiteral("/in/input"), "x"));
    // A real file in the home folder. It has to exist, or the script would miss it even with the
    // home folder in full view.
    const QString secret = QDir::home().filePath(QStringLiteral(".quillora-sandbox-probe"));
    // Each forbidden thing that succeeds prints a word of its own, and "done" shows that the
    // script got to its end. The network line drops the loopback interface and the two heading
    // lines of /proc/net/dev; whatever line is left is another interface.
    const QString script = QStringLiteral(
        "for p in /usr /etc /tmp/in; do touch $p/written 2>/dev/null && echo wrote-$p; done;"
        "touch /tmp/out/written && echo out-ok;"
        "touch /tmp/profile/written && echo profile-ok;"
        "test -e '%1' && echo home-visible;"
        "test -e '%2' && echo scratch-visible;"
        "grep -v -e lo: -e Inter -e face /proc/net/dev | grep . && echo network;"
        "echo done")
        .arg(secret, m_scratch.path());
    QFile probe(secret);
    QVERIFY(probe.open(QIODevice::WriteOnly));
    probe.close();
    QProcess process;
    // An error from bwrap or the shell then lands in the output too and spoils the exact
    // comparison below, where it can be read.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(tools.bubblewrap,
        DocumentConverter::sandboxArguments(tools.office, root + QStringLiteral("/in"), root + QStringLiteral("/out"),
            root + QStringLiteral("/profile"), {QStringLiteral("/bin/sh"), QStringLiteral("-c"), script}));
    QVERIFY(process.waitForFinished(30000));
    QFile::remove(secret);
    const QString output = QString::fromUtf8(process.readAll()).simplified();
    // Both writable folders must work and nothing else may have been printed; a single extra word
    // such as "home-visible" fails the test.
    QCOMPARE(output, QStringLiteral("out-ok profile-ok done"));
    // The file written to /tmp/out inside has to turn up in the folder outside, since that is how
    // a PDF gets out.
    QVERIFY(QFileInfo::exists(root + QStringLiteral("/out/written")));
}

void TestDocumentConverter::convertsEachKindOneAtATime()
{
    struct Case {
        const char *file;
        const char *extension;
        const char *phrase;
    };
    const Case cases[] = {
        {"report.docx", "docx", "Orchard harvest figures for the Word preview."},
        {"recipes.rtf", "rtf", "Marmalade recipes in rich text."},
        {"tides.xlsx", "xlsx", "Tide table"},
        {"slide.pptx", "pptx", "Lighthouse keepers slide"},
    };
    QList<DocumentConverter::Ticket> started;
    // Runs before the ticket is added, so the size is the number of earlier starts. At the third
    // start it is 2, and two documents must have been reported by then.
    const QMetaObject::Connection order = connect(m_real.get(), &DocumentConverter::started, this, [&](DocumentConverter::Ticket ticket) {
        // The one before must be done before the next one begins.
        QCOMPARE(m_converted.size() + m_failed.size(), started.size());
        started.append(ticket);
    });
    m_converted.clear();
    m_failed.clear();
    QList<DocumentConverter::Ticket> tickets;
    for (const Case &c : cases)
        tickets.append(m_real->convert(fixture(QLatin1String(c.file)), QLatin1String(c.extension)));
    // Asked straight after the calls, before the event loop has run: accepted work counts as busy.
    QVERIFY(m_real->isBusy());
    // Counts failures as well, so that a failed document ends the wait at once and shows in the
    // next check, where waiting for four successes would use up the four minutes.
    QTRY_COMPARE_WITH_TIMEOUT(m_converted.size() + m_failed.size(), 4, 240000);
    // The lambda refers to a list on this function's stack, while m_real lives on and starts more
    // documents in later tests.
    disconnect(order);
    QCOMPARE(m_failed.size(), 0);
    // First asked, first converted; the results are then matched to the cases by position.
    QCOMPARE(started, tickets);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(m_converted[i].ticket, tickets[i]);
        const QString &pdf = m_converted[i].value;
        QVERIFY2(pdf.startsWith(m_real->workFolder() + u'/'), qPrintable(pdf));
        QVERIFY2(pdfText(pdf).contains(QLatin1String(cases[i].phrase)),
            qPrintable(cases[i].file + QStringLiteral(": ") + pdfText(pdf)));
    }
    QVERIFY(!m_real->isBusy());
}

void TestDocumentConverter::sameContentIsConvertedOnce()
{
    m_converted.clear();
    // An earlier test may have converted this content already. That does not matter, as the test
    // needs a first PDF to compare with, not a fresh one.
    const DocumentConverter::Ticket first = m_real->convert(fixture(QStringLiteral("recipes.rtf")), QStringLiteral("rtf"));
    QTRY_COMPARE_WITH_TIMEOUT(m_converted.size(), 1, 120000);
    QCOMPARE(m_converted[0].ticket, first);
    const QString pdf = m_converted[0].value;
    // Kept to show that the second request does not write the file again, which the equal path
    // alone would not prove.
    const QDateTime written = QFileInfo(pdf).lastModified();

    // The same bytes under another name, as a second download would be.
    const QString copy = m_scratch.filePath(QStringLiteral("recipes (1).rtf"));
    QVERIFY(QFile::copy(fixture(QStringLiteral("recipes.rtf")), copy));
    const DocumentConverter::Ticket second = m_real->convert(copy, QStringLiteral("rtf"));
    // Waits just Qt Test's default five seconds, not two minutes, since nothing should have to be
    // converted.
    QTRY_COMPARE(m_converted.size(), 2);
    QCOMPARE(m_converted[1].ticket, second);
    QCOMPARE(m_converted[1].value, pdf);
    QCOMPARE(QFileInfo(pdf).lastModified(), written);
}

void TestDocumentConverter::unreadableDocumentFails()
{
    m_failed.clear();
    m_converted.clear();
    // The ticket is still valid for a document that turns out unreadable: the failure comes later,
    // by signal, and carries it.
    const DocumentConverter::Ticket ticket = m_real->convert(fixture(QStringLiteral("cut-short.docx")), QStringLiteral("docx"));
    QTRY_COMPARE_WITH_TIMEOUT(m_failed.size(), 1, 120000);
    QCOMPARE(m_failed[0].ticket, ticket);
    QCOMPARE(m_failed[0].value, QStringLiteral("LibreOffice cannot read it"));
    QCOMPARE(m_converted.size(), 0);

    // A missing file fails at once, without a conversion.
    const DocumentConverter::Ticket missing = m_real->convert(m_scratch.filePath(QStringLiteral("gone.doc")), QStringLiteral("doc"));
    QTRY_COMPARE(m_failed.size(), 2);
    QCOMPARE(m_failed[1].ticket, missing);
    QCOMPARE(m_failed[1].value, QStringLiteral("the downloaded file cannot be read"));
}

// A row with a reason must fail with exactly that text, and its phrase stays empty because there
// is no PDF to read.
void TestDocumentConverter::passwordProtectedDocuments_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason"); // empty: it is previewed
    QTest::addColumn<QString>("phrase");

    const QString locked = QStringLiteral("it is protected with a password");
    QTest::newRow("Word, encrypted") << "locked.docx" << locked << "";
    QTest::newRow("Excel, encrypted") << "locked.xlsx" << locked << "";
    QTest::newRow("OpenDocument text, encrypted") << "locked.odt" << locked << "";
    // LibreOffice asks for this one's password by its file name, not its URL.
    QTest::newRow("Word 97, encrypted") << "locked.doc" << locked << "";
    QTest::newRow("OpenDocument text, password only to change it")
        << "read-only.odt" << "" << "Harbour board minutes behind a password.";
    QTest::newRow("Excel 97, password only to change it") << "read-only.xls" << "" << "Mooring fees";
}

// A document that cannot be opened without its password says so, without
// anyone asked for it; one whose password is only needed to change it is
// previewed. Either way the same LibreOffice converts the next document.
void TestDocumentConverter::passwordProtectedDocuments()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);
    QFETCH(QString, phrase);

    // Holds when this runs alone, or when the helper of earlier tests has ended. The helper must
    // be up before the conversion, so that its group can be compared afterwards.
    if (!m_real->isWarm()) {
        // Set up before warm() is called, so that the signal cannot be missed.
        QSignalSpy ready(m_real.get(), &DocumentConverter::helperReady);
        m_real->warm();
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 120000);
    }
    const qint64 group = m_real->processGroup();
    QVERIFY(group > 0);
    m_converted.clear();
    m_failed.clear();
    const DocumentConverter::Ticket ticket = m_real->convert(fixture(file), QFileInfo(file).suffix());
    QTRY_COMPARE_WITH_TIMEOUT(m_converted.size() + m_failed.size(), 1, 120000);
    if (reason.isEmpty()) {
        // value(0) gives an empty Result when the list is empty, so the message can be built even
        // though nothing failed.
        QVERIFY2(m_failed.isEmpty(), qPrintable(m_failed.value(0).value));
        QCOMPARE(m_converted[0].ticket, ticket);
        const QString text = pdfText(m_converted[0].value);
        QVERIFY2(text.contains(phrase), qPrintable(text));
    } else {
        QCOMPARE(m_converted.size(), 0);
        QCOMPARE(m_failed[0].ticket, ticket);
        QCOMPARE(m_failed[0].value, reason);
    }
    // The same group as before the document: it was refused or converted without the helper being
    // replaced.
    QCOMPARE(m_real->processGroup(), group);

    // Content no document before had, so that it is converted, not found.
    const QString next = m_scratch.filePath(QStringLiteral("after-%1.rtf").arg(file));
    // Holds the row's file name, so the content differs from row to row and the phrase found below
    // cannot come from another row's document.
    const QString nextPhrase = QStringLiteral("Converted after %1.").arg(file);
    {
        // The block closes the file, and so writes out its buffer, before the converter reads it.
        QFile out(next);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\f0\n" + nextPhrase.toUtf8() + "\\par\n}\n");
    }
    m_converted.clear();
    m_failed.clear();
    m_real->convert(next, QStringLiteral("rtf"));
    QTRY_COMPARE_WITH_TIMEOUT(m_converted.size() + m_failed.size(), 1, 120000);
    QVERIFY2(m_failed.isEmpty(), qPrintable(m_failed.value(0).value));
    const QString text = pdfText(m_converted[0].value);
    QVERIFY2(text.contains(nextPhrase), qPrintable(text));
    QCOMPARE(m_real->processGroup(), group);
}

// Puts a shell script in the helper's place and keeps the other tools, so the real sandbox is
// around it. It says "ready", waits for the line that hands it a document, and becomes two sleeps:
// the 301 second one in a detached child and the 302 second one in place of the script itself.
// slowProcesses() is therefore 2 while a document is "converted".
DocumentConverter::Tools TestDocumentConverter::slowTools(std::chrono::milliseconds limit)
{
    DocumentConverter::Tools tools = DocumentConverter::Tools::fromSystem();
    tools.helper = m_scratch.filePath(QStringLiteral("slow-helper"));
    tools.timeLimit = limit;
    // The child detaches from its parent and keeps running.
    writeProgram(tools.helper,
        "#!/bin/sh\necho ready\nread line\n(sleep " + sleepArgument(301) + " & wait) &\nexec sleep " + sleepArgument(302) + "\n");
    return tools;
}

void TestDocumentConverter::cancelEndsTheWholeGroup()
{
    // An end by the time limit would be reported as failed, which the last check rules out, so
    // only the cancel can explain the processes' end.
    DocumentConverter converter(slowTools(60s));
    QSignalSpy started(&converter, &DocumentConverter::started);
    QSignalSpy converted(&converter, &DocumentConverter::converted);
    QSignalSpy failed(&converter, &DocumentConverter::failed);
    const DocumentConverter::Ticket ticket = converter.convert(fixture(QStringLiteral("recipes.rtf")), QStringLiteral("rtf"));
    QTRY_COMPARE(started.size(), 1);
    // Waits for both sleeps, so that the cancel meets a helper that already has a child. Killing
    // the helper alone would leave the count at 1.
    QTRY_COMPARE_WITH_TIMEOUT(slowProcesses(), 2, 120000);

    converter.cancel(ticket);
    QTRY_COMPARE_WITH_TIMEOUT(slowProcesses(), 0, 120000);
    QTRY_VERIFY(!converter.isBusy());
    // What the converter had left to say it has posted to itself.
    QCoreApplication::sendPostedEvents(&converter);
    QCOMPARE(converted.size(), 0);
    QCOMPARE(failed.size(), 0);
}

void TestDocumentConverter::timeLimitEndsTheWholeGroup()
{
    // The limit shows up in the reason: 2s gives "2 seconds".
    DocumentConverter converter(slowTools(2s));
    QSignalSpy failed(&converter, &DocumentConverter::failed);
    const DocumentConverter::Ticket ticket = converter.convert(fixture(QStringLiteral("recipes.rtf")), QStringLiteral("rtf"));
    QTRY_COMPARE_WITH_TIMEOUT(slowProcesses(), 2, 120000);
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 60000);
    // Each entry of a spy is one signal's arguments: here the ticket, then the reason.
    QCOMPARE(failed[0][0].value<DocumentConverter::Ticket>(), ticket);
    QCOMPARE(failed[0][1].toString(), QStringLiteral("the conversion took longer than 2 seconds"));
    QTRY_COMPARE_WITH_TIMEOUT(slowProcesses(), 0, 120000);
    QTRY_VERIFY(!converter.isWarm());

    // The next document gets a helper of its own.
    converter.convert(fixture(QStringLiteral("report.docx")), QStringLiteral("docx"));
    // The count was down to 0, so these two belong to a new helper.
    QTRY_COMPARE_WITH_TIMEOUT(slowProcesses(), 2, 120000);
    converter.cancelAll();
    QTRY_COMPARE_WITH_TIMEOUT(slowProcesses(), 0, 120000);
}

void TestDocumentConverter::cancelledQueuedTicketIsNeverReported()
{
    DocumentConverter converter(slowTools(60s));
    QSignalSpy started(&converter, &DocumentConverter::started);
    QSignalSpy failed(&converter, &DocumentConverter::failed);
    const auto running = converter.convert(fixture(QStringLiteral("recipes.rtf")), QStringLiteral("rtf"));
    const auto waiting = converter.convert(fixture(QStringLiteral("report.docx")), QStringLiteral("docx"));
    const auto last = converter.convert(fixture(QStringLiteral("tides.xlsx")), QStringLiteral("xlsx"));
    QTRY_COMPARE(started.size(), 1);
    // The waiting ticket goes first. Cancelling the running one first could free the converter to
    // start the waiting one before it was cancelled.
    converter.cancel(waiting);
    converter.cancel(running);
    // Two starts for three tickets: the running one and, after it, the last. The cancelled one in
    // the middle is passed over.
    QTRY_COMPARE(started.size(), 2);
    QCOMPARE(started[1][0].value<DocumentConverter::Ticket>(), last);
    converter.cancelAll();
    QTRY_VERIFY(!converter.isBusy());
    QCOMPARE(failed.size(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(slowProcesses(), 0, 120000);
}

// Made ready before the first document, the helper is the one that converts
// every kind after it, with its LibreOffice already started.
void TestDocumentConverter::warmHelperServesTheNextDocuments()
{
    DocumentConverter converter;
    QSignalSpy ready(&converter, &DocumentConverter::helperReady);
    QSignalSpy helpers(&converter, &DocumentConverter::helperStarted);
    QSignalSpy converted(&converter, &DocumentConverter::converted);
    QSignalSpy failed(&converter, &DocumentConverter::failed);
    QVERIFY(!converter.isWarm());
    converter.warm();
    // True as soon as a helper is on its way; helperReady, awaited next, tells when it can take a
    // document.
    QVERIFY(converter.isWarm());
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 120000);
    const qint64 group = converter.processGroup();
    QVERIFY(group > 0);
    // A second call must find the helper that is there, and the count of starts stays at 1.
    converter.warm();
    QCOMPARE(helpers.size(), 1);

    const struct {
        const char *file;
        const char *phrase;
    } cases[] = {
        {"tides.xlsx", "Tide table"},
        {"slide.pptx", "Lighthouse keepers slide"},
        {"report.docx", "Orchard harvest figures for the Word preview."},
        {"recipes.rtf", "Marmalade recipes in rich text."},
    };
    for (const auto &c : cases) {
        const QString name = QLatin1String(c.file);
        // Only this list is cleared: a single failure ends the test, so failed is empty in each
        // round.
        converted.clear();
        converter.convert(fixture(name), QFileInfo(name).suffix());
        QTRY_COMPARE_WITH_TIMEOUT(converted.size() + failed.size(), 1, 120000);
        QVERIFY2(failed.isEmpty(), qPrintable(name + u' ' + failed.value(0).value(1).toString()));
        const QString pdf = converted[0][1].toString();
        QVERIFY2(pdfText(pdf).contains(QLatin1String(c.phrase)), qPrintable(name + QStringLiteral(": ") + pdfText(pdf)));
        // The viewer names the preview by its title: the document's own name.
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY(info.waitForFinished(30000));
        // Takes what follows "Title:" up to the end of that line, so "Title:  tides.xlsx" gives
        // "tides.xlsx".
        const QString title = QString::fromUtf8(info.readAllStandardOutput()).section(QStringLiteral("Title:"), 1).section(u'\n', 0, 0).trimmed();
        QCOMPARE(title, name);
        QCOMPARE(converter.processGroup(), group);
    }
    QCOMPARE(helpers.size(), 1);
    QCOMPARE(ready.size(), 1);
}

// What LibreOffice writes while it converts one document (copies, pictures,
// profile entries) is gone before the next one is loaded, and the next
// document is never given the one before.
void TestDocumentConverter::documentsLeaveNothingForTheNext()
{
    DocumentConverter converter;
    QSignalSpy ready(&converter, &DocumentConverter::helperReady);
    QSignalSpy converted(&converter, &DocumentConverter::converted);
    converter.warm();
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 120000);
    const qint64 helper = helperProcess(converter.processGroup());
    QVERIFY(helper > 0);
    // Taken once the helper is ready, with the profile of the started LibreOffice already written.
    // This is the state each document has to leave behind.
    const QStringList before = sandboxFiles(helper);
    // Shows that the listing really looks into the sandbox. Two empty lists would also be equal,
    // and the comparisons below would prove nothing.
    QVERIFY2(before.contains(QStringLiteral("/profile/user/registrymodifications.xcu")), qPrintable(before.join(u' ')));

    const QDir work(converter.workFolder());
    for (const char *file : {"slide.pptx", "tides.xlsx", "report.docx"}) {
        const QString name = QLatin1String(file);
        converted.clear();
        converter.convert(fixture(name), QFileInfo(name).suffix());
        QTRY_COMPARE_WITH_TIMEOUT(converted.size(), 1, 120000);
        // Compared without waiting, so the cleaning up has to be over by the time the converter
        // reports the PDF.
        QCOMPARE(sandboxFiles(helper), before);
        QCOMPARE(work.entryList({QStringLiteral("in/*"), QStringLiteral("out/*")}, QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        // The listing inside the sandbox leaves out these two folders, so they are looked at from
        // outside.
        QCOMPARE(QDir(work.filePath(QStringLiteral("in"))).isEmpty(), true);
        QCOMPARE(QDir(work.filePath(QStringLiteral("out"))).isEmpty(), true);
    }
    // A helper replaced on the way would have had a fresh folder, and the equal listings would say
    // nothing about cleaning up.
    QCOMPARE(helperProcess(converter.processGroup()), helper);
}

// LibreOffice killed in the middle of a document: that document fails, and
// the next one is converted by a fresh helper.
void TestDocumentConverter::crashFailsOnlyThatDocument()
{
    const QString longDocument = m_scratch.filePath(QStringLiteral("long.rtf"));
    {
        QFile file(longDocument);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // So many paragraphs that LibreOffice is still at work when the signal below arrives; with
        // a short document the PDF could be ready first.
        file.write(longRtf(60000));
    }
    DocumentConverter converter;
    QSignalSpy ready(&converter, &DocumentConverter::helperReady);
    QSignalSpy ended(&converter, &DocumentConverter::helperEnded);
    QSignalSpy converted(&converter, &DocumentConverter::converted);
    QSignalSpy failed(&converter, &DocumentConverter::failed);
    converter.warm();
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 120000);
    const qint64 group = converter.processGroup();
    const qint64 helper = helperProcess(group);
    QVERIFY(helper > 0);

    QSignalSpy started(&converter, &DocumentConverter::started);
    const auto crashed = converter.convert(longDocument, QStringLiteral("rtf"));
    // Killed once it is working on the document: handed to it, and in its
    // folder.
    QTRY_COMPARE_WITH_TIMEOUT(started.size(), 1, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(QDir(converter.workFolder() + QStringLiteral("/in")).exists(QStringLiteral("document.rtf")), 30000);
    // Just the one process, not its group, and with a signal it cannot catch. The converter has to
    // notice the end by itself and clear away the rest.
    QCOMPARE(::kill(static_cast<pid_t>(helper), SIGKILL), 0);
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 60000);
    QCOMPARE(converted.size(), 0);
    QCOMPARE(failed[0][0].value<DocumentConverter::Ticket>(), crashed);
    // Compares the beginning, as more text may follow it.
    QVERIFY2(failed[0][1].toString().startsWith(QLatin1String("the converter stopped unexpectedly")),
        qPrintable(failed[0][1].toString()));
    // Not waited for: by the time the failure is reported the end of the helper must have been
    // reported too.
    QCOMPARE(ended.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(groupMembers(group).size(), 0, 30000);

    const auto next = converter.convert(fixture(QStringLiteral("recipes.rtf")), QStringLiteral("rtf"));
    QTRY_COMPARE_WITH_TIMEOUT(converted.size(), 1, 120000);
    QCOMPARE(converted[0][0].value<DocumentConverter::Ticket>(), next);
    QVERIFY(pdfText(converted[0][1].toString()).contains(QLatin1String("Marmalade recipes in rich text.")));
    // A different group shows that a new helper did the work, and the unchanged count of failures
    // that the crash cost one document.
    QVERIFY(converter.processGroup() != group);
    QCOMPARE(failed.size(), 1);
}

// Left without work, the helper ends with its whole group; a later document
// starts a new one.
void TestDocumentConverter::idleHelperEnds()
{
    DocumentConverter::Tools tools = DocumentConverter::Tools::fromSystem();
    // Short enough to wait for. The time limit for a conversion is a separate setting and stays as
    // it was.
    tools.idleTime = 1500ms;
    DocumentConverter converter(tools);
    QSignalSpy ready(&converter, &DocumentConverter::helperReady);
    QSignalSpy ended(&converter, &DocumentConverter::helperEnded);
    QSignalSpy converted(&converter, &DocumentConverter::converted);
    // No warm() before it: a document starts the helper by itself when there is none.
    converter.convert(fixture(QStringLiteral("recipes.rtf")), QStringLiteral("rtf"));
    QTRY_COMPARE_WITH_TIMEOUT(converted.size(), 1, 120000);
    // Read right after the result, while the idle time is still running; once the helper has ended
    // there is no group left to ask for.
    const qint64 group = converter.processGroup();
    QVERIFY(group > 0);
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 30000);
    QVERIFY(!converter.isWarm());
    QTRY_COMPARE_WITH_TIMEOUT(groupMembers(group).size(), 0, 30000);
    // The profile goes with the helper.
    QVERIFY(QDir(converter.workFolder() + QStringLiteral("/profile")).isEmpty());

    converter.convert(fixture(QStringLiteral("slide.pptx")), QStringLiteral("pptx"));
    // The list is not cleared, so 2 is the total of both documents.
    QTRY_COMPARE_WITH_TIMEOUT(converted.size(), 2, 120000);
    // Ready once for each helper: the first ended from idleness, the second was started for the
    // new document.
    QCOMPARE(ready.size(), 2);
}

// The first column is "real" to keep the system's bwrap, empty to have none, or else the text of a
// script to run in its place.
void TestDocumentConverter::unavailableTools_data()
{
    QTest::addColumn<QByteArray>("bubblewrap");
    QTest::addColumn<bool>("office");
    QTest::addColumn<bool>("helper");
    QTest::addColumn<DocumentConverter::Availability>("expected");
    QTest::addColumn<QString>("reason");

    // Acts like a bwrap that is installed but may not create namespaces. Its error message has to
    // come back, word for word, inside the reason of the last row.
    const QByteArray refusing = "#!/bin/sh\necho 'bwrap: No permissions to creating new namespace' >&2\nexit 1\n";
    QTest::newRow("no LibreOffice") << QByteArray("real") << false << true << DocumentConverter::Availability::NoOffice
                                    << "LibreOffice is not installed";
    QTest::newRow("no helper") << QByteArray("real") << true << false << DocumentConverter::Availability::NoOffice
                               << "the converter (quillora-preview-helper) is not installed beside the program";
    QTest::newRow("no bubblewrap") << QByteArray() << true << true << DocumentConverter::Availability::NoSandbox
                                   << "bubblewrap (bwrap), the sandbox for the converter, is not installed";
    QTest::newRow("bubblewrap refused by the system")
        << refusing << true << true << DocumentConverter::Availability::NoSandbox
        << "the converter's sandbox cannot run here (bwrap: No permissions to creating new namespace)";
}

void TestDocumentConverter::unavailableTools()
{
    QFETCH(QByteArray, bubblewrap);
    QFETCH(bool, office);
    QFETCH(bool, helper);
    QFETCH(DocumentConverter::Availability, expected);
    QFETCH(QString, reason);

    DocumentConverter::Tools tools = DocumentConverter::Tools::fromSystem();
    if (!office)
        tools.office.clear();
    if (!helper)
        tools.helper.clear();
    if (bubblewrap.isEmpty()) {
        tools.bubblewrap.clear();
    } else if (bubblewrap != "real") {
        tools.bubblewrap = m_scratch.filePath(QStringLiteral("refusing/bwrap"));
        QVERIFY(writeProgram(tools.bubblewrap, bubblewrap));
    }
    DocumentConverter converter(tools);
    QCOMPARE(converter.availability(), expected);
    QCOMPARE(converter.unavailableReason(), reason);

    // Asking anyway is allowed: the ticket is answered by a failure with the same reason, so a
    // caller need not check the availability first.
    QSignalSpy failed(&converter, &DocumentConverter::failed);
    const auto ticket = converter.convert(fixture(QStringLiteral("recipes.rtf")), QStringLiteral("rtf"));
    QTRY_COMPARE(failed.size(), 1);
    QCOMPARE(failed[0][0].value<DocumentConverter::Ticket>(), ticket);
    QCOMPARE(failed[0][1].toString(), reason);
    // A converter that cannot work makes no folder.
    QVERIFY(converter.workFolder().isEmpty());
}

void TestDocumentConverter::workFolderIsRemovedWithTheConverter()
{
    // Outside the block, since the path is needed after the converter is gone.
    QString folder;
    {
        DocumentConverter converter(slowTools(60s));
        QSignalSpy started(&converter, &DocumentConverter::started);
        converter.convert(fixture(QStringLiteral("recipes.rtf")), QStringLiteral("rtf"));
        QTRY_COMPARE(started.size(), 1);
        folder = converter.workFolder();
        // Shows that the folder was in use, with the document handed over, before its removal is
        // tested.
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/in/document.rtf")));
        QTRY_COMPARE_WITH_TIMEOUT(slowProcesses(), 2, 120000);
        // Going while a conversion runs.
    }
    // Checked without waiting: the destructor has to remove the folder before it returns, even
    // with a conversion under way. The processes are given time below.
    QVERIFY(!QFileInfo::exists(folder));
    QTRY_COMPARE_WITH_TIMEOUT(slowProcesses(), 0, 120000);

    const QString realFolder = m_real->workFolder();
    QVERIFY(QFileInfo::exists(realFolder));
    // The end of the shared converter, with the PDFs of all the tests before. Tests after this one
    // need a converter of their own.
    m_real.reset();
    QVERIFY(!QFileInfo::exists(realFolder));
}

// A run killed before it could clean up leaves its folder; the next run's
// first conversion removes it, and nothing of a run still going.
void TestDocumentConverter::leftoversOfEndedRunsAreRemoved()
{
    // A temporary folder of its own, so that the search for leftovers sees just the folders made
    // here and not those of other runs on the machine.
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QByteArray savedTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toLocal8Bit());
    // Runs on each way out, also when a failed check returns early.
    auto restore = qScopeGuard([&] { qputenv("TMPDIR", savedTemp); });

    // A process id of an ended run that no process can take while the test
    // runs: the kernel hands out ids only up to pid_max, so one past it stays
    // free however many processes the suites around this one start.
    QFile pidMax(QStringLiteral("/proc/sys/kernel/pid_max"));
    QVERIFY(pidMax.open(QIODevice::ReadOnly));
    bool read = false;
    // With a pid_max of 4194304 this is 4194305. Text that is not a number would give 0 + 1, the
    // id of a live process, so the flag is checked next.
    const qint64 unused = QString::fromLatin1(pidMax.readAll()).trimmed().toLongLong(&read) + 1;
    QVERIFY(read);
    // A larger number would be changed by the cast below into some other id.
    QVERIFY(unused <= std::numeric_limits<pid_t>::max());
    errno = 0;
    // Signal 0 is not delivered; it just asks whether the process exists. ESRCH is the answer for
    // "no such process", while EPERM would mean that there is one.
    QCOMPARE(::kill(static_cast<pid_t>(unused), 0), -1);
    QCOMPARE(errno, ESRCH);
    QProcess running;
    // A live process other than this one, whose id stands for a run still going.
    running.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    QVERIFY(running.waitForStarted());

    // Three folders that differ in what follows the prefix: the id of no process, the id of a live
    // one, and no id at all. Only the first may go.
    const QString dead = temp.filePath(QStringLiteral("quillora-preview-%1-AbCdEf").arg(unused));
    const QString alive = temp.filePath(QStringLiteral("quillora-preview-%1-GhIjKl").arg(running.processId()));
    const QString other = temp.filePath(QStringLiteral("quillora-preview-notes"));
    // Each gets a file in a subfolder, so the removal has to cope with a folder that is not empty,
    // and a surviving folder must still have its content.
    for (const QString &folder : {dead, alive, other}) {
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/done")));
        QVERIFY(writeProgram(folder + QStringLiteral("/done/kept.pdf"), "%PDF"));
    }

    DocumentConverter converter(slowTools(60s));
    QSignalSpy started(&converter, &DocumentConverter::started);
    converter.convert(fixture(QStringLiteral("recipes.rtf")), QStringLiteral("rtf"));
    QTRY_COMPARE(started.size(), 1);
    // The converter's own folder carries this process's id in the same place, which is what lets a
    // later run tell whether it was left behind.
    QVERIFY(converter.workFolder().startsWith(
        temp.filePath(QStringLiteral("quillora-preview-%1-").arg(QCoreApplication::applicationPid()))));
    // Checked as soon as the first document has started, so the leftovers must be gone by then.
    QVERIFY(!QFileInfo::exists(dead));
    QVERIFY(QFileInfo::exists(alive + QStringLiteral("/done/kept.pdf")));
    QVERIFY(QFileInfo::exists(other + QStringLiteral("/done/kept.pdf")));
    converter.cancelAll();
    // Killed and waited for, since a QProcess destroyed while its program runs prints a warning
    // and blocks until it ends.
    running.kill();
    running.waitForFinished();
}

// Runs the tests under a QCoreApplication: the event loop that signals and timers need, without a
// display.
QTEST_GUILESS_MAIN(TestDocumentConverter)
#include "test_document_converter.moc"
