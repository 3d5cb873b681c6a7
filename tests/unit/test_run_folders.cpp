#include "downloads/RunFolders.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Made a minute ago, as a killed run's folder is by the time the next starts.
void age(const QString &path)
{
    QVERIFY(QProcess::execute(QStringLiteral("touch"), {QStringLiteral("-h"), QStringLiteral("-d"),
                                                        QStringLiteral("1 minute ago"), path}) == 0);
}

QString makeFolder(const QString &path, bool aged = true)
{
    QDir().mkpath(path);
    QFile file(QDir(path).filePath(QStringLiteral("1.pdf")));
    file.open(QIODevice::WriteOnly);
    file.write("left");
    file.close();
    if (aged)
        age(path);
    return path;
}

// Another process holds the folder's lock: this one cannot take it.
bool heldByAnother(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return !taken;
}

} // namespace

// A killed run's folders go at the next start; a live run's, one being made,
// and anything not a folder of ours stay.
class TestRunFolders : public QObject
{
    Q_OBJECT

private slots:
    void leftoversOfEndedRunsGo();
    void foldersOfThisRunStayAfterItEnds();
};

void TestRunFolders::leftoversOfEndedRunsGo()
{
    QTemporaryDir parent;
    QVERIFY(parent.isValid());
    const QString prefix = QStringLiteral("quillora-shown-");
    const QString killed = makeFolder(parent.filePath(prefix + QStringLiteral("killed")));
    const QString live = makeFolder(parent.filePath(prefix + QStringLiteral("live")));
    const QString fresh = makeFolder(parent.filePath(prefix + QStringLiteral("fresh")), false);
    const QString other = makeFolder(parent.filePath(QStringLiteral("someone-else")));
    const QString outside = makeFolder(parent.filePath(QStringLiteral("outside")));
    QVERIFY(QFile::link(outside, parent.filePath(prefix + QStringLiteral("link"))));
    QFile plain(parent.filePath(prefix + QStringLiteral("file")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();

    // Another running instance holds its folder as the program does.
    QProcess holder;
    holder.start(QStringLiteral("flock"), {QStringLiteral("--nonblock"), QStringLiteral("--no-fork"), live, QStringLiteral("sleep"), QStringLiteral("60")});
    QVERIFY(holder.waitForStarted());
    QTRY_VERIFY(heldByAnother(live));
    age(live);

    RunFolders::removeLeftovers(parent.path(), prefix);
    QVERIFY(!QFileInfo::exists(killed));
    QVERIFY(QFileInfo::exists(QDir(live).filePath(QStringLiteral("1.pdf"))));
    QVERIFY(QFileInfo::exists(QDir(fresh).filePath(QStringLiteral("1.pdf"))));
    QVERIFY(QFileInfo::exists(QDir(other).filePath(QStringLiteral("1.pdf"))));
    QVERIFY(QFileInfo::exists(QDir(outside).filePath(QStringLiteral("1.pdf"))));
    QVERIFY(QFileInfo::exists(plain.fileName()));

    // Once that instance has ended, its folder is a leftover too.
    holder.kill();
    QVERIFY(holder.waitForFinished());
    RunFolders::removeLeftovers(parent.path(), prefix);
    QVERIFY(!QFileInfo::exists(live));
}

// The lock a run holds ends with it, however it ends: a child that holds a
// folder and is killed leaves it for the next run.
void TestRunFolders::foldersOfThisRunStayAfterItEnds()
{
    QTemporaryDir parent;
    const QString prefix = QStringLiteral(".quillora-");
    const QString mine = makeFolder(parent.filePath(prefix + QStringLiteral("mine")));
    const RunFolders::Held held(mine);
    // Held by this process: another run's sweep, here a child's, leaves it.
    QProcess sweep;
    sweep.start(QStringLiteral("flock"), {QStringLiteral("--nonblock"), mine, QStringLiteral("true")});
    QVERIFY(sweep.waitForFinished());
    QVERIFY2(sweep.exitCode() != 0, "the folder is locked while this run lives");
    RunFolders::removeLeftovers(parent.path(), prefix);
    QVERIFY(QFileInfo::exists(QDir(mine).filePath(QStringLiteral("1.pdf"))));
}

QTEST_GUILESS_MAIN(TestRunFolders)

#include "test_run_folders.moc"
