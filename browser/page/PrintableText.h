#pragma once

#include <QString>

// Text from a page, made safe for a terminal or a log: control characters
// (C0, DEL, C1) and the controls that reorder text on screen are written as
// escapes (\n, \x1b, \u{202e}), and so is the backslash, so that nothing a
// page sends can move the cursor, retitle the terminal or hide what follows.
QString printableText(const QString &text);
