#pragma once

#include <string>

namespace platform {

// Hands an address to the desktop's own opener, byte for byte, and does not
// wait for it: returns whether the request could be handed over. An address
// holding a NUL byte is refused, since the systems' calls would cut it there
// and open another address.
//
// Windows: ShellExecuteA with the desktop window as owner, "open", no
// parameters and no folder, shown normally; the bytes are the program's own
// 8-bit text, not widened. Elsewhere: xdg-open, found on PATH, started
// detached with the address as its one argument (no shell), reading and
// writing nothing of the program's terminal.
bool openAddress(const std::string &address);

} // namespace platform
