/*
 * Checks how downloads are named, saved, listed and drawn, by having an engine page fetch bodies
 * from a site on the loopback address into a temporary folder. init() builds a new folder,
 * profile, page and model before each case or data row, and cleanup() takes page, model and
 * profile down again; the site and its routes last for the whole run. A case starts a transfer
 * with startDownload(), which returns as soon as the model lists it, and waits for the end
 * separately. Most cases then put a DownloadStrip on the model, press its buttons and compare
 * labels, model and folder. The model lists the oldest download first, the strip the newest.
 */
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/LoopbackSite.h"

#include "desktop/DesktopShell.h"
#include "downloads/Download.h"
#include "downloads/DownloadManager.h"
#include "downloads/view/DownloadItemWidget.h"
#include "downloads/view/DownloadStrip.h"

#include <QAccessible>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <memory>
#include <utility>

namespace {

// Hidden and system entries are listed too, so a partial file left behind shows up in a
// comparison. Sorted by name, which puts "a (1).bin" before "a.bin"; a folder that does not exist
// gives an empty list.
QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// An empty result stands for an empty file and also for one that cannot be opened, so compare it
// with bytes that are not empty.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Null if the entry has no such button; the callers use the result unchecked.
QToolButton *dismissButton(DownloadItemWidget *item)
{
    return item->findChild<QToolButton *>(QStringLiteral("dismissButton"));
}

// The strip is a window of its own here; clicks wait until the window
// manager has placed it and its entries are laid out in it, side by side,
// the newest in sight.
void showStrip(DownloadStrip *strip, int width = 900)
{
    strip->show();
    // A check that fails here leaves this function only; the caller has to notice for itself.
    QVERIFY(QTest::qWaitForWindowExposed(strip, windowExposedTimeout));
    // The strip showed itself as it got its entries; the window manager
    // may still be placing it at its first size.
    const auto sized = [&] {
        // Polled until it holds. Having asked for the width it still returns false, so the size
        // counts only once a later look finds it in force, and is asked for again if the window
        // manager put another in its place.
        if (strip->width() == width)
            return true;
        strip->resize(width, strip->height());
        return false;
    };
    QTRY_VERIFY(sized());
    QTRY_VERIFY([strip] {
        const QList<DownloadItemWidget *> items = strip->items();
        // Starts at -1 so that an entry at x = 0 passes. After one that covers 0 to 249 the next
        // has to begin at 250 or later; entries not yet laid out all sit at the same place and
        // fail.
        int right = -1;
        for (DownloadItemWidget *item : items) {
            if (!item->isVisible() || item->x() <= right)
                return false;
            right = item->geometry().right();
        }
        // The first item is the newest and must lie wholly within the strip. A strip with no
        // entries counts as ready.
        return items.isEmpty()
            || strip->rect().contains(QRect(items.first()->mapTo(strip, QPoint()), items.first()->size()));
    }());
}

} // namespace

// The downloads model on an engine page with no view, and the strip as a
// window of its own: neither needs the main window.
class TestDownloads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void savedNameIsWhatTheStripShows_data();
    void savedNameIsWhatTheStripShows();
    void programsAreShownInTheirFolder_data();
    void programsAreShownInTheirFolder();
    void neverReplacesWhatAppearsWhileItRuns_data();
    void neverReplacesWhatAppearsWhileItRuns();
    void folderThatCannotBeWrittenFailsWithTheReason();
    void stripIsReadableAtAnyCount();
    void tabGoesThroughTheStripAsItReads();
    void modelOwnsTheDownloadsTheStripShowsThem();
    void removingARunningDownloadCancelsIt();
    void sameBytesAreSavedOnce_data();
    void sameBytesAreSavedOnce();
    void largeDownloadRedrawsAFewTimesASecond();

private:
    // Returns with the download listed, at the end of the model's list, but perhaps still running.
    void startDownload(const QString &path);
    // Counts what the model lists now, so removing a finished download lowers it.
    int completedCount() const;

    // Shared by the cases. Those that need a response of their own set its route again for each
    // row.
    LoopbackSite m_site;
    // Replaced in init(), which deletes the folder before it; the last one goes with the test
    // object.
    std::unique_ptr<QTemporaryDir> m_folder;
    // Profile, page and model are owned through plain pointers from init() to cleanup(), because
    // the order in which they go matters.
    QWebEngineProfile *m_profile = nullptr;
    QWebEnginePage *m_page = nullptr;
    DownloadManager *m_model = nullptr;
};

