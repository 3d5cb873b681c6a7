/*
 * Checks that opening an address leaves the terminal alone, with this executable in two parts:
 * started plainly it runs the test, started with --open and an address it calls
 * DesktopShell::open(). The test puts a script named xdg-open first in PATH, runs itself as the
 * child and then reads the files that caught the output.
 */
#include "desktop/DesktopShell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A file that cannot be opened reads as empty, just like one without content.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestDesktopShell : public QObject
{
    Q_OBJECT

private slots:
    void openerPrintsNothingToTheTerminal();
};

// The program hands the address over from a process whose terminal output
// the test keeps in files; the stand-in opener prints, as a real one may.
void TestDesktopShell::openerPrintsNothingToTheTerminal()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString opener = dir.filePath(QStringLiteral("xdg-open"));
    const QString record = dir.filePath(QStringLiteral("opened"));
    {
        // The block closes the script before it is run; Linux refuses to execute a file still open
        // for writing.
        QFile script(opener);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The record is written under another name and then renamed, so once it exists it is
        // complete.
        script.write("#!/bin/sh\n"
                     "echo \"out: $1\"\n"
                     "echo \"err: $1\" >&2\n"
                     "printf '%s' \"$1\" >\"$QUILLORA_OPENED.tmp\" && mv \"$QUILLORA_OPENED.tmp\" \"$QUILLORA_OPENED\"\n");
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }

    const QByteArray address = "mailto:someone@example.org?subject=%1B%5D0%3Bowned%07";
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), dir.path() + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
    environment.insert(QStringLiteral("QUILLORA_OPENED"), record);
    child.setProcessEnvironment(environment);
    child.setStandardOutputFile(dir.filePath(QStringLiteral("stdout")));
    child.setStandardErrorFile(dir.filePath(QStringLiteral("stderr")));
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--open"), QString::fromLatin1(address)});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);

    // The opener runs on after the program has returned.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 30000);
    QCOMPARE(contents(record), address);
    // It wrote its lines before the record: they are wherever they went.
    QCOMPARE(contents(dir.filePath(QStringLiteral("stdout"))), QByteArray());
    QCOMPARE(contents(dir.filePath(QStringLiteral("stderr"))), QByteArray());
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // Decided before QTest sees the arguments, as it would not know --open. The exit code carries
    // the result back to the test.
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--open"))
        return DesktopShell::open(arguments.at(2).toLatin1()) ? 0 : 1;
    TestDesktopShell test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_desktop_shell.moc"
