#pragma once

#include <string_view>

// The names Windows will not take for a file, wherever a name is made: a
// name saved on Linux means the same when it is copied to Windows.
namespace platform {

// The characters Windows refuses in a name (a colon would open an
// alternate data stream there).
bool isRefusedInWindowsNames(char32_t c);

// Whether Windows takes the name (UTF-16) for a device: CON, PRN, AUX, NUL,
// COM1 to COM9 and LPT1 to LPT9 (and the ports numbered ¹, ² and ³), in any
// case, whatever follows the first dot, with white space around the stem.
bool isWindowsDeviceName(std::u16string_view name);

} // namespace platform