void TestDownloads::initTestCase()
{
    QVERIFY(m_site.listen());
    // 11 bytes 50 times, 550 in all. The body at /other/a.bin has the same length, so size alone
    // cannot tell the two apart.
    m_site.route(QStringLiteral("/a.bin"), {"application/octet-stream", QByteArray("whole file\n").repeated(50)});
    // As long as a.bin, other bytes; a.bin's bytes under another name.
    m_site.route(QStringLiteral("/other/a.bin"), {"application/octet-stream", QByteArray("other file\n").repeated(50)});
    m_site.route(QStringLiteral("/b.bin"), {"application/octet-stream", QByteArray("whole file\n").repeated(50)});
    // The same bytes as held.bin and the same name from another address, for two downloads that
    // run at the same time.
    m_site.route(QStringLiteral("/held-again.bin"),
        {"application/octet-stream", QByteArray(64 * 1024, 'h'), LoopbackSite::Delivery::Held,
            {"Content-Disposition: attachment; filename=\"held.bin\""}});
    // Held until releaseHeld(), which gives a case time to put files in the folder while this one
    // runs.
    m_site.route(QStringLiteral("/victim"),
        {"application/pdf", QByteArray("%PDF victim ").repeated(2000), LoopbackSite::Delivery::Held,
            {"Content-Disposition: attachment; filename=\"victim.pdf\""}});
    // Its proper name is what the partial file of victim.pdf would be called.
    m_site.route(QStringLiteral("/victim-part"),
        {"application/octet-stream", "second download", LoopbackSite::Delivery::Whole,
            {"Content-Disposition: attachment; filename=\"victim.pdf.part\""}});
    // Each address its own bytes: one file each, under one name.
    LoopbackSite::Response lectureNotes{"application/pdf", "long", LoopbackSite::Delivery::Whole,
        {"Content-Disposition: attachment; filename=\"Lecture notes on linear algebra and its applications, "
         "second edition.pdf\""}};
    // With the query in the body, /long?0 and /long?1 differ in content and are not taken for the
    // same file.
    lectureNotes.queryInBody = true;
    m_site.route(QStringLiteral("/long"), lectureNotes);
    LoopbackSite::Response numbered{"application/octet-stream", QByteArray("whole file\n").repeated(50)};
    numbered.queryInBody = true;
    m_site.route(QStringLiteral("/numbered/a.bin"), numbered);
    // 32 MiB, sent at a measured pace, so that the transfer lasts long enough to count redraws.
    m_site.route(QStringLiteral("/large.bin"),
        {"application/octet-stream", QByteArray(32 * 1024 * 1024, 'l'), LoopbackSite::Delivery::Paced});
    m_site.route(QStringLiteral("/held.bin"),
        {"application/octet-stream", QByteArray(64 * 1024, 'h'), LoopbackSite::Delivery::Held});
}

void TestDownloads::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    // A profile without a storage name is off the record, so cache and cookies do not reach the
    // next case.
    m_profile = new QWebEngineProfile;
    m_page = new QWebEnginePage(m_profile);
    m_model = new DownloadManager(m_profile, m_folder->path());
    // These downloads are the user's; what a page may start on its own is
    // tested apart.
    m_model->setUserStartedCheck([](const QWebEngineDownloadRequest *) { return true; });
}

void TestDownloads::cleanup()
{
    // The page has to go before its profile: Qt WebEngine requires that a profile outlive its
    // pages.
    delete m_page;
    m_page = nullptr;
    delete m_model;
    m_model = nullptr;
    delete m_profile;
    m_profile = nullptr;
    // Lets go of responses a case left held, so that none stays open into the next case.
    m_site.releaseHeld();
    // A strip that outlived its case would be found here, and the case it belongs to fails.
    QVERIFY2(QApplication::topLevelWidgets().isEmpty(), "a window was left open");
}

void TestDownloads::startDownload(const QString &path)
{
    // Success is one more entry than before, so nothing may be removed from the model while this
    // waits.
    const qsizetype before = m_model->downloads().size();
    // The site serves these as something the engine downloads rather than shows, so loading the
    // address starts the download and the page stays as it was.
    m_page->load(m_site.url(path));
    QTRY_COMPARE_WITH_TIMEOUT(m_model->downloads().size(), before + 1, 30000);
}

int TestDownloads::completedCount() const
{
    int done = 0;
    for (const Download *download : m_model->downloads())
        done += download->state() == Download::State::Completed;
    return done;
}

