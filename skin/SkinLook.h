#pragma once

#include <QColor>
#include <QString>

#include <optional>

// The measures and colours of the window frame. The defaults are the
// built-in light look, used whenever the stored skin cannot be. A skin has a
// light and a dark look: the same measures, each with its own colours.
struct SkinLook
{
    enum Tone { Light, Dark };

    QString name = QStringLiteral("Built-in");
    Tone tone = Light;

    int borderWidth = 4;
    QColor frameFill = QColor(0xf0, 0xf0, 0xf0);
    QColor outlineActive = QColor(0x50, 0x78, 0xb0);
    QColor outlineInactive = QColor(0xa8, 0xa8, 0xa8);

    int captionHeight = 28;
    QColor captionFillActive = QColor(0xf0, 0xf0, 0xf0);
    QColor captionFillInactive = QColor(0xf6, 0xf6, 0xf6);
    QColor captionSeparator = QColor(0xd8, 0xd8, 0xd8);
    int iconSize = 16;
    int captionPadding = 6;

    int buttonWidth = 40;
    int buttonHeight = 28;
    int glyphSize = 10;
    qreal glyphPen = 1.0;
    QColor buttonHoverFill = QColor(0xdc, 0xdc, 0xdc);
    QColor buttonPressedFill = QColor(0xc8, 0xc8, 0xc8);
    QColor closeHoverFill = QColor(0xc4, 0x2b, 0x1c);
    QColor closePressedFill = QColor(0x9e, 0x22, 0x16);
    QColor closeHoverGlyph = QColor(0xff, 0xff, 0xff);

    // The look used when the stored skin cannot be.
    static SkinLook builtIn(Tone tone);

    // Reads one look of a skin in our INI layout. A file that is missing,
    // is not INI, is of another version or holds a value out of range yields
    // no look and the reason in `error`; keys left out keep the built-in
    // look's values. The dark look takes the measures of the light one and
    // its colours from the sections named Dark plus the light one's name.
    static std::optional<SkinLook> read(const QString &path, QString *error, Tone tone = Light);

    // The look for a desktop whose windows are in `window`: dark where light
    // text stands out more on it than dark text does.
    static Tone toneFor(const QColor &window);
};
