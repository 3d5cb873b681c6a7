/*
 * Sends addresses through one replaceable opener, which hands them to the platform layer by
 * default.
 */
#include "desktop/DesktopShell.h"

#include "platform/OpenAddress.h"

namespace DesktopShell {
namespace {

bool openWithPlatform(const QByteArray &address)
{
    return platform::openAddress(address.toStdString());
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
    // An empty opener restores the platform default, so open() has a function to call.
    currentOpener() = opener ? std::move(opener) : Opener(openWithPlatform);
}

} // namespace DesktopShell
