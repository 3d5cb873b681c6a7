/*
 * Tests how DownloadFolder gives out names, in a new temporary folder for each row. reserve()
 * turns a suggestion into a name that is free both on disk and among those held, release() gives a
 * held name back, and moveIn() brings a finished file in under a name that is free at that later
 * moment. The tests place files, links and reservations first, then compare the name returned and
 * what lies in the folder.
 */
#include "downloads/DownloadFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// A failure to open returns from this helper only, though the test is still marked as failed. The
// file is closed when it goes out of scope.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened reads as empty, which still fails the tests here because they
// compare with text that is not empty.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList entries(const QString &folder)
{
    // Without the System filter Qt leaves dangling links out, and the count after a reservation
    // would be wrong for the row that has one.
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
    void movingInNeverReplaces_data();
    void movingInNeverReplaces();
    void movingInAMissingFileFails();

private:
    // Deletes the folder and its content when it is replaced or the test object ends.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDownloadFolder::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestDownloadFolder::reservedNameIsFree_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("links");
    // Names of links that point to nothing, beside the ordinary files; the next column holds names
    // reserved before the one under test.
    QTest::addColumn<QStringList>("heldBefore");
    QTest::addColumn<QString>("suggested");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty folder") << QStringList{} << QStringList{} << QStringList{} << "a.pdf" << "a.pdf";
    QTest::newRow("file of that name") << QStringList{"a.pdf"} << QStringList{} << QStringList{} << "a.pdf" << "a (1).pdf";
    QTest::newRow("dangling link of that name")
        << QStringList{} << QStringList{"a.pdf"} << QStringList{} << "a.pdf" << "a (1).pdf";
    // The partial file alone makes the name taken, although "a.pdf" itself does not exist. The
    // number goes before the extension.
    QTest::newRow("partial file of that name")
        << QStringList{"a.pdf.part"} << QStringList{} << QStringList{} << "a.pdf" << "a (1).pdf";
    QTest::newRow("engine's partial file of that name")
        << QStringList{"a.pdf.part.download"} << QStringList{} << QStringList{} << "a.pdf" << "a (1).pdf";
    QTest::newRow("held by a running download")
        << QStringList{} << QStringList{} << QStringList{"a.pdf"} << "a.pdf" << "a (1).pdf";
    // Disk and reservations are searched together: the name itself is on disk and copy 1 is held,
    // so copy 2 is given.
    QTest::newRow("copies taken in both ways")
        << QStringList{"a.pdf"} << QStringList{} << QStringList{"a (1).pdf"} << "a.pdf" << "a (2).pdf";
    // The folders in the suggestion are dropped before the search, which then finds "evil.doc"
    // taken.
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
    // QFile::exists() follows a link and would report this one as absent, so the name must be
    // found taken by other means.
    for (const QString &name : links)
        QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("nowhere")), folder.filePath(name)));
    // These names must be granted as asked, or the row would not start from the state it
    // describes.
    for (const QString &name : heldBefore)
        QCOMPARE(folder.reserve(name, QStringLiteral("fallback.bin")), name);

    const QString name = folder.reserve(suggested, QStringLiteral("fallback.bin"));
    QCOMPARE(name, expected);
    // The reservation is kept in the object alone, as the unchanged number of entries below
    // confirms.
    QVERIFY(folder.isTaken(name));
    // Reserving writes nothing.
    QCOMPARE(entries(m_dir->path()).size(), files.size() + links.size());
}

void TestDownloadFolder::releasedNameIsFreeAgain()
{
    DownloadFolder folder(m_dir->path());
    QCOMPARE(folder.reserve(QStringLiteral("a.pdf"), {}), QStringLiteral("a.pdf"));
    QCOMPARE(folder.reserve(QStringLiteral("a.pdf"), {}), QStringLiteral("a (1).pdf"));
    // Frees the first name while "a (1).pdf" stays held, so the next request gets the plain name
    // again.
    folder.release(QStringLiteral("a.pdf"));
    QVERIFY(!folder.isTaken(QStringLiteral("a.pdf")));
    QCOMPARE(folder.reserve(QStringLiteral("a.pdf"), {}), QStringLiteral("a.pdf"));
}

void TestDownloadFolder::movingInNeverReplaces_data()
{
    QTest::addColumn<QStringList>("appeared");
    QTest::addColumn<QStringList>("heldByOthers");
    QTest::addColumn<QString>("expected");

    QTest::newRow("name still free") << QStringList{} << QStringList{} << "a.pdf";
    QTest::newRow("name appeared meanwhile") << QStringList{"a.pdf"} << QStringList{} << "a (1).pdf";
    QTest::newRow("name and first copy appeared") << QStringList{"a.pdf", "a (1).pdf"} << QStringList{} << "a (2).pdf";
    // Copy 1 exists nowhere on disk, but another download holds it, so the file moves on to copy
    // 2.
    QTest::newRow("copy held by another download") << QStringList{"a.pdf"} << QStringList{"a (1).pdf"} << "a (2).pdf";
}

void TestDownloadFolder::movingInNeverReplaces()
{
    QFETCH(QStringList, appeared);
    QFETCH(QStringList, heldByOthers);
    QFETCH(QString, expected);

    DownloadFolder folder(m_dir->path());
    // Reserved before the other files are written, as a name is chosen at the start of a download
    // and may be taken by its end.
    QCOMPARE(folder.reserve(QStringLiteral("a.pdf"), {}), QStringLiteral("a.pdf"));
    for (const QString &name : heldByOthers)
        QCOMPARE(folder.reserve(name, {}), name);
    const QString finished = folder.filePath(QStringLiteral("a.pdf.part"));
    writeFile(finished, "downloaded");
    for (const QString &name : appeared)
        writeFile(folder.filePath(name), "the user's own " + name.toUtf8());

    // The download's own reservation does not stand in its way: with nothing else there, it gets
    // "a.pdf".
    QCOMPARE(folder.moveIn(finished, QStringLiteral("a.pdf")), expected);
    QCOMPARE(contents(folder.filePath(expected)), QByteArray("downloaded"));
    QVERIFY(!QFile::exists(finished));
    // The content of each file includes its name, so an overwritten file and two that changed
    // places would both be noticed.
    for (const QString &name : appeared)
        QCOMPARE(contents(folder.filePath(name)), "the user's own " + name.toUtf8());
}

void TestDownloadFolder::movingInAMissingFileFails()
{
    DownloadFolder folder(m_dir->path());
    // An empty name reports the failure, and nothing is created in the folder.
    QCOMPARE(folder.moveIn(folder.filePath(QStringLiteral("gone.part")), QStringLiteral("gone")), QString());
    QCOMPARE(entries(m_dir->path()), QStringList{});
}

QTEST_GUILESS_MAIN(TestDownloadFolder)
#include "test_download_folder.moc"