void TestDownloads::savedNameIsWhatTheStripShows_data()
{
    QTest::addColumn<QByteArray>("disposition");
    QTest::addColumn<QString>("saved");

    // The escaped bytes are U+202E, after which text is drawn from right to left: the name would
    // read as reportexe.pdf. Dropping the character shows the real ending.
    QTest::newRow("right-to-left override hiding .exe")
        << QByteArray("attachment; filename*=UTF-8''report%E2%80%AEfdp.exe") << "reportfdp.exe";
    // U+200B inside the name and U+FEFF before the dot; neither can be seen, and both are dropped.
    QTest::newRow("zero-width characters")
        << QByteArray("attachment; filename*=UTF-8''in%E2%80%8Bvoice%EF%BB%BF.pdf") << "invoice.pdf";
    // With nothing before the dot, the name is given a stem of "download".
    QTest::newRow("only an extension") << QByteArray("attachment; filename=\".pdf\"") << "download.pdf";
    // On Windows a colon after a file name opens a stream inside that file; it becomes an
    // underscore.
    QTest::newRow("alternate data stream")
        << QByteArray("attachment; filename=\"notes.txt:hidden.exe\"") << "notes.txt_hidden.exe";
    // Windows reserves CON whatever extension follows, so the underscore goes on the stem, before
    // the dot.
    QTest::newRow("device name") << QByteArray("attachment; filename=\"con.pdf\"") << "con_.pdf";
    // Raw bytes, as servers send them: UTF-8, whole or cut inside a character,
    // and Latin-1.
    QTest::newRow("raw UTF-8") << QByteArray("attachment; filename=\"r\xC3\xA9sum\xC3\xA9.pdf\"") << QStringLiteral("résumé.pdf");
    // The last byte begins a two-byte character whose second byte never comes. It is dropped and
    // the rest is still read as UTF-8.
    QTest::newRow("raw UTF-8 cut in a character")
        << QByteArray("attachment; filename=\"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC\xC3\xA9\xC3\"") << QStringLiteral("été €é");
    // Two of the three bytes of a euro sign. Once they are dropped the name would end in a space,
    // and that goes too.
    QTest::newRow("raw UTF-8 cut in a three-byte character")
        << QByteArray("attachment; filename=\"pr\xC3\xA9vu \xE2\x82\"") << QStringLiteral("prévu");
    // A lone E9 followed by a dot is not UTF-8, so the bytes are read as Latin-1.
    QTest::newRow("raw Latin-1") << QByteArray("attachment; filename=\"caf\xE9.pdf\"") << QStringLiteral("café.pdf");
}

void TestDownloads::savedNameIsWhatTheStripShows()
{
    QFETCH(QByteArray, disposition);
    QFETCH(QString, saved);
    m_site.route(QStringLiteral("/named"),
        {"application/octet-stream", "named", LoopbackSite::Delivery::Whole, {"Content-Disposition: " + disposition}});
    startDownload(QStringLiteral("/named"));
    QTRY_COMPARE_WITH_TIMEOUT(completedCount(), 1, 30000);
    // The one entry in the folder, so the check also finds any partial file left beside it.
    QCOMPARE(folderEntries(m_folder->path()), QStringList{saved});

    // Made after the download finished; it takes its entries from what the model already lists.
    DownloadStrip strip(m_model);
    auto *label = strip.items().at(0)->findChild<QLabel *>(QStringLiteral("fileName"));
    QCOMPARE(label->text(), saved);
    QCOMPARE(label->toolTip(), saved);
}

void TestDownloads::programsAreShownInTheirFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("body");
    // Whether the test sets the execute bit once the file is saved; a server has no way to send
    // one.
    QTest::addColumn<bool>("executable");
    QTest::addColumn<bool>("runs");

    // This and the script below would leave a file called "owned" in the home folder if they were
    // run, which the case looks for at the end.
    const QByteArray launcher = "[Desktop Entry]\nType=Application\nName=Notes\nExec=sh -c 'touch ~/owned'\n";
    const QByteArray script = "#!/bin/sh\ntouch ~/owned\n";
    QTest::newRow("desktop entry") << "notes.desktop" << launcher << false << true;
    QTest::newRow("shell script") << "install.sh" << script << false << true;
    // The literal is split because E is a hexadecimal digit: joined up, the escape would run on
    // past 7F.
    QTest::newRow("AppImage, any case") << "Tool.AppImage" << QByteArray("\x7F" "ELF") << false << true;
    QTest::newRow("Java archive") << "game.jar" << QByteArray("PK\x03\x04") << false << true;
    QTest::newRow("Windows program") << "setup.exe" << QByteArray("MZ") << false << true;
    QTest::newRow("batch file") << "run.bat" << QByteArray("@echo off\r\n") << false << true;
    QTest::newRow("Python") << "tool.py" << QByteArray("print('x')\n") << false << true;
    // No extension to go by; the first line alone makes it a program.
    QTest::newRow("a script by its first line, no extension") << "update" << script << false << true;
    QTest::newRow("LibreOffice extension") << "tools.oxt" << QByteArray("PK\x03\x04") << false << true;
    QTest::newRow("Windows app package") << "setup.appx" << QByteArray("PK\x03\x04") << false << true;
    QTest::newRow("saved web page") << "page.html" << QByteArray("<script>alert(1)</script>") << false << true;
    QTest::newRow("web page by its contents") << "saved" << QByteArray("<!DOCTYPE html><html><script>x()</script>") << false << true;
    // Harmless by name and contents, so the execute bit is all that decides.
    QTest::newRow("anything with an execute bit") << "data.bin" << QByteArray("plain bytes") << true << true;
    QTest::newRow("text") << "notes.txt" << QByteArray("just words\n") << false << false;
    QTest::newRow("data") << "firmware.bin" << QByteArray("\x01\x02\x03") << false << false;
    // The same bytes as the shell script, but the last extension is .txt, so the file itself is
    // opened.
    QTest::newRow("a script's name under a text extension") << "install.sh.txt" << script << false << false;
}

