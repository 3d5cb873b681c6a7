#include "downloads/SafeFileName.h"

#include <QStringList>

namespace SafeFileName {
namespace {

// The extension is the part from the last dot, unless that dot starts the
// name or the part is too long to be one.
qsizetype extensionStart(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || name.size() - dot > 16)
        return name.size();
    return dot;
}

bool isStripped(QChar c)
{
    return c == QLatin1Char('.') || c.isSpace();
}

QString truncatedToBytes(const QString &text, int maxBytes)
{
    QString result;
    int bytes = 0;
    for (qsizetype i = 0; i < text.size();) {
        // Surrogate pairs stay together.
        const qsizetype length = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QString piece = text.mid(i, length);
        const int pieceBytes = static_cast<int>(piece.toUtf8().size());
        if (bytes + pieceBytes > maxBytes)
            break;
        result += piece;
        bytes += pieceBytes;
        i += length;
    }
    return result;
}

} // namespace

QString plain(const QString &suggested, const QString &fallback)
{
    QString name;
    name.reserve(suggested.size());
    for (const QChar c : suggested) {
        if (c.category() != QChar::Other_Control)
            name += c;
    }
    const qsizetype separator = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    name = name.mid(separator + 1);

    qsizetype first = 0;
    qsizetype last = name.size();
    while (first < last && isStripped(name.at(first)))
        ++first;
    while (last > first && isStripped(name.at(last - 1)))
        --last;
    name = name.mid(first, last - first);

    if (name.toUtf8().size() > MaxBytes) {
        const qsizetype dot = extensionStart(name);
        const QString extension = name.mid(dot);
        const int extensionBytes = static_cast<int>(extension.toUtf8().size());
        name = truncatedToBytes(name.left(dot), MaxBytes - extensionBytes).trimmed() + extension;
    }
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        return fallback;
    return name;
}

QString numbered(const QString &name, int number)
{
    const qsizetype dot = extensionStart(name);
    return name.left(dot) + QStringLiteral(" (%1)").arg(number) + name.mid(dot);
}

QString unique(const QString &name, const std::function<bool(const QString &)> &taken)
{
    if (!taken(name))
        return name;
    for (int number = 1;; ++number) {
        const QString candidate = numbered(name, number);
        if (!taken(candidate))
            return candidate;
    }
}

} // namespace SafeFileName
