#include "skin/TbsBusinessSkinForm.h"

#include "skin/CaptionBar.h"
#include "skin/FrameBorder.h"
#include "skin/GlyphIconEngine.h"
#include "skin/MenuStyle.h"
#include "classlib/TForm.h"
#include "skin/TbsSkinData.h"

#include <QEvent>
#include <QResizeEvent>
#include <QWindow>
#include <QMenu>
#include <QShortcut>

namespace {

QFont sized(QFont font, int pixelHeight)
{
    // QFont takes only pixel sizes above zero, so a height of 0 or less becomes 1.
    font.setPixelSize(std::max(1, pixelHeight));
    return font;
}

} // namespace

TbsBusinessSkinForm::TbsBusinessSkinForm(QObject *owner)
    : TFormFrame(owner)
{
}

TbsBusinessSkinForm::~TbsBusinessSkinForm()
{
    // The menu goes before the style it is drawn with. QWidget::setStyle takes no ownership, so
    // the style has to be deleted here.
    delete m_systemMenu;
    delete m_menuStyle;
}

QPalette::ColorRole TbsBusinessSkinForm::colorRole(TColor color)
{
    switch (color) {
    case clBtnText:
        return QPalette::ButtonText;
    case clBtnShadow:
        // The shadow side of a raised button, a mid grey; QPalette::Shadow
        // is the near-black outer edge.
        return QPalette::Dark;
    case clWindowText:
        return QPalette::WindowText;
    }
    // Colours without a case above end up as window text.
    return QPalette::WindowText;
}

QFont TbsBusinessSkinForm::captionFont(bool active) const
{
    return active ? sized(m_captionFont, m_captionFontHeight) : sized(m_inactiveCaptionFont, m_inactiveCaptionFontHeight);
}

QFont TbsBusinessSkinForm::menuItemFont() const
{
    return sized(m_menuItemFont, m_menuItemFontHeight);
}

// A set m_form means the frame is already built, so a second call does nothing. The order matters:
// buildFrame hands out the look that takeLook chose, and the event filter goes in only when the
// border and caption bar exist, because followPalette uses both.
void TbsBusinessSkinForm::Loaded()
{
    if (m_form || !attachToForm())
        return;
    takeLook();
    makeFrameless();
    buildFrame();
    connectCaptionBar();
    addWindowKeys();
    m_form->installEventFilter(this);
    m_form->setFrame(this);
}

bool TbsBusinessSkinForm::attachToForm()
{
    m_form = qobject_cast<TForm *>(parent());
    if (!m_form)
        qWarning("TbsBusinessSkinForm %s is not on a form; nothing is skinned.", qPrintable(objectName()));
    return m_form;
}

void TbsBusinessSkinForm::takeLook()
{
    m_skinData = m_form->findChild<TbsSkinData *>(m_skinDataName, Qt::FindDirectChildrenOnly);
    // An empty name counts as not found, whatever findChild gave. Both looks are fetched now, so
    // that a later change of palette only has to switch between them.
    if (m_skinData && !m_skinDataName.isEmpty()) {
        m_lightLook = m_skinData->look(SkinLook::Light);
        m_darkLook = m_skinData->look(SkinLook::Dark);
    } else {
        qWarning("Skin data \"%s\" not found; the built-in look stands in.", qPrintable(m_skinDataName));
        m_lightLook = SkinLook::builtIn(SkinLook::Light);
        m_darkLook = SkinLook::builtIn(SkinLook::Dark);
    }
    m_look = lookForPalette();
}

const SkinLook &TbsBusinessSkinForm::lookForPalette() const
{
    // The caption is drawn in the palette's text colours, so the frame
    // behind it must be light or dark as the palette is.
    const bool dark = SkinLook::toneFor(m_form->palette().color(QPalette::Window)) == SkinLook::Dark;
    return dark ? m_darkLook : m_lightLook;
}

// Runs on every palette change but acts only when the tone flips, for instance from a light
// desktop to a dark one. m_look is updated along with both widgets, since the margins and
// placement are computed from it.
void TbsBusinessSkinForm::followPalette()
{
    const SkinLook &look = lookForPalette();
    if (look.tone == m_look.tone)
        return;
    m_look = look;
    m_border->setLook(m_look);
    m_captionBar->setLook(m_look);
}

void TbsBusinessSkinForm::makeFrameless()
{
    // Must be set before the window is first shown, or the window manager
    // has already decorated it.
    m_form->setWindowFlag(Qt::FramelessWindowHint, true);
}

