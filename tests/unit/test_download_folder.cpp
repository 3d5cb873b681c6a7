/*
 * Puts a DownloadFolder through the life of a download on a real temporary directory: a name is
 * reserved, the bytes arrive in a private folder, and the finished file is moved in under a free
 * name. The tests set the scene with plain files and links, then look at the returned names and at
 * what is on disk. The data functions supply the rows, and their test functions fetch the columns
 * by name and type. Each row gets a directory of its own, so nothing carries over from one to the
 * next.
 */
#include "downloads/DownloadFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <unistd.h>

namespace {

// Replaces what the file held before, since opening for writing alone truncates. The file is
// closed on return, so sizes and bytes read afterwards are complete. A failed QVERIFY here marks
// the test failed but leaves only this helper; the caller runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened reads as empty, just like an empty one. The comparisons below
// therefore expect bytes that are not empty, and a missing file fails them.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Hidden brings in names that start with a dot, such as the private folder's, and System brings in
// dangling links. Without them a leftover of either kind would go unseen by the checks that count
// or list entries.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestDownloadFolder : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void reservedNameIsFree_data();
    void reservedNameIsFree();
    void releasedNameIsFreeAgain();
    void fallbackIsMadePlainAndFree();
    void movingInNeverReplaces_data();
    void movingInNeverReplaces();
    void movingInAMissingFileFails();
    void privateFolderIsTheProgramsAlone();
    void folderThatCannotBeWrittenSaysWhy_data();
    void folderThatCannotBeWrittenSaysWhy();
    void savedFileWithTheSameBytesIsFound_data();
    void savedFileWithTheSameBytesIsFound();

private:
    // Owns the directory on disk: replacing or destroying the object deletes the directory and its
    // contents.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Qt Test calls this before every test function and again before every data row, so a row that
// fills the folder does not change the names the next row gets.
void TestDownloadFolder::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestDownloadFolder::reservedNameIsFree_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("links");
    // Names reserved beforehand with no file on disk, so only the folder object's own record can
    // show them as taken.
    QTest::addColumn<QStringList>("heldBefore");
    QTest::addColumn<QString>("suggested");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty folder") << QStringList{} << QStringList{} << QStringList{} << "a.pdf" << "a.pdf";
    QTest::newRow("file of that name") << QStringList{"a.pdf"} << QStringList{} << QStringList{} << "a.pdf" << "a (1).pdf";
    // An existence check that follows links calls this name free, because the target is missing.
    // The link still occupies the name, so the reservation has to pass it by.
    QTest::newRow("dangling link of that name")
        << QStringList{} << QStringList{"a.pdf"} << QStringList{} << "a.pdf" << "a (1).pdf";
    // Nothing writes partial files beside the saved ones.
    QTest::newRow("other files beside it")
        << QStringList{"a.pdf.part", "a.pdf.download"} << QStringList{} << QStringList{} << "a.pdf" << "a.pdf";
    QTest::newRow("held by a running download")
        << QStringList{} << QStringList{} << QStringList{"a.pdf"} << "a.pdf" << "a (1).pdf";
    // The file takes "a.pdf" and the reservation takes "a (1).pdf", so the count has to go on to
    // 2. Looking at the disk alone, or at the reservations alone, would give a wrong name.
    QTest::newRow("copies taken in both ways")
        << QStringList{"a.pdf"} << QStringList{} << QStringList{"a (1).pdf"} << "a.pdf" << "a (2).pdf";
    // The path parts have to go before the search for a free name: "../../evil.doc" becomes
    // "evil.doc", which exists, and the number then goes in front of the extension.
    QTest::newRow("suggestion made plain first")
        << QStringList{"evil.doc"} << QStringList{} << QStringList{} << "../../evil.doc" << "evil (1).doc";
    QTest::newRow("nothing left of the suggestion") << QStringList{} << QStringList{} << QStringList{} << "../" << "fallback.bin";
}

