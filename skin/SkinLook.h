#pragma once

#include <QColor>
#include <QString>

#include <optional>

// The measures and colours of the window frame. The defaults are the
// built-in look, used whenever the stored skin cannot be.
struct SkinLook
{
    QString name = QStringLiteral("Built-in");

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

    // Reads a skin in our INI layout. A file that is missing, is not INI,
    // is of another version or holds a value out of range yields no look and
    // the reason in `error`; keys left out keep their defaults.
    static std::optional<SkinLook> read(const QString &path, QString *error);
};