void TbsBusinessSkinForm::buildFrame()
{
    m_border = new FrameBorder(m_form);
    m_border->setLook(m_look);
    // The border spans the whole window, so it must lie beneath the other children or it would
    // cover them.
    m_border->lower();
    m_captionBar = new CaptionBar(m_form);
    m_captionBar->setLook(m_look);
    m_captionBar->setCaptionFonts(captionFont(true), colorRole(m_captionColor), captionFont(false),
                                  colorRole(m_inactiveCaptionColor));
    m_captionBar->setButtonsShown(m_borderIcons & biSystemMenu, m_borderIcons & biRollUp, m_borderIcons & biMinimize,
                                  m_borderIcons & biMaximize);
    if (m_showObjectHint) {
        m_captionBar->button(CaptionButton::RollUp)->setToolTip(tr("Roll up"));
        m_captionBar->button(CaptionButton::Minimize)->setToolTip(tr("Minimize"));
        m_captionBar->button(CaptionButton::Maximize)->setToolTip(tr("Maximize"));
        m_captionBar->button(CaptionButton::Close)->setToolTip(tr("Close"));
    }
    // Made once and shared by each menu that rebuildSystemMenu creates.
    m_menuStyle = new MenuStyle(m_menuItemHeight);
}

void TbsBusinessSkinForm::connectCaptionBar()
{
    connect(m_captionBar, &CaptionBar::systemMenuRequested, this, &TbsBusinessSkinForm::showSystemMenu);
    // Chosen at the moment of the click, so that one button serves both ways.
    connect(m_captionBar, &CaptionBar::rollUpRequested, this, [this] { m_rolledUp ? RollDown() : RollUp(); });
    connect(m_captionBar, &CaptionBar::minimizeRequested, this, &TbsBusinessSkinForm::Minimize);
    connect(m_captionBar, &CaptionBar::maximizeRequested, this, &TbsBusinessSkinForm::ToggleMaximize);
    connect(m_captionBar, &CaptionBar::closeRequested, this, &TbsBusinessSkinForm::Close);
}

void TbsBusinessSkinForm::addWindowKeys()
{
    if (m_borderIcons & biSystemMenu) {
        auto *menuKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), m_form);
        menuKey->setObjectName(QStringLiteral("SystemMenuShortcut"));
        connect(menuKey, &QShortcut::activated, this, [this] {
            // Opened by key, the menu hangs from the bottom left corner of the caption icon, as
            // there is no click to place it by.
            const QWidget *icon = m_captionBar->button(CaptionButton::SystemMenu);
            showSystemMenu(icon->mapToGlobal(QPoint(0, icon->height())));
        });
    }
    auto *closeKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), m_form);
    closeKey->setObjectName(QStringLiteral("CloseShortcut"));
    connect(closeKey, &QShortcut::activated, this, &TbsBusinessSkinForm::Close);
}

// In the order left, top, right, bottom. With a border of 4 and a caption of 28 the margins are 4,
// 32, 4 and 4.
QMargins TbsBusinessSkinForm::frameMargins() const
{
    const int bw = m_look.borderWidth;
    return QMargins(bw, bw + m_look.captionHeight, bw, bw);
}

QSize TbsBusinessSkinForm::minimumFrameSize() const
{
    if (!m_captionBar)
        return {};
    const QMargins margins = frameMargins();
    const int width = std::max(m_minWidth, m_captionBar->minimumSizeHint().width() + margins.left() + margins.right());
    const int rolled = margins.top() + margins.bottom();
    return {width, m_rolledUp ? rolled : std::max(m_minHeight, rolled)};
}

QList<QWidget *> TbsBusinessSkinForm::frameWidgets() const
{
    return {m_border, m_captionBar};
}

void TbsBusinessSkinForm::placeFrame(const QRect &bounds)
{
    const int bw = m_look.borderWidth;
    m_border->setGeometry(bounds);
    // In bounds 400 wide with a border of 4 the caption bar gets 392; bounds narrower than both
    // borders give 0, not a negative width.
    m_captionBar->setGeometry(bounds.x() + bw, bounds.y() + bw, std::max(0, bounds.width() - 2 * bw),
                              m_look.captionHeight);
}

// The height with nothing left for the client area, from the margins the form itself reports.
int TbsBusinessSkinForm::rolledHeight() const
{
    const QMargins margins = m_form->frameMargins();
    return margins.top() + margins.bottom();
}

