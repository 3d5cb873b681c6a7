/*
 * Supplies the window frame's look, either built in or read from an INI skin file. SkinLook::read
 * checks the file and its version, then lets a Reader overwrite the defaults key by key, so a key
 * left out keeps its default. The Reader remembers its first failure and ignores later keys, which
 * lets read() make its calls in a row and check once at the end. toneFor tells which of the two
 * tones suits a window colour.
 */
#include "skin/SkinLook.h"

#include "skin/Contrast.h"

#include <QFile>
#include <QSettings>

#include <cmath>

namespace {

constexpr int skinVersion = 1;

class Reader
{
public:
    explicit Reader(QSettings &settings)
        : m_settings(settings)
    {
    }

    // A missing key leaves the target as it is; a value that is no whole number or lies outside
    // the bounds, both of which are allowed, fails the whole read. For a border width with bounds
    // 1 and 32, "32" is taken and "33" is not.
    void number(const char *key, int &target, int lowest, int highest)
    {
        const QVariant value = m_settings.value(QLatin1String(key));
        if (!value.isValid() || failed())
            return;
        bool ok = false;
        const int n = value.toString().trimmed().toInt(&ok);
        if (!ok || n < lowest || n > highest) {
            fail(QLatin1String(key), value.toString());
            return;
        }
        target = n;
    }

    void real(const char *key, qreal &target, qreal lowest, qreal highest)
    {
        const QVariant value = m_settings.value(QLatin1String(key));
        if (!value.isValid() || failed())
            return;
        bool ok = false;
        const qreal n = value.toString().trimmed().toDouble(&ok);
        if (!ok || n < lowest || n > highest) {
            fail(QLatin1String(key), value.toString());
            return;
        }
        target = n;
    }

    void colour(const QString &key, QColor &target)
    {
        const QVariant value = m_settings.value(key);
        if (!value.isValid() || failed())
            return;
        const QString text = value.toString().trimmed();
        const QColor c = QColor::fromString(text);
        // QColor also understands names such as "red"; the test for # limits the file to hex
        // notation.
        if (!text.startsWith(QLatin1Char('#')) || !c.isValid()) {
            fail(key, text);
            return;
        }
        target = c;
    }

    bool failed() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }
    // Keeps the first failure only, so the message names the key that went wrong first.
    void fail(const QString &key, const QString &value)
    {
        if (m_error.isEmpty())
            m_error = QStringLiteral("%1 has the unusable value \"%2\"").arg(key, value);
    }

private:
    QSettings &m_settings;
    QString m_error;
};

// The prefix joins the section name directly: "Dark" with Frame and Fill reads DarkFrame/Fill, an
// empty prefix reads Frame/Fill.
void readColours(Reader &r, const QString &prefix, SkinLook &look)
{
    auto key = [&prefix](const char *section, const char *name) {
        return prefix + QLatin1String(section) + QLatin1Char('/') + QLatin1String(name);
    };
    r.colour(key("Frame", "Fill"), look.frameFill);
    r.colour(key("Frame", "OutlineActive"), look.outlineActive);
    r.colour(key("Frame", "OutlineInactive"), look.outlineInactive);
    r.colour(key("Caption", "FillActive"), look.captionFillActive);
    r.colour(key("Caption", "FillInactive"), look.captionFillInactive);
    r.colour(key("Caption", "Separator"), look.captionSeparator);
    r.colour(key("Buttons", "HoverFill"), look.buttonHoverFill);
    r.colour(key("Buttons", "PressedFill"), look.buttonPressedFill);
    r.colour(key("Buttons", "CloseHoverFill"), look.closeHoverFill);
    r.colour(key("Buttons", "ClosePressedFill"), look.closePressedFill);
    r.colour(key("Buttons", "CloseHoverGlyph"), look.closeHoverGlyph);
}

// Copies colours only; name, tone and measures stay. A colour added to SkinLook has to be added
// here and in readColours, or a dark look would keep its light value.
void takeColours(SkinLook &look, const SkinLook &from)
{
    look.frameFill = from.frameFill;
    look.outlineActive = from.outlineActive;
    look.outlineInactive = from.outlineInactive;
    look.captionFillActive = from.captionFillActive;
    look.captionFillInactive = from.captionFillInactive;
    look.captionSeparator = from.captionSeparator;
    look.buttonHoverFill = from.buttonHoverFill;
    look.buttonPressedFill = from.buttonPressedFill;
    look.closeHoverFill = from.closeHoverFill;
    look.closePressedFill = from.closePressedFill;
    look.closeHoverGlyph = from.closeHoverGlyph;
}

} // namespace

