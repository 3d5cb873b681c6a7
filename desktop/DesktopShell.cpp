#include "desktop/DesktopShell.h"

#ifdef Q_OS_WIN
#include <qt_windows.h>
#include <shellapi.h>
#else
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#endif

namespace DesktopShell {
namespace {

bool openWithPlatform(const QByteArray &address)
{
#ifdef Q_OS_WIN
    // The address as the bytes it is, not widened: the shell reads it as the
    // program's own 8-bit text.
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteA(GetDesktopWindow(), "open", address.constData(), nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;
#else
    // One argument, no shell: nothing in the address can become a command.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty())
        return false;
    // What the opener and the programs it starts print can carry the
    // address, and the terminal is not theirs to write to.
    QProcess opener;
    opener.setProgram(program);
    opener.setArguments({QString::fromLatin1(address)});
    opener.setStandardInputFile(QProcess::nullDevice());
    opener.setStandardOutputFile(QProcess::nullDevice());
    opener.setStandardErrorFile(QProcess::nullDevice());
    return opener.startDetached();
#endif
}

Opener &currentOpener()
{
    static Opener opener = openWithPlatform;
    return opener;
}

} // namespace

bool open(const QByteArray &address)
{
    return currentOpener()(address);
}

void setOpener(Opener opener)
{
    currentOpener() = opener ? std::move(opener) : Opener(openWithPlatform);
}

} // namespace DesktopShell
