#pragma once

#include <QByteArray>

#include <functional>

// Opens an address in the desktop's default browser, byte for byte: no URL
// class re-normalises it on the way (QUrl would turn "%2e" into ".").
namespace DesktopShell {

// Fire-and-forget: returns whether the request could be handed over.
bool open(const QByteArray &address);

// Tests and other platforms may replace how the address is handed over.
using Opener = std::function<bool(const QByteArray &address)>;
void setOpener(Opener opener);

} // namespace DesktopShell