void TestDownloadFolder::reservedNameIsFree()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, links);
    QFETCH(QStringList, heldBefore);
    QFETCH(QString, suggested);
    QFETCH(QString, expected);

    DownloadFolder folder(m_dir->path());
    for (const QString &name : files)
        writeFile(folder.filePath(name), "the user's own");
    // The target is not created, so the link dangles.
    for (const QString &name : links)
        QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("nowhere")), folder.filePath(name)));
    // The setup is checked too: if a name here came back numbered, the row would no longer test
    // what it says.
    for (const QString &name : heldBefore)
        QCOMPARE(folder.reserve(name, QStringLiteral("fallback.bin")), name);

    const QString name = folder.reserve(suggested, QStringLiteral("fallback.bin"));
    QCOMPARE(name, expected);
    QVERIFY(folder.isTaken(name));
    // Reserving writes nothing.
    QCOMPARE(entries(m_dir->path()).size(), files.size() + links.size());
}

// The second reservation stays held while the first is released, so the last call must return to
// "a.pdf" and not count on to "a (2).pdf".
void TestDownloadFolder::releasedNameIsFreeAgain()
{
    DownloadFolder folder(m_dir->path());
    QCOMPARE(folder.reserve(QStringLiteral("a.pdf"), {}), QStringLiteral("a.pdf"));
    QCOMPARE(folder.reserve(QStringLiteral("a.pdf"), {}), QStringLiteral("a (1).pdf"));
    folder.release(QStringLiteral("a.pdf"));
    QVERIFY(!folder.isTaken(QStringLiteral("a.pdf")));
    QCOMPARE(folder.reserve(QStringLiteral("a.pdf"), {}), QStringLiteral("a.pdf"));
}

// The fallback gets the same treatment as a suggestion: it is stripped to "evil.doc", found taken,
// and numbered.
void TestDownloadFolder::fallbackIsMadePlainAndFree()
{
    DownloadFolder folder(m_dir->path());
    writeFile(folder.filePath(QStringLiteral("evil.doc")), "the user's own");
    QCOMPARE(folder.reserve(QStringLiteral("../"), QStringLiteral("../../evil.doc")), QStringLiteral("evil (1).doc"));
    // With nothing left of either, still a plain name of its own.
    QCOMPARE(folder.reserve(QString(), QString()), QStringLiteral("download"));
}

void TestDownloadFolder::movingInNeverReplaces_data()
{
    QTest::addColumn<QStringList>("appeared");
    QTest::addColumn<QStringList>("heldByOthers");
    QTest::addColumn<QString>("expected");

    QTest::newRow("name still free") << QStringList{} << QStringList{} << "a.pdf";
    QTest::newRow("name appeared meanwhile") << QStringList{"a.pdf"} << QStringList{} << "a (1).pdf";
    QTest::newRow("name and first copy appeared") << QStringList{"a.pdf", "a (1).pdf"} << QStringList{} << "a (2).pdf";
    // "a.pdf" is on disk and "a (1).pdf" is merely reserved, so moving in has to heed both and
    // ends at "a (2).pdf".
    QTest::newRow("copy held by another download") << QStringList{"a.pdf"} << QStringList{"a (1).pdf"} << "a (2).pdf";
}

void TestDownloadFolder::movingInNeverReplaces()
{
    QFETCH(QStringList, appeared);
    QFETCH(QStringList, heldByOthers);
    QFETCH(QString, expected);

    DownloadFolder folder(m_dir->path());
    // The download holds this name itself. Its own reservation must not count against it when the
    // file is moved in, or the first row would end at "a (1).pdf".
    QCOMPARE(folder.reserve(QStringLiteral("a.pdf"), {}), QStringLiteral("a.pdf"));
    for (const QString &name : heldByOthers)
        QCOMPARE(folder.reserve(name, {}), name);
    const QString finished = folder.filePath(QStringLiteral("a.pdf.part"));
    writeFile(finished, "downloaded");
    // These files come after the reservation, as when the user saves something during the
    // download. Each holds its own name in its bytes, so an overwritten or exchanged file shows up
    // in the comparison at the end.
    for (const QString &name : appeared)
        writeFile(folder.filePath(name), "the user's own " + name.toUtf8());

    QCOMPARE(folder.moveIn(finished, QStringLiteral("a.pdf")), expected);
    QCOMPARE(contents(folder.filePath(expected)), QByteArray("downloaded"));
    // The file is moved and not copied: nothing may stay under the old name.
    QVERIFY(!QFile::exists(finished));
    for (const QString &name : appeared)
        QCOMPARE(contents(folder.filePath(name)), "the user's own " + name.toUtf8());
}