// Watches two objects: the form, from Loaded() on, and its native window, once Maximize() has to
// wait for a size.
bool TbsBusinessSkinForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_form) {
        if (event->type() == QEvent::PaletteChange) {
            followPalette();
        } else if (event->type() == QEvent::WindowStateChange && m_rolledUp
            && (m_form->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
            // Maximised from outside, by the window manager: no longer rolled up.
            m_rolledUp = false;
            followRollState();
        }
    } else if (watched == m_form->windowHandle() && event->type() == QEvent::Resize && m_maximizeWhenSized.isValid()
               && static_cast<QResizeEvent *>(event)->size() == m_maximizeWhenSized) {
        // Cleared before maximising, so that the resize events which follow cannot set it off
        // again.
        m_maximizeWhenSized = QSize();
        m_form->showMaximized();
    }
    return TFormFrame::eventFilter(watched, event);
}

void TbsBusinessSkinForm::followRollState()
{
    m_captionBar->setRolledUp(m_rolledUp);
    m_border->setVerticalResize(!m_rolledUp);
    // Before the window takes its new height: rolled up, it may be as low as
    // its caption bar; rolled down, no lower than its controls need.
    m_form->updateMinimumSize();
    emit rolledUpChanged(m_rolledUp);
}

void TbsBusinessSkinForm::Minimize()
{
    if (m_form)
        m_form->showMinimized();
}

void TbsBusinessSkinForm::Maximize()
{
    if (!m_form)
        return;
    // A minimised window skips the unrolling; once it is maximised, the event filter clears
    // m_rolledUp.
    if (m_rolledUp && !m_form->isMinimized()) {
        // Unrolled first, so that the window is restored to these bounds
        // later. The window manager may still be working through the roll-up;
        // maximising before it has taken the new size would let that size
        // land on the maximised window, so maximising waits for it.
        m_rolledUp = false;
        followRollState();
        const QRect now = m_form->geometry();
        // Rolled up from a normal state, the window keeps the place and width it has now and gets
        // back only its height: 800 by 600, rolled up and then dragged to (300, 50), becomes 800
        // by 600 at (300, 50). Rolled up from maximised, it takes the bounds saved from before it
        // was maximised.
        const QRect bounds = m_rolledFromMaximized
                                 ? m_unrolledGeometry
                                 : QRect(now.x(), now.y(), now.width(), m_unrolledGeometry.height());
        QWindow *handle = m_form->windowHandle();
        if (handle && bounds.size() != m_form->size()) {
            // Qt does not add a filter twice, so repeated calls do no harm. The awaited size is
            // set before setGeometry because the resize event may arrive during that call.
            handle->installEventFilter(this);
            m_maximizeWhenSized = bounds.size();
            m_form->setGeometry(bounds);
            return;
        }
        m_form->setGeometry(bounds);
    }
    // Drops a wait left over from an earlier call, which would otherwise maximise the window again
    // at some later resize.
    m_maximizeWhenSized = QSize();
    m_form->showMaximized();
}

// Undoes one state at a time, minimised first: a window both rolled up and minimised comes back
// still rolled up, and a second call rolls it down.
void TbsBusinessSkinForm::Restore()
{
    if (!m_form)
        return;
    if (m_form->isMinimized()) {
        // Back to the state it was minimised from.
        if (m_form->isMaximized())
            m_form->showMaximized();
        else
            m_form->showNormal();
        m_form->activateWindow();
    } else if (m_rolledUp) {
        RollDown();
    } else if (m_form->isMaximized()) {
        m_form->showNormal();
    }
}

// A rolled-up window goes to Maximize(), which unrolls it on the way.
void TbsBusinessSkinForm::ToggleMaximize()
{
    if (m_form && m_form->isMaximized() && !m_rolledUp)
        Restore();
    else
        Maximize();
}

void TbsBusinessSkinForm::RollUp()
{
    if (!m_form || m_rolledUp || m_form->isMinimized())
        return;
    // Taken before the window is un-maximised below, so that the rolled-up bar keeps the maximised
    // place and width.
    const QRect now = m_form->geometry();
    m_rolledFromMaximized = m_form->isMaximized();
    // Rolling down from maximised maximises again; the bounds it was
    // maximised from are kept for restoring it later.
    m_unrolledGeometry = m_rolledFromMaximized ? m_form->normalGeometry() : now;
    // A maximise still waiting for its size is called off, or it could take effect on the
    // rolled-up window.
    m_maximizeWhenSized = QSize();
    m_rolledUp = true;
    followRollState();
    // A maximised window cannot shrink: it is un-maximised first, keeping
    // its place and width.
    if (m_rolledFromMaximized)
        m_form->setWindowState(m_form->windowState() & ~Qt::WindowMaximized);
    m_form->setGeometry(now.x(), now.y(), now.width(), rolledHeight());
}