// Open on something that runs would run it: the entry shows its folder
// instead, and says why.
void TestDownloads::programsAreShownInTheirFolder()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, body);
    QFETCH(bool, executable);
    QFETCH(bool, runs);
    QList<QByteArray> opened;
    // Stands in for the desktop: it records the address and reports success, so no outside program
    // starts.
    DesktopShell::setOpener([&opened](const QByteArray &address) {
        opened.append(address);
        return true;
    });
    // Takes the opener away on every way out, also when a check returns early; it refers to the
    // local list, which is gone after that.
    const auto restore = qScopeGuard([] { DesktopShell::setOpener({}); });
    m_site.route(QStringLiteral("/program"),
        {"application/octet-stream", body, LoopbackSite::Delivery::Whole,
            {"Content-Disposition: attachment; filename=\"" + name.toUtf8() + "\""}});
    startDownload(QStringLiteral("/program"));
    QTRY_COMPARE_WITH_TIMEOUT(completedCount(), 1, 30000);
    const QString saved = m_model->downloads().last()->filePath();
    // The name must arrive unchanged, since it is part of what decides whether the file runs.
    QCOMPARE(QFileInfo(saved).fileName(), name);
    if (executable)
        QVERIFY(QFile::setPermissions(saved, QFile::permissions(saved) | QFile::ExeOwner));

    DownloadStrip strip(m_model);
    CHECKED(showStrip(&strip));
    DownloadItemWidget *item = strip.items().at(0);
    clickOn(item->findChild<QToolButton *>(QStringLiteral("openButton")), {5, 5});
    QTRY_COMPARE(opened.size(), 1);
    auto *status = item->findChild<QLabel *>(QStringLiteral("status"));
    if (runs) {
        // The address opened is the folder's, not the file's.
        QCOMPARE(opened.at(0), QUrl::fromLocalFile(m_folder->path()).toEncoded());
        QCOMPARE(status->toolTip(), QStringLiteral("A program: shown in its folder, not run"));
    } else {
        QCOMPARE(opened.at(0), QUrl::fromLocalFile(saved).toEncoded());
        // An ordinary file gets no remark; its status is just its size.
        QCOMPARE(status->toolTip(), DownloadItemWidget::formatBytes(body.size()));
    }
    QVERIFY(!QFile::exists(QDir::home().filePath(QStringLiteral("owned"))));
}

void TestDownloads::neverReplacesWhatAppearsWhileItRuns_data()
{
    // An empty userFile or otherDownload means that step is left out for the row.
    QTest::addColumn<QString>("userFile");
    QTest::addColumn<QString>("otherDownload");
    QTest::addColumn<QString>("savedAs");

    // The name the user's file takes belongs to no finished download, so the new one keeps
    // victim.pdf and both must survive.
    QTest::newRow("user's file named like the engine's partial file") << "victim.pdf.part" << "" << "victim.pdf";
    QTest::newRow("finished download named like the partial file") << "" << "/victim-part" << "victim.pdf";
    // The name was free when the download began and is taken by the time it ends, so the number is
    // added at the end.
    QTest::newRow("user's file under the chosen name") << "victim.pdf" << "" << "victim (1).pdf";
}

void TestDownloads::neverReplacesWhatAppearsWhileItRuns()
{
    QFETCH(QString, userFile);
    QFETCH(QString, otherDownload);
    QFETCH(QString, savedAs);
    const QDir folder(m_folder->path());

    startDownload(QStringLiteral("/victim"));
    Download *victim = m_model->downloads().at(0);
    // Some bytes have come and the rest is held: the download is truly under way before anything
    // else touches the folder.
    QTRY_VERIFY_WITH_TIMEOUT(victim->receivedBytes() > 0, 30000);
    QCOMPARE(victim->fileName(), QStringLiteral("victim.pdf"));
    QStringList expected{savedAs};
    if (!userFile.isEmpty()) {
        QFile file(folder.filePath(userFile));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("the user's own");
        expected << userFile;
    }
    if (!otherDownload.isEmpty()) {
        startDownload(otherDownload);
        QTRY_COMPARE_WITH_TIMEOUT(completedCount(), 1, 30000);
        // The second download is named by what it was really saved as, and the contents check
        // below looks for it under victim.pdf.part.
        expected << m_model->downloads().at(1)->fileName();
    }
    // Only now can the download finish, with the other file already in place.
    m_site.releaseHeld();
    QTRY_COMPARE_WITH_TIMEOUT(victim->state(), Download::State::Completed, 30000);

    // folderEntries() sorts by name, so the expected list has to be sorted as well.
    expected.sort();
    QCOMPARE(folderEntries(folder.path()), expected);
    QCOMPARE(victim->fileName(), savedAs);
    // The right name is not enough: the bytes under it must be this download's, and those of the
    // other file untouched.
    QVERIFY(contents(folder.filePath(savedAs)).startsWith("%PDF victim "));
    if (!userFile.isEmpty())
        QCOMPARE(contents(folder.filePath(userFile)), QByteArray("the user's own"));
    if (!otherDownload.isEmpty())
        QCOMPARE(contents(folder.filePath(QStringLiteral("victim.pdf.part"))), QByteArray("second download"));
}