// Failure is reported as an empty name, and no empty file may be left behind under the wanted one.
void TestDownloadFolder::movingInAMissingFileFails()
{
    DownloadFolder folder(m_dir->path());
    QCOMPARE(folder.moveIn(folder.filePath(QStringLiteral("gone.part")), QStringLiteral("gone")), QString());
    QCOMPARE(entries(m_dir->path()), QStringList{});
}

void TestDownloadFolder::privateFolderIsTheProgramsAlone()
{
    // This folder does not exist yet, so asking for the private folder has to create both.
    const QString path = m_dir->filePath(QStringLiteral("Downloads"));
    QString privatePath;
    {
        // The inner scope ends the folder object's life before the last checks, which look at what
        // its destructor leaves on disk.
        DownloadFolder folder(path);
        QString error;
        privatePath = folder.privateFolder(&error);
        QVERIFY2(!privatePath.isEmpty(), qPrintable(error));
        // Inside the folder, so that moving a file out is a rename on one file system.
        QCOMPARE(QFileInfo(privatePath).absolutePath(), QFileInfo(path).absoluteFilePath());
        QVERIFY(QFileInfo(privatePath).fileName().startsWith(QLatin1String(".quillora-")));
        // Qt reports the current user's rights in the User bits beside the owner's. With those
        // masked out, exactly read, write and execute for the owner must remain, and nothing for
        // group or others.
        QCOMPARE(QFileInfo(privatePath).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Asking again gives the same folder, not a second one.
        QCOMPARE(folder.privateFolder(&error), privatePath);

        // What the engine left in it goes with it; a link in it is removed,
        // never followed.
        writeFile(QDir(privatePath).filePath(QStringLiteral("download-1")), "partial");
        writeFile(QDir(privatePath).filePath(QStringLiteral("download-2.download")), "partial");
        // Lies beside the download folder, so its loss could only come from following the link.
        const QString outside = m_dir->filePath(QStringLiteral("outside.txt"));
        writeFile(outside, "kept");
        QVERIFY(QFile::link(outside, QDir(privatePath).filePath(QStringLiteral("download-3"))));
        QVERIFY(folder.removePrivateFolder());
        QVERIFY(!QFileInfo::exists(privatePath));
        QCOMPARE(contents(outside), QByteArray("kept"));
        // Made again when needed; a finished file moved out stays.
        privatePath = folder.privateFolder(&error);
        QVERIFY(QFileInfo(privatePath).isDir());
        writeFile(QDir(privatePath).filePath(QStringLiteral("download-4")), "whole");
        QCOMPARE(folder.moveIn(QDir(privatePath).filePath(QStringLiteral("download-4")), QStringLiteral("a.pdf")),
            QStringLiteral("a.pdf"));
        // Left in place on purpose, so that the destructor meets a folder that is not empty.
        writeFile(QDir(privatePath).filePath(QStringLiteral("download-5.download")), "partial");
    }
    // And gone with the folder object, with what was left in it.
    QVERIFY(!QFileInfo::exists(privatePath));
    // Hidden entries are listed as well, so this also shows that no private folder of either round
    // remains.
    QCOMPARE(entries(path), QStringList{"a.pdf"});
}

void TestDownloadFolder::folderThatCannotBeWrittenSaysWhy_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("reason");

    QTest::newRow("a file where the folder should be") << false << "Not a directory";
    QTest::newRow("a folder without write permission") << true << "Permission denied";
}

