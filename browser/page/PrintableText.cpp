/*
 * Rewrites a string one code point at a time, replacing characters that could act on the output
 * with visible escapes.
 */
#include "browser/page/PrintableText.h"

#include <QList>

namespace {

bool reordersText(char32_t ch)
{
    return (ch >= 0x202A && ch <= 0x202E) || (ch >= 0x2066 && ch <= 0x2069) || ch == 0x200E || ch == 0x200F
        || ch == 0x061C;
}

} // namespace

QString printableText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // Whole code points, so a character outside the 16-bit range is not split into surrogates.
    for (const uint code : text.toUcs4()) {
        const char32_t ch = code;
        switch (ch) {
        case U'\\': out += QLatin1String("\\\\"); continue;
        case U'\n': out += QLatin1String("\\n"); continue;
        case U'\r': out += QLatin1String("\\r"); continue;
        case U'\t': out += QLatin1String("\\t"); continue;
        default: break;
        }
        if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0))
            out += QStringLiteral("\\x%1").arg(uint(ch), 2, 16, QLatin1Char('0'));
        else if (reordersText(ch))
            out += QStringLiteral("\\u{%1}").arg(uint(ch), 4, 16, QLatin1Char('0'));
        else
            out += QString::fromUcs4(&ch, 1);
    }
    return out;
}
