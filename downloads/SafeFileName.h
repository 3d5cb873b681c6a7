#pragma once

#include <QString>

#include <functional>

// File names for things saved from the web. A server or a page suggests a
// name; the name is joined to a folder, so it must never be able to leave
// that folder nor replace what is already there.
namespace SafeFileName {

// The name reduced to one plain file name: its last path component (either
// slash separates), without control characters, without leading or trailing
// dots and white space, at most MaxBytes bytes of UTF-8 (the extension kept).
// A name that reduces to nothing, "." or ".." becomes `fallback`.
inline constexpr int MaxBytes = 200;
QString plain(const QString &suggested, const QString &fallback = QStringLiteral("download"));

// "name (n).ext", as browsers number copies.
QString numbered(const QString &name, int number);

// `name` if it is free, otherwise the first free numbered copy of it.
QString unique(const QString &name, const std::function<bool(const QString &)> &taken);

} // namespace SafeFileName
