#include "downloads/SafeFileName.h"

#include "platform/WindowsNames.h"

#include <QList>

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

// Control characters, and format characters: bidirectional controls that
// show "report\u202Efdp.exe" as "reportexe.pdf", zero-width characters that
// vanish from view, tag characters.
bool isHidden(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_Format;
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

// The suggestion as a plain name, or nothing when nothing plain is left of it.
QString reduced(const QString &suggested)
{
    QString name;
    name.reserve(suggested.size());
    for (const char32_t c : suggested.toUcs4()) {
        if (!isHidden(c))
            name += QString::fromUcs4(&c, 1);
    }
    const qsizetype separator = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    name = name.mid(separator + 1);
    for (QChar &c : name) {
        if (platform::isRefusedInWindowsNames(c.unicode()))
            c = QLatin1Char('_');
    }

    qsizetype first = 0;
    qsizetype last = name.size();
    while (first < last && isStripped(name.at(first)))
        ++first;
    while (last > first && isStripped(name.at(last - 1)))
        --last;
    // ".pdf" is a name that is all extension.
    const bool onlyExtension = name.left(first).contains(QLatin1Char('.'));
    name = name.mid(first, last - first);
    if (onlyExtension && !name.isEmpty() && !name.contains(QLatin1Char('.')))
        name = QStringLiteral("download.") + name;
    if (platform::isWindowsDeviceName(std::u16string_view(QStringView(name).utf16(), name.size()))) {
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        name.insert(dot < 0 ? name.size() : dot, QLatin1Char('_'));
    }

    if (name.toUtf8().size() > MaxBytes) {
        const qsizetype dot = extensionStart(name);
        const QString extension = name.mid(dot);
        const int extensionBytes = static_cast<int>(extension.toUtf8().size());
        name = truncatedToBytes(name.left(dot), MaxBytes - extensionBytes).trimmed() + extension;
    }
    if (name.startsWith(QLatin1Char('.')))
        return {};
    return name;
}

} // namespace

QString plain(const QString &suggested, const QString &fallback)
{
    QString name = reduced(suggested);
    if (name.isEmpty())
        name = reduced(fallback);
    return name.isEmpty() ? QStringLiteral("download") : name;
}

QString extension(const QString &name)
{
    return name.mid(extensionStart(name));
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