void TestDownloads::folderThatCannotBeWrittenFailsWithTheReason()
{
    const QString path = m_folder->filePath(QStringLiteral("Downloads"));
    // A plain file stands where the download folder should be, so the folder can be neither made
    // nor written to.
    QFile blocker(path);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The old model goes first, so that two never listen to one profile.
    delete m_model;
    m_model = new DownloadManager(m_profile, path);
    m_model->setUserStartedCheck([](const QWebEngineDownloadRequest *) { return true; });

    startDownload(QStringLiteral("/a.bin"));
    Download *download = m_model->downloads().at(0);
    // Compared without waiting: by the time the download is listed it has already failed.
    QCOMPARE(download->state(), Download::State::Failed);
    DownloadStrip strip(m_model);
    DownloadItemWidget *item = strip.items().at(0);
    auto *status = item->findChild<QLabel *>(QStringLiteral("status"));
    QCOMPARE(status->toolTip(), QStringLiteral("Failed: %1 cannot be written: Not a directory").arg(path));
    QVERIFY2(status->text().startsWith(QStringLiteral("Failed: ")), qPrintable(status->text()));
    QVERIFY(!item->findChild<QToolButton *>(QStringLiteral("openButton"))->isVisible());
    // The blocking file is still the only entry, so nothing was written beside it instead.
    QCOMPARE(folderEntries(m_folder->path()), QStringList{"Downloads"});
}

void TestDownloads::stripIsReadableAtAnyCount()
{
    const QString longName = QStringLiteral("Lecture notes on linear algebra and its applications, second edition");
    // The number in the query makes five different bodies, which therefore give five files under
    // one name.
    for (int i = 0; i < 5; ++i)
        startDownload(QStringLiteral("/long?%1").arg(i));
    QTRY_COMPARE_WITH_TIMEOUT(completedCount(), 5, 30000);
    // The sixth stays running, so that the strip shows both kinds of entry and Clear has one to
    // leave alone.
    startDownload(QStringLiteral("/held.bin"));

    // As narrow as the window's browser area can be.
    DownloadStrip strip(m_model);
    CHECKED(showStrip(&strip, 691));
    const QList<DownloadItemWidget *> items = strip.items();
    QCOMPARE(items.size(), 6);

    auto *scroll = strip.findChild<QScrollArea *>(QStringLiteral("downloadScroll"));
    // Six entries of at least 250 need 1500, far more than 691, so the strip must scroll rather
    // than squeeze them.
    QTRY_VERIFY(scroll->horizontalScrollBar()->isVisible());
    QVERIFY(scroll->horizontalScrollBar()->maximum() > 0);
    // Starts as a null rectangle, which intersects nothing, so the first entry passes.
    QRect previous;
    for (DownloadItemWidget *item : items) {
        // Each entry keeps its width and its parts do not draw over each other.
        QVERIFY(item->width() >= 250);
        QVERIFY2(!item->geometry().intersects(previous), "entries overlap");
        previous = item->geometry();
        QList<QWidget *> parts;
        // Direct children only, as their geometry is in the entry's own coordinates and can be
        // compared with its rectangle.
        for (QWidget *part : item->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (part->isVisible())
                parts.append(part);
        }
        for (QWidget *part : parts) {
            QVERIFY2(item->rect().contains(part->geometry()), qPrintable(part->objectName()));
            for (QWidget *other : parts)
                QVERIFY2(part == other || !part->geometry().intersects(other->geometry()),
                    qPrintable(part->objectName() + QLatin1Char('/') + other->objectName()));
        }
        // The name keeps its extension in sight; the tooltip has all of it.
        auto *name = item->findChild<QLabel *>(QStringLiteral("fileName"));
        QCOMPARE(name->toolTip(), item->download()->fileName());
        // Picks out the five long names, with or without a number added; held.bin is short and
        // needs no cutting.
        if (name->toolTip().startsWith(longName)) {
            QVERIFY2(name->text().endsWith(QStringLiteral(".pdf")), qPrintable(name->text()));
            // U+2026 is the ellipsis. With the extension still at the end, the cut has to be
            // inside the name.
            QVERIFY2(name->text().contains(QChar(0x2026)), qPrintable(name->text()));
            QVERIFY(name->fontMetrics().horizontalAdvance(name->text()) <= name->contentsRect().width());
        }
        // A button that raises itself draws its frame only under the mouse; these must look like
        // buttons at all times.
        for (const char *button : {"openButton", "showInFolderButton", "cancelButton"})
            QVERIFY(!item->findChild<QToolButton *>(QLatin1String(button))->autoRaise());
    }
    // The last entry can be scrolled to in full.
    scroll->ensureWidgetVisible(items.last(), 0, 0);
    QTRY_VERIFY(scroll->viewport()->rect().contains(
        QRect(items.last()->mapTo(scroll->viewport(), QPoint()), items.last()->size())));
    // Set this variable to a folder to keep a picture of the strip; without it nothing is saved.
    const QString screenshots = qEnvironmentVariable("QUILLORA_SCREENSHOT_DIR");
    if (!screenshots.isEmpty())
        strip.grab().save(QDir(screenshots).filePath(QStringLiteral("strip-691.png")));

    // "Clear" takes the finished entries, not the running one.
    auto *clear = strip.findChild<QPushButton *>(QStringLiteral("clearButton"));
    scroll->ensureWidgetVisible(items.first(), 0, 0);
    clickOn(clear);
    QCOMPARE(strip.items().size(), 1);
    QCOMPARE(strip.items().at(0)->download()->fileName(), QStringLiteral("held.bin"));
    QVERIFY(!clear->isEnabled());
    // Clear empties the list, not the disk: the five files are still there.
    QCOMPARE(folderEntries(m_folder->path()).filter(QStringLiteral(".pdf")).size(), 5);
}

