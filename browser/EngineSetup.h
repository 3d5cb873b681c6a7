#pragma once

namespace browser {

// Must run before the application object is created. Keeps the engine's
// start-up diagnostics off the terminal. Draws pages in
// software, without loading OpenGL, where there is no graphics device, and keeps the engine's sandbox
// on, except as root, where Chromium cannot start with it; then it is turned
// off and one line on stderr says so.
void prepareEngine();

// Whether prepareEngine() chose software drawing for this run.
bool drawsInSoftware();

} // namespace browser