// The light look is simply the member defaults. The dark one starts from them too, so the measures
// and the three colours of the close button are the same in both.
SkinLook SkinLook::builtIn(Tone tone)
{
    SkinLook look;
    if (tone == Light)
        return look;
    look.name = QStringLiteral("Built-in dark");
    look.tone = Dark;
    look.frameFill = QColor(0x2b, 0x2d, 0x30);
    look.outlineActive = QColor(0x5a, 0x8f, 0xd8);
    look.outlineInactive = QColor(0x50, 0x53, 0x58);
    look.captionFillActive = QColor(0x2b, 0x2d, 0x30);
    // Behind the button-shadow colour, which a dark desktop makes near black.
    look.captionFillInactive = QColor(0x70, 0x73, 0x78);
    look.captionSeparator = QColor(0x45, 0x48, 0x4c);
    look.buttonHoverFill = QColor(0x3e, 0x41, 0x46);
    look.buttonPressedFill = QColor(0x4b, 0x4f, 0x55);
    return look;
}

SkinLook::Tone SkinLook::toneFor(const QColor &window)
{
    // Where white and black text stand out equally: (1 + 0.05) / (L + 0.05)
    // equals (L + 0.05) / 0.05.
    const qreal balance = std::sqrt(1.05 * 0.05) - 0.05;
    return contrast::luminance(window) < balance ? Dark : Light;
}

std::optional<SkinLook> SkinLook::read(const QString &path, QString *error, Tone tone)
{
    auto failWith = [error](const QString &reason) -> std::optional<SkinLook> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    // QSettings takes a missing file for an empty one.
    if (!QFile::exists(path))
        return failWith(QStringLiteral("not found"));
    QSettings settings(path, QSettings::IniFormat);
    if (settings.status() == QSettings::AccessError)
        return failWith(QStringLiteral("cannot be read"));
    if (settings.status() == QSettings::FormatError)
        return failWith(QStringLiteral("is not in INI format"));
    bool versionOk = false;
    // A missing key reads as an empty string, which is no number, so it ends in the same message
    // as a malformed version.
    const int version = settings.value(QStringLiteral("Skin/Version")).toString().toInt(&versionOk);
    if (!versionOk)
        return failWith(QStringLiteral("has no Skin/Version"));
    if (version != skinVersion)
        return failWith(QStringLiteral("is of version %1, not %2").arg(version).arg(skinVersion));

    SkinLook look;
    look.name = settings.value(QStringLiteral("Skin/Name"), look.name).toString();
    Reader r(settings);
    // The light colours are read for a dark look as well, so an unusable light colour makes the
    // dark look fail too.
    readColours(r, QString(), look);
    r.number("Frame/BorderWidth", look.borderWidth, 1, 32);
    r.number("Caption/Height", look.captionHeight, 16, 96);
    r.number("Caption/IconSize", look.iconSize, 8, 64);
    r.number("Caption/Padding", look.captionPadding, 0, 64);
    r.number("Buttons/Width", look.buttonWidth, 8, 128);
    r.number("Buttons/Height", look.buttonHeight, 8, 96);
    r.number("Buttons/GlyphSize", look.glyphSize, 4, 64);
    r.real("Buttons/GlyphPen", look.glyphPen, 0.5, 8.0);
    if (tone == Dark) {
        look.tone = Dark;
        look.name = settings.value(QStringLiteral("Skin/DarkName"), look.name).toString();
        // Resets the colours between the two readings: a key missing from the dark sections then
        // falls back to the built-in dark colour, not to the light one just read.
        takeColours(look, builtIn(Dark));
        readColours(r, QStringLiteral("Dark"), look);
    }
    if (r.failed())
        return failWith(r.error());
    // Compares the values after defaults are filled in: a file that sets only Caption/Height to 24
    // fails, because the button height is still 28.
    if (look.buttonHeight > look.captionHeight)
        return failWith(QStringLiteral("has buttons taller than the caption bar"));
    return look;
}
