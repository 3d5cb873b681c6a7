#pragma once

#include <QByteArray>

namespace browser {

// Must run before the application object is created. Keeps the engine's
// start-up diagnostics off the terminal. Draws pages in
// software, without loading OpenGL, where there is no graphics device, and keeps the engine's sandbox
// on, except as root, where Chromium cannot start with it; then it is turned
// off and one line on stderr says so. Adds the program's start switches
// (withProgramSwitches) to the engine's.
void prepareEngine();

// The engine's start switches (as in QTWEBENGINE_CHROMIUM_FLAGS) with the
// program's own added: pages get no File System Access pickers, which would
// let a page name files for the program to write. A list of features the
// engine is told to leave out already is extended, not replaced.
QByteArray withProgramSwitches(const QByteArray &switches);

// Whether prepareEngine() chose software drawing for this run.
bool drawsInSoftware();

} // namespace browser
