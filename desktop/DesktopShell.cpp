#include "desktop/DesktopShell.h"

#ifdef Q_OS_WIN
#include <qt_windows.h>
#include <shellapi.h>
#include <QString>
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
    const std::wstring wide = QString::fromLatin1(address).toStdWString();
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(GetDesktopWindow(), L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;
#else
    // One argument, no shell: nothing in the address can become a command.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty())
        return false;
    return QProcess::startDetached(program, {QString::fromLatin1(address)});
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