void TbsBusinessSkinForm::RollDown()
{
    if (!m_form || !m_rolledUp)
        return;
    if (m_rolledFromMaximized) {
        // Maximize() reads m_rolledUp and clears it itself, so it must still be set here.
        Maximize();
        return;
    }
    m_rolledUp = false;
    followRollState();
    // Place and width are taken afresh, since the window may have been moved or resized from its
    // sides while rolled up; only the height comes from the saved bounds.
    const QRect now = m_form->geometry();
    m_form->setGeometry(now.x(), now.y(), now.width(), m_unrolledGeometry.height());
}

void TbsBusinessSkinForm::Close()
{
    if (m_form)
        m_form->close();
}

// Builds the menu anew each time, so that enabled items, colours and glyphs match the present
// state. The menu returned lives until the next call, which deletes it; without a form the result
// is null.
QMenu *TbsBusinessSkinForm::rebuildSystemMenu()
{
    if (!m_form)
        return nullptr;
    delete m_systemMenu;
    auto *menu = new QMenu(m_form);
    m_systemMenu = menu;
    menu->setObjectName(QStringLiteral("SystemMenu"));
    menu->setStyle(m_menuStyle);
    menu->setFont(menuItemFont());
    QPalette palette = m_form->palette();
    const QColor text = m_form->palette().color(colorRole(m_menuItemColor));
    // The disabled group is left alone, so that disabled items still look different.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Active, role, text), palette.setColor(QPalette::Inactive, role, text);
    menu->setPalette(palette);
    // A blend value of 128 gives an opacity of about 0.5; values outside 0 to 255 are held to that
    // range.
    menu->setWindowOpacity(m_menusAlphaBlend ? std::clamp(m_menusAlphaBlendValue, 0, 255) / 255.0 : 1.0);

    // What each state allows; a command whose caption button is not shown
    // is not offered.
    const bool minimized = m_form->isMinimized();
    // Rolled up counts as neither maximised nor normal: Restore and Maximize are then enabled and
    // RollUp is not.
    const bool maximized = m_form->isMaximized() && !minimized && !m_rolledUp;
    const bool normal = !minimized && !maximized && !m_rolledUp;
    const QColor disabledText = palette.color(QPalette::Disabled, QPalette::Text);
    auto icon = [&](CaptionButton::Role role, bool alternate) {
        // QIcon takes ownership of the engine.
        return QIcon(new GlyphIconEngine(role, alternate, text, disabledText));
    };
    auto add = [&](const QString &label, const char *name, TBorderIcons icons, bool enabled,
                   void (TbsBusinessSkinForm::*command)(), const QIcon &glyph) {
        // One matching bit is enough: Restore, given three, is offered if the minimise, maximise
        // or roll-up button is shown.
        if (!(m_borderIcons & icons))
            return;
        QAction *action = menu->addAction(glyph, label);
        action->setObjectName(QLatin1String(name));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, command);
    };
    add(tr("Mi&nimize"), "MinimizeCommand", biMinimize, !minimized, &TbsBusinessSkinForm::Minimize,
        icon(CaptionButton::Minimize, false));
    add(tr("&Restore"), "RestoreCommand", biMinimize | biMaximize | biRollUp, !normal, &TbsBusinessSkinForm::Restore,
        icon(CaptionButton::Maximize, true));
    add(tr("Ma&ximize"), "MaximizeCommand", biMaximize, !maximized, &TbsBusinessSkinForm::Maximize,
        icon(CaptionButton::Maximize, false));
    add(tr("Ro&llUp"), "RollUpCommand", biRollUp, normal || maximized, &TbsBusinessSkinForm::RollUp,
        icon(CaptionButton::RollUp, false));
    menu->addSeparator();
    QAction *close = menu->addAction(icon(CaptionButton::Close, false), tr("&Close"));
    close->setObjectName(QStringLiteral("CloseCommand"));
    // Two window-wide shortcuts on the same keys would be ambiguous to Qt, and neither would fire
    // as usual.
    close->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    // The form's own Alt+F4 closes; the item only shows the key.
    close->setShortcutContext(Qt::WidgetShortcut);
    connect(close, &QAction::triggered, this, &TbsBusinessSkinForm::Close);
    return menu;
}

void TbsBusinessSkinForm::showSystemMenu(const QPoint &globalPos)
{
    if (!m_form || !(m_borderIcons & biSystemMenu))
        return;
    // popup() returns at once, so the menu has to outlive this call; m_systemMenu keeps hold of
    // it. The check above rules out a null result here.
    rebuildSystemMenu()->popup(globalPos);
}
