#pragma once

#include <QString>

// Files that run or start something when the desktop opens them: programs,
// scripts, installers, launchers (a .desktop entry runs the command it
// names), by their name (a list like the one Chromium keeps of dangerous
// download types), by what the desktop takes them for, and by an execute
// bit. Such a file is shown in its folder, never opened from the program.
namespace ProgramFile {

bool launches(const QString &path);

} // namespace ProgramFile
