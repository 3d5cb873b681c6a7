#pragma once

class QWebEnginePage;

// How long a test waits for a window to show: the first one of a test starts
// the browser engine, and while many tests start at once on a busy machine
// even a plain window can take longer than Qt's default 5 s.
inline constexpr int windowExposedTimeout = 30000;

// `milliseconds`, grown with the machine's load: in proportion to the
// runnable work beyond one task per core (the one-minute load average), up to
// four times. A wait that holds on an idle machine then holds on a shared one.
int loadScaled(int milliseconds);

// Waits until the page has answered a script in the page's own world and one
// in the program's, each given after everything sent to the engine before:
// the input and the calls made before it have been handled, so that what they
// would have started has started. Proves that nothing happened without a
// fixed sleep. Checks with QVERIFY.
void settle(QWebEnginePage *page);
