#pragma once

#include <QString>

#include <functional>

// File names for things saved from the web. A server or a page suggests a
// name; the name is joined to a folder, so it must never be able to leave
// that folder nor replace what is already there.
namespace SafeFileName {

// The name reduced to one plain file name that means the same on every
// system and shows what it is: a raw UTF-8 name cut inside its last
// character decoded as far as it is whole (the engine hands it over as
// Latin-1), its last path component (either slash
// separates), without control or format characters (bidirectional controls,
// zero-width characters), the characters Windows refuses replaced by "_",
// without leading or trailing dots and white space, a Windows device name
// ("CON", "com1.txt") changed by a "_" after it, at most MaxBytes bytes of
// UTF-8 (the extension kept). A name that is only an extension (".pdf")
// becomes "download.pdf"; one that reduces to nothing, "." or ".." becomes
// `fallback` reduced the same way, or "download" when nothing is left of
// that either. The Windows rules are platform/WindowsNames'.
inline constexpr int MaxBytes = 200;
QString plain(const QString &suggested, const QString &fallback = QStringLiteral("download"));

// The extension with its dot (".pdf"), or nothing: the part from the last
// dot, unless that dot starts the name or the part is too long to be one.
QString extension(const QString &name);

// "name (n).ext", as browsers number copies.
QString numbered(const QString &name, int number);

// `name` if it is free, otherwise the first free numbered copy of it.
QString unique(const QString &name, const std::function<bool(const QString &)> &taken);

} // namespace SafeFileName
