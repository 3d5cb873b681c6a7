#include "skin/SkinLook.h"

#include <QFile>
#include <QSettings>

namespace {

constexpr int skinVersion = 1;

class Reader
{
public:
    explicit Reader(QSettings &settings)
        : m_settings(settings)
    {
    }

    void number(const char *key, int &target, int lowest, int highest)
    {
        const QVariant value = m_settings.value(QLatin1String(key));
        if (!value.isValid() || failed())
            return;
        bool ok = false;
        const int n = value.toString().trimmed().toInt(&ok);
        if (!ok || n < lowest || n > highest) {
            fail(key, value.toString());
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
            fail(key, value.toString());
            return;
        }
        target = n;
    }

    void colour(const char *key, QColor &target)
    {
        const QVariant value = m_settings.value(QLatin1String(key));
        if (!value.isValid() || failed())
            return;
        const QString text = value.toString().trimmed();
        const QColor c = QColor::fromString(text);
        if (!text.startsWith(QLatin1Char('#')) || !c.isValid()) {
            fail(key, text);
            return;
        }
        target = c;
    }

    bool failed() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }
    void fail(const char *key, const QString &value)
    {
        if (m_error.isEmpty())
            m_error = QStringLiteral("%1 has the unusable value \"%2\"").arg(QLatin1String(key), value);
    }

private:
    QSettings &m_settings;
    QString m_error;
};

} // namespace

std::optional<SkinLook> SkinLook::read(const QString &path, QString *error)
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
    const int version = settings.value(QStringLiteral("Skin/Version")).toString().toInt(&versionOk);
    if (!versionOk)
        return failWith(QStringLiteral("has no Skin/Version"));
    if (version != skinVersion)
        return failWith(QStringLiteral("is of version %1, not %2").arg(version).arg(skinVersion));

    SkinLook look;
    look.name = settings.value(QStringLiteral("Skin/Name"), look.name).toString();
    Reader r(settings);
    r.number("Frame/BorderWidth", look.borderWidth, 1, 32);
    r.colour("Frame/Fill", look.frameFill);
    r.colour("Frame/OutlineActive", look.outlineActive);
    r.colour("Frame/OutlineInactive", look.outlineInactive);
    r.number("Caption/Height", look.captionHeight, 16, 96);
    r.colour("Caption/FillActive", look.captionFillActive);
    r.colour("Caption/FillInactive", look.captionFillInactive);
    r.colour("Caption/Separator", look.captionSeparator);
    r.number("Caption/IconSize", look.iconSize, 8, 64);
    r.number("Caption/Padding", look.captionPadding, 0, 64);
    r.number("Buttons/Width", look.buttonWidth, 8, 128);
    r.number("Buttons/Height", look.buttonHeight, 8, 96);
    r.number("Buttons/GlyphSize", look.glyphSize, 4, 64);
    r.real("Buttons/GlyphPen", look.glyphPen, 0.5, 8.0);
    r.colour("Buttons/HoverFill", look.buttonHoverFill);
    r.colour("Buttons/PressedFill", look.buttonPressedFill);
    r.colour("Buttons/CloseHoverFill", look.closeHoverFill);
    r.colour("Buttons/ClosePressedFill", look.closePressedFill);
    r.colour("Buttons/CloseHoverGlyph", look.closeHoverGlyph);
    if (r.failed())
        return failWith(r.error());
    if (look.buttonHeight > look.captionHeight)
        return failWith(QStringLiteral("has buttons taller than the caption bar"));
    return look;
}