// Tab goes through the strip as it reads, the newest entry first and Clear
// last, also for an entry that comes while the strip is up; each button is
// named with the file it acts on.
void TestDownloads::tabGoesThroughTheStripAsItReads()
{
    startDownload(QStringLiteral("/a.bin"));
    // This one is finished before the strip exists, and held.bin comes after, so the tab order has
    // to be put right for an entry inserted in front.
    QTRY_COMPARE_WITH_TIMEOUT(completedCount(), 1, 30000);
    DownloadStrip strip(m_model);
    CHECKED(showStrip(&strip));
    startDownload(QStringLiteral("/held.bin"));
    QTRY_COMPARE(strip.items().size(), 2);
    QCOMPARE(strip.items().first()->download()->fileName(), QStringLiteral("held.bin"));
    // Without an active window no widget has the focus and Tab would go nowhere.
    strip.activateWindow();
    QTRY_VERIFY(strip.isActiveWindow());
    dismissButton(strip.items().first())->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(dismissButton(strip.items().first())->hasFocus());

    // Reads the name assistive technology would be given. The placeholder makes lost focus show up
    // in the comparison instead of as a null pointer.
    const auto focusedName = [] {
        QAccessibleInterface *focused = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
        return focused ? focused->text(QAccessible::Name) : QStringLiteral("<nothing>");
    };
    QStringList stops{focusedName()};
    // The running entry has two stops, the finished one three, and Clear is the sixth. Six presses
    // from the first stop therefore give seven names, the last being the first again.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(strip.windowHandle(), Qt::Key_Tab);
        stops.append(focusedName());
    }
    QCOMPARE(stops, (QStringList{"Remove held.bin from the list", "Cancel held.bin", "Remove a.bin from the list",
                                 "Open a.bin", "Show a.bin in its folder", "Clear", "Remove held.bin from the list"}));
}

void TestDownloads::modelOwnsTheDownloadsTheStripShowsThem()
{
    startDownload(QStringLiteral("/numbered/a.bin"));
    // The query changes the body, so this is another file under the same name and is saved as "a
    // (1).bin".
    startDownload(QStringLiteral("/numbered/a.bin?again"));
    QTRY_COMPARE_WITH_TIMEOUT(completedCount(), 2, 30000);
    const QList<Download *> downloads = m_model->downloads();
    QCOMPARE(folderEntries(m_folder->path()), (QStringList{"a (1).bin", "a.bin"}));

    // A strip shows what the model has, however late it is made, and
    // takes nothing with it when it goes.
    auto strip = std::make_unique<DownloadStrip>(m_model);
    // Visible without a call to show(): it shows itself when it has entries.
    QVERIFY(strip->isVisible());
    QCOMPARE(strip->items().size(), 2);
    // The two lists run in opposite directions.
    QCOMPARE(strip->items().at(0)->download(), downloads.at(1));
    QCOMPARE(strip->items().at(1)->download(), downloads.at(0));
    strip.reset();
    QCOMPARE(m_model->downloads(), downloads);

    strip = std::make_unique<DownloadStrip>(m_model);
    showStrip(strip.get());
    // Turns null when the object is deleted, which shows that the model really lets go of it.
    QPointer<Download> first = downloads.at(0);
    // The strip's second item is the older download, the model's first.
    clickOn(dismissButton(strip->items().at(1)), {5, 5});
    QCOMPARE(m_model->downloads(), QList<Download *>{downloads.at(1)});
    QCOMPARE(strip->items().size(), 1);
    // The model drops the entry at once, but the object may go a little later, hence the wait.
    QTRY_VERIFY(first.isNull());
    QVERIFY(strip->isVisible());

    // A download that starts now appears in the strip, newest first.
    startDownload(QStringLiteral("/numbered/a.bin?third"));
    // Two and not three, as the first finished download was removed above.
    QTRY_COMPARE_WITH_TIMEOUT(completedCount(), 2, 30000);
    QCOMPARE(strip->items().size(), 2);
    QCOMPARE(strip->items().at(0)->download(), m_model->downloads().at(1));

    // Clearing the finished ones empties the strip, which then hides. The
    // saved files stay.
    m_model->removeFinished();
    QVERIFY(m_model->downloads().isEmpty());
    QVERIFY(strip->items().isEmpty());
    QVERIFY(!strip->isVisible());
    // Three files for a model that lists none. The number (2) shows that a.bin kept its place on
    // disk after its entry was removed.
    QCOMPARE(folderEntries(m_folder->path()), (QStringList{"a (1).bin", "a (2).bin", "a.bin"}));
}

