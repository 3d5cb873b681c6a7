#pragma once

#include "classlib/TFormFrame.h"
#include "skin/SkinLook.h"

#include <QFont>
#include <QMenu>
#include <QPalette>
#include <QPointer>
#include <QRect>

class CaptionBar;
class FrameBorder;
class MenuStyle;
class TForm;
class TbsSkinData;

// Attaches the skin engine to the form that owns it: the window becomes
// frameless, and the engine draws its border and caption bar, moves and
// resizes it, rolls it up to its caption bar and back, and runs its system
// menu. The form's client area excludes the frame.
class TbsBusinessSkinForm : public TFormFrame
{
    Q_OBJECT

public:
    enum TBorderIcon { biSystemMenu = 0x1, biMinimize = 0x2, biMaximize = 0x4, biRollUp = 0x8 };
    Q_DECLARE_FLAGS(TBorderIcons, TBorderIcon)
    Q_FLAG(TBorderIcons)

    // Palette colours a font may be drawn in.
    enum TColor { clBtnText, clBtnShadow, clWindowText };
    Q_ENUM(TColor)

    // Close is shown whatever BorderIcons says.
    Q_PROPERTY(TBorderIcons BorderIcons READ BorderIcons WRITE setBorderIcons)
    Q_PROPERTY(QString SkinData MEMBER m_skinDataName)
    // Font sizes are character heights in pixels.
    Q_PROPERTY(QFont DefCaptionFont MEMBER m_captionFont)
    Q_PROPERTY(int DefCaptionFontHeight MEMBER m_captionFontHeight)
    Q_PROPERTY(TColor DefCaptionFontColor MEMBER m_captionColor)
    Q_PROPERTY(QFont DefInActiveCaptionFont MEMBER m_inactiveCaptionFont)
    Q_PROPERTY(int DefInActiveCaptionFontHeight MEMBER m_inactiveCaptionFontHeight)
    Q_PROPERTY(TColor DefInActiveCaptionFontColor MEMBER m_inactiveCaptionColor)
    Q_PROPERTY(QFont DefMenuItemFont MEMBER m_menuItemFont)
    Q_PROPERTY(int DefMenuItemFontHeight MEMBER m_menuItemFontHeight)
    Q_PROPERTY(TColor DefMenuItemFontColor MEMBER m_menuItemColor)
    Q_PROPERTY(int DefMenuItemHeight MEMBER m_menuItemHeight)
    Q_PROPERTY(bool MenusAlphaBlend MEMBER m_menusAlphaBlend)
    Q_PROPERTY(int MenusAlphaBlendValue MEMBER m_menusAlphaBlendValue)
    Q_PROPERTY(bool ShowObjectHint MEMBER m_showObjectHint)
    Q_PROPERTY(int MinWidth MEMBER m_minWidth)
    Q_PROPERTY(int MinHeight MEMBER m_minHeight)

public:
    explicit TbsBusinessSkinForm(QObject *owner = nullptr);
    ~TbsBusinessSkinForm() override;

    TBorderIcons BorderIcons() const { return m_borderIcons; }
    void setBorderIcons(TBorderIcons icons) { m_borderIcons = icons; }

    void Loaded() override;

    QMargins frameMargins() const override;
    QList<QWidget *> frameWidgets() const override;
    void placeFrame(const QRect &bounds) override;
    // The caption bar whole, and no smaller than MinWidth by MinHeight
    // (MinHeight only while the window is not rolled up).
    QSize minimumFrameSize() const override;
    bool showsClientArea() const override { return !m_rolledUp; }

    TForm *form() const { return m_form; }
    CaptionBar *captionBar() const { return m_captionBar; }
    // The look in use: the dark one while the form's palette is dark.
    const SkinLook &look() const { return m_look; }

    QFont captionFont(bool active) const;
    QFont menuItemFont() const;
    static QPalette::ColorRole colorRole(TColor color);

    // The window commands, as the caption buttons and the system menu give them.
    void Minimize();
    void Maximize();
    void Restore();
    void RollUp();
    void RollDown();
    void Close();
    // Maximises, or restores a maximised window: the caption's double-click.
    void ToggleMaximize();
    bool isRolledUp() const { return m_rolledUp; }

    // Builds the system menu afresh for the window's present state.
    QMenu *rebuildSystemMenu();
    void showSystemMenu(const QPoint &globalPos);
    QMenu *systemMenu() const { return m_systemMenu; }

signals:
    // Rolled up, the client area is out of sight until it is rolled down.
    void rolledUpChanged(bool rolledUp);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool attachToForm();
    void takeLook();
    void makeFrameless();
    void buildFrame();
    void connectCaptionBar();
    void addWindowKeys();
    const SkinLook &lookForPalette() const;
    void followPalette();

    void followRollState();
    int rolledHeight() const;

    TForm *m_form = nullptr;
    QPointer<TbsSkinData> m_skinData;
    SkinLook m_lightLook;
    SkinLook m_darkLook;
    SkinLook m_look;
    CaptionBar *m_captionBar = nullptr;
    FrameBorder *m_border = nullptr;
    MenuStyle *m_menuStyle = nullptr;
    QPointer<QMenu> m_systemMenu;

    bool m_rolledUp = false;
    bool m_rolledFromMaximized = false;
    QRect m_unrolledGeometry;
    // Unrolled to be maximised: the size the window manager must confirm first.
    QSize m_maximizeWhenSized;

    TBorderIcons m_borderIcons = TBorderIcons(biSystemMenu | biMinimize | biMaximize | biRollUp);
    QString m_skinDataName;
    QFont m_captionFont = QFont(QStringLiteral("Arial"), -1, QFont::Bold);
    int m_captionFontHeight = 14;
    TColor m_captionColor = clBtnText;
    QFont m_inactiveCaptionFont = QFont(QStringLiteral("Arial"), -1, QFont::Bold);
    int m_inactiveCaptionFontHeight = 14;
    TColor m_inactiveCaptionColor = clBtnShadow;
    QFont m_menuItemFont = QFont(QStringLiteral("Arial"));
    int m_menuItemFontHeight = 14;
    TColor m_menuItemColor = clWindowText;
    int m_menuItemHeight = 20;
    bool m_menusAlphaBlend = false;
    int m_menusAlphaBlendValue = 0;
    bool m_showObjectHint = false;
    int m_minWidth = 0;
    int m_minHeight = 0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TbsBusinessSkinForm::TBorderIcons)
