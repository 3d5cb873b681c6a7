#include "downloads/SafeFileName.h"

#include "platform/WindowsNames.h"

#include <QList>

#include <optional>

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

// Bytes the engine took for Latin-1 that are UTF-8 cut short inside the last
// character: the valid UTF-8 before it, or nothing when they are not. A
// Latin-1 word passes only when it is made of UTF-8 sequences, or ends in a
// lead byte with a continuation byte after it (a C1 control or a sign such as
// "©" after an accented letter, which Latin-1 text does not have).
std::optional<QString> cutUtf8(QStringView word)
{
    QByteArray bytes;
    bytes.reserve(word.size());
    bool high = false;
    for (const QChar c : word) {
        if (c.unicode() > 0xFF)
            return std::nullopt;
        high = high || c.unicode() >= 0x80;
        bytes.append(char(c.unicode()));
    }
    if (!high)
        return std::nullopt;
    int whole = 0;
    for (qsizetype i = 0; i < bytes.size();) {
        const auto lead = uchar(bytes.at(i));
        if (lead < 0x80) {
            ++i;
            continue;
        }
        const int needed = (lead >= 0xC2 && lead <= 0xDF) ? 1 : (lead >= 0xE0 && lead <= 0xEF) ? 2 : (lead >= 0xF0 && lead <= 0xF4) ? 3 : -1;
        if (needed < 0)
            return std::nullopt;
        qsizetype length = 1;
        while (length <= needed && i + length < bytes.size() && (uchar(bytes.at(i + length)) & 0xC0) == 0x80)
            ++length;
        if (length == needed + 1) {
            ++whole;
            i += length;
            continue;
        }
        // Broken before the end: not UTF-8 that was cut.
        if (i + length < bytes.size() || (whole == 0 && length < 2))
            return std::nullopt;
        const QString valid = QString::fromUtf8(bytes.left(i));
        if (valid.contains(QChar::ReplacementCharacter))
            return std::nullopt;
        return valid;
    }
    return std::nullopt;
}

// The engine decodes a raw 8-bit name word by word (words part at spaces and
// tabs): UTF-8 where a word is valid UTF-8, Latin-1 where not. So a name cut
// inside a character comes with its last word as "Ã©Ã©Ã".
QString withCutUtf8Decoded(const QString &suggested)
{
    QString name;
    qsizetype start = 0;
    while (start < suggested.size()) {
        qsizetype end = start;
        while (end < suggested.size() && suggested.at(end) != QLatin1Char(' ') && suggested.at(end) != QLatin1Char('\t'))
            ++end;
        const QStringView word = QStringView(suggested).mid(start, end - start);
        if (end == suggested.size()) {
            name += cutUtf8(word).value_or(word.toString());
            break;
        }
        name += word;
        name += suggested.at(end);
        start = end + 1;
    }
    return name;
}

// The suggestion as a plain name, or nothing when nothing plain is left of it.
QString reduced(const QString &suggested)
{
    QString name;
    name.reserve(suggested.size());
    for (const char32_t c : withCutUtf8Decoded(suggested).toUcs4()) {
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