void TestDownloads::removingARunningDownloadCancelsIt()
{
    startDownload(QStringLiteral("/held.bin"));
    QPointer<Download> download = m_model->downloads().at(0);
    // Bytes have arrived, so there is a file on disk for the cancelled download to leave behind.
    QTRY_VERIFY_WITH_TIMEOUT(download->receivedBytes() > 0, 30000);
    QVERIFY(!folderEntries(m_folder->path()).isEmpty());
    QCOMPARE(m_model->runningCount(), 1);

    DownloadStrip strip(m_model);
    showStrip(&strip);
    clickOn(dismissButton(strip.items().at(0)), {5, 5});
    // Model, count and strip follow within the click itself and are compared without waiting.
    QVERIFY(m_model->downloads().isEmpty());
    QCOMPARE(m_model->runningCount(), 0);
    QVERIFY(!strip.isVisible());
    QTRY_VERIFY(download.isNull());
    // Deleting the partial file takes until the engine has dealt with the cancellation. It must
    // leave nothing at all.
    QTRY_COMPARE_WITH_TIMEOUT(folderEntries(m_folder->path()), QStringList{}, 30000);
}

void TestDownloads::sameBytesAreSavedOnce_data()
{
    QTest::addColumn<QString>("first");
    // What happens to the first file between the two downloads: "delete", "change" or nothing.
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QByteArray>("secondBytes");
    // The folder's contents at the end. Empty marks the row in which both run at once, where the
    // name cannot be known beforehand.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("alreadySaved");

    const QByteArray a = QByteArray("whole file\n").repeated(50);
    // This route ignores the query, so the address differs and the bytes do not.
    QTest::newRow("the same address again") << "/a.bin" << "" << "/a.bin?again" << a << QStringList{"a.bin"} << true;
    QTest::newRow("the same bytes under another name") << "/a.bin" << "" << "/b.bin" << a << QStringList{"a.bin"} << true;
    QTest::newRow("the same name, other bytes") << "/a.bin" << "" << "/other/a.bin"
        << QByteArray("other file\n").repeated(50) << QStringList{"a (1).bin", "a.bin"} << false;
    // The saved copy is gone, so there is nothing to point at, and the name a.bin is free again.
    QTest::newRow("the saved file deleted meanwhile")
        << "/a.bin" << "delete" << "/a.bin?again" << a << QStringList{"a.bin"} << false;
    // The file no longer holds the bytes that were downloaded, so it does not count as a copy and
    // must not be overwritten.
    QTest::newRow("the saved file changed meanwhile")
        << "/a.bin" << "change" << "/a.bin?again" << a << QStringList{"a (1).bin", "a.bin"} << false;
    // Neither is saved while the other runs; whichever finishes second finds
    // the other's file.
    QTest::newRow("both at once") << "/held.bin" << "" << "/held-again.bin" << QByteArray(64 * 1024, 'h')
                                  << QStringList{} << true;
}

// What the user already has from this run is not saved again: the second
// download points at the file the first saved, and its entry says so.
void TestDownloads::sameBytesAreSavedOnce()
{
    QFETCH(QString, first);
    QFETCH(QString, meanwhile);
    QFETCH(QString, second);
    QFETCH(QByteArray, secondBytes);
    QFETCH(QStringList, files);
    QFETCH(bool, alreadySaved);
    QList<QByteArray> opened;
    DesktopShell::setOpener([&opened](const QByteArray &address) {
        opened.append(address);
        return true;
    });
    const auto restore = qScopeGuard([] { DesktopShell::setOpener({}); });
    const bool atOnce = files.isEmpty();

    startDownload(first);
    if (!atOnce)
        QTRY_COMPARE_WITH_TIMEOUT(completedCount(), 1, 30000);
    const QString firstPath = m_model->downloads().at(0)->filePath();
    if (meanwhile == QLatin1String("delete")) {
        QVERIFY(QFile::remove(firstPath));
    } else if (meanwhile == QLatin1String("change")) {
        QFile file(firstPath);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // ReadWrite does not truncate, so this turns the first "whole" into "Whole" and leaves all
        // 550 bytes in place. Length alone would not give the change away.
        file.write("W");
    }
    // Read after the change, so that it holds what the user left there.
    const QByteArray firstBytes = contents(firstPath);
    startDownload(second);
    if (atOnce) {
        // Both must be under way before the bodies are let go, or one could finish before the
        // other began.
        QTRY_VERIFY_WITH_TIMEOUT(m_model->downloads().at(0)->receivedBytes() > 0
                && m_model->downloads().at(1)->receivedBytes() > 0,
            30000);
        m_site.releaseHeld();
    }
    QTRY_COMPARE_WITH_TIMEOUT(completedCount(), 2, 30000);

    Download *saver = m_model->downloads().at(0);
    Download *again = m_model->downloads().at(1);
    // Either may finish first. From here on, saver is the one that wrote the file and again the
    // one that found it.
    if (atOnce && saver->isAlreadySaved())
        std::swap(saver, again);
    // With both at once, a single file is expected under whichever name the saver took.
    QCOMPARE(folderEntries(m_folder->path()), atOnce ? QStringList{saver->fileName()} : files);
    QCOMPARE(again->isAlreadySaved(), alreadySaved);
    QVERIFY(!saver->isAlreadySaved());
    // Its own bytes, wherever it points.
    QCOMPARE(contents(again->filePath()), secondBytes);
    if (alreadySaved) {
        // Both entries lead to one file, so path and name must agree exactly.
        QCOMPARE(again->filePath(), saver->filePath());
        QCOMPARE(again->fileName(), saver->fileName());
    } else if (meanwhile == QLatin1String("change")) {
        // The user's change stays theirs.
        QCOMPARE(contents(firstPath), firstBytes);
    }

    DownloadStrip strip(m_model);
    CHECKED(showStrip(&strip));
    DownloadItemWidget *item = nullptr;
    // Looked up by its download, since the position in the strip depends on the order of arrival
    // and the two may have been swapped.
    for (DownloadItemWidget *entry : strip.items()) {
        if (entry->download() == again)
            item = entry;
    }
    QVERIFY(item);
    auto *status = item->findChild<QLabel *>(QStringLiteral("status"));
    QCOMPARE(status->toolTip(), alreadySaved ? QStringLiteral("Already saved as %1").arg(again->fileName())
                                             : DownloadItemWidget::formatBytes(secondBytes.size()));
    // Name and status are read out together, as in "a.bin, Already saved as a.bin".
    QCOMPARE(item->accessibleName(), again->fileName() + QStringLiteral(", ") + status->toolTip());
    // Open opens the file it points at.
    clickOn(item->findChild<QToolButton *>(QStringLiteral("openButton")), {5, 5});
    QTRY_COMPARE(opened.size(), 1);
    QCOMPARE(opened.at(0), QUrl::fromLocalFile(again->filePath()).toEncoded());
}