void TestDownloadFolder::folderThatCannotBeWrittenSaysWhy()
{
    QFETCH(bool, readOnly);
    QFETCH(QString, reason);
    const QString path = m_dir->filePath(QStringLiteral("Downloads"));
    if (readOnly) {
        // Permission bits do not stop root, so the folder would be writable and no error would
        // come.
        if (geteuid() == 0)
            QSKIP("root writes in any folder");
        QVERIFY(QDir().mkpath(path));
        // The folder can still be listed and entered, but nothing can be created in it.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner));
    } else {
        writeFile(path, "not a folder");
    }
    DownloadFolder folder(path);
    QString error;
    QCOMPARE(folder.privateFolder(&error), QString());
    // The message names the folder first and ends with the system's own error text.
    QCOMPARE(error, path + QStringLiteral(" cannot be written: ") + reason);
    if (readOnly)
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestDownloadFolder::savedFileWithTheSameBytesIsFound_data()
{
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<QString>("since");
    QTest::addColumn<QByteArray>("coming");
    QTest::addColumn<bool>("found");

    // 16 bytes repeated 40000 times make 640000 bytes.
    const QByteArray large = QByteArray("0123456789abcdef").repeated(40000);
    QByteArray largeLastByte = large;
    // The last byte changes from 'f' to 'x' and the size stays, so a comparison that stops early
    // would call the two equal.
    largeLastByte.back() = 'x';
    QTest::newRow("the same bytes") << QByteArray("minutes") << "" << QByteArray("minutes") << true;
    // Both words have seven letters, so the size lets the file through and only the bytes tell
    // them apart.
    QTest::newRow("the same size, other bytes") << QByteArray("minutes") << "" << QByteArray("minuets") << false;
    QTest::newRow("another size") << QByteArray("minutes") << "" << QByteArray("minutes!") << false;
    // Read in parts: the parts after the first count.
    QTest::newRow("large, the same") << large << "" << large << true;
    QTest::newRow("large, the last byte other") << large << "" << largeLastByte << false;
    // What the user did to the saved file since.
    QTest::newRow("deleted") << QByteArray("minutes") << "deleted" << QByteArray("minutes") << false;
    // The saved file now holds seven '?' characters. Its size still matches, so the answer has to
    // come from its present bytes, not from what was saved.
    QTest::newRow("changed, as long as before") << QByteArray("minutes") << "changed" << QByteArray("minutes") << false;
    // Following the link would find equal bytes, yet the entry is no longer the file that was
    // saved, so it must not be found.
    QTest::newRow("a link to the same bytes in its place")
        << QByteArray("minutes") << "linked" << QByteArray("minutes") << false;
    QTest::newRow("not the program's: the same bytes, never saved by it")
        << QByteArray("minutes") << "not saved" << QByteArray("minutes") << false;
}

void TestDownloadFolder::savedFileWithTheSameBytesIsFound()
{
    QFETCH(QByteArray, saved);
    QFETCH(QString, since);
    QFETCH(QByteArray, coming);
    QFETCH(bool, found);
    DownloadFolder folder(m_dir->path());
    // Another saved file of the same size comes first: each is compared.
    writeFile(folder.filePath(QStringLiteral("other.docx")), QByteArray(saved.size(), '~'));
    // The '~' bytes match none of the incoming files, so a search that gave up after this
    // candidate would miss "minutes.docx".
    folder.noteSaved(QStringLiteral("other.docx"));
    writeFile(folder.filePath(QStringLiteral("minutes.docx")), saved);
    if (since != QLatin1String("not saved"))
        folder.noteSaved(QStringLiteral("minutes.docx"));
    if (since == QLatin1String("deleted")) {
        QVERIFY(QFile::remove(folder.filePath(QStringLiteral("minutes.docx"))));
    } else if (since == QLatin1String("changed")) {
        writeFile(folder.filePath(QStringLiteral("minutes.docx")), QByteArray(saved.size(), '?'));
    } else if (since == QLatin1String("linked")) {
        const QString outside = m_dir->filePath(QStringLiteral("elsewhere"));
        writeFile(outside, saved);
        QVERIFY(QFile::remove(folder.filePath(QStringLiteral("minutes.docx"))));
        QVERIFY(QFile::link(outside, folder.filePath(QStringLiteral("minutes.docx"))));
    }
    QString error;
    const QString privatePath = folder.privateFolder(&error);
    QVERIFY2(!privatePath.isEmpty(), qPrintable(error));
    const QString incoming = QDir(privatePath).filePath(QStringLiteral("download-1"));
    writeFile(incoming, coming);

    // The search has two steps: the folder narrows its saved files down by size, then sameBytes
    // reads the candidates. The second is static and gets the path and names handed to it, so it
    // needs no folder object.
    const QStringList candidates = folder.savedOfSize(QFileInfo(incoming).size());
    QCOMPARE(DownloadFolder::sameBytes(incoming, folder.path(), candidates),
        found ? QStringLiteral("minutes.docx") : QString());
    // Only read: both files are as they were.
    QCOMPARE(contents(incoming), coming);
}

QTEST_GUILESS_MAIN(TestDownloadFolder)
#include "test_download_folder.moc"