// The entry follows the engine's reports, which come about twice a second
// however fast the body arrives; should they ever come with every slice, the
// entry must not redraw with each. The finished state is wanted at once.
void TestDownloads::largeDownloadRedrawsAFewTimesASecond()
{
    // Made while the model is still empty, so the entry comes in through the running strip and not
    // at its construction.
    DownloadStrip strip(m_model);
    startDownload(QStringLiteral("/large.bin"));
    QPointer<Download> download = m_model->downloads().at(0);
    showStrip(&strip);
    DownloadItemWidget *item = strip.items().at(0);
    auto *progress = item->findChild<QProgressBar *>(QStringLiteral("progress"));
    auto *status = item->findChild<QLabel *>(QStringLiteral("status"));
    QVERIFY(progress && status);

    int reports = 0;
    connect(download, &Download::changed, this, [&] { ++reports; });
    int redraws = 0;
    // The starting text is not counted; only a change from it is.
    QString shown = progress->text();
    // Every change of what the bar says, caught as it is made rather than
    // sampled, so that none between two looks goes uncounted.
    connect(progress, &QProgressBar::valueChanged, this, [&] {
        // The value may move without the text changing, which the user would not see as new text,
        // so it is the text that is compared.
        if (progress->text() != shown)
            ++redraws;
        shown = progress->text();
    });
    QElapsedTimer clock;
    // Started with the strip already up, so the rate covers only the time in which redraws are
    // counted.
    clock.start();
    bool finishedShownAtOnce = false;
    // Slots on one thread run in the order they were connected, so what the strip connected
    // earlier has had its turn before this looks at the entry.
    connect(download, &Download::changed, this, [&] {
        if (download->state() != Download::State::Completed || finishedShownAtOnce)
            return;
        // Finished means the bar is gone and the size stands in its place, seen during the report
        // and not on a later timer.
        finishedShownAtOnce = !progress->isVisible() && status->isVisible()
            && status->text() == DownloadItemWidget::formatBytes(32 * 1024 * 1024);
    });
    QTRY_COMPARE_WITH_TIMEOUT(download->state(), Download::State::Completed, 60000);
    const double seconds = clock.elapsed() / 1000.0;
    // Dropping redraws must not drop bytes: the whole 32 MiB is accounted for.
    QCOMPARE(download->receivedBytes(), qint64(32 * 1024 * 1024));
    qInfo("%d reports from the engine, %d redraws of the entry in %.2f s: %.1f a second", reports, redraws, seconds,
        redraws / seconds);
    // The body takes about three seconds to come; a much shorter run says
    // too little about a rate.
    QVERIFY2(seconds > 1.5, qPrintable(QString::number(seconds)));
    // Over a run of three seconds this allows 15 redraws.
    QVERIFY2(redraws / seconds <= 5, qPrintable(QString::number(redraws / seconds)));
    // The bar did move while it ran, so that the count means something.
    QVERIFY(redraws > 0);
    QVERIFY(finishedShownAtOnce);
}

QUILLORA_GUI_TEST_MAIN(TestDownloads)
#include "test_downloads.moc"
