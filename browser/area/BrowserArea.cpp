#include "browser/area/BrowserArea.h"

#include "browser/area/WebView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <algorithm>
#include <utility>

BrowserArea::BrowserArea(QWidget *parent)
    : QWidget(parent)
{
    m_view = new WebView(this);
    m_view->setObjectName(QStringLiteral("webView"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addWidget(m_view, 1);
    setFocusProxy(m_view);
    m_view->installEventFilter(this);
}

BrowserArea::~BrowserArea() = default;

// The engine's old input widget took the keyboard with it, to nothing or to
// the next control in the window: where the user did not move it out of the
// page meanwhile, it goes back to the page.
void BrowserArea::inputWidgetChanged(bool tookKeyboard)
{
    if (!tookKeyboard)
        return;
    QWidget *now = QApplication::focusWidget();
    QTimer::singleShot(0, this, [this, handedTo = QPointer<QWidget>(now), toNothing = !now] {
        QWidget *focus = QApplication::focusWidget();
        const bool unchanged = toNothing ? !focus : (handedTo && focus == handedTo);
        if (unchanged && isActiveWindow())
            m_view->setFocus(Qt::OtherFocusReason);
    });
}

// A new input widget may be handed the keyboard before the engine has a
// page behind it to take it, and then the page never hears of it while Qt
// goes on saying that widget has it. Once the page is there, it is given
// the keyboard again.
void BrowserArea::pageShown()
{
    QWidget *input = m_view->focusProxy();
    if (!input || !input->hasFocus())
        return;
    m_view->page()->runJavaScript(QStringLiteral("document.hasFocus()"), QWebEngineScript::ApplicationWorld,
                                  [self = QPointer<BrowserArea>(this), input = QPointer<QWidget>(input)](const QVariant &focused) {
                                      if (!self || !input || !input->hasFocus() || !self->isActiveWindow()
                                          || !focused.isValid() || focused.toBool())
                                          return;
                                      input->clearFocus();
                                      input->setFocus(Qt::OtherFocusReason);
                                  });
}

bool BrowserArea::bringKeyboardToPage()
{
    // Not from another part of the window, nor from a bar the user is
    // typing or answering in.
    QWidget *focus = QApplication::focusWidget();
    if (focus && !focusIsInPage()) {
        if (!isAncestorOf(focus))
            return false;
        for (const Bar &bar : std::as_const(m_bars)) {
            if (bar.widget && (bar.place == BarPlace::Find || bar.place == BarPlace::PageDialog) && bar.widget->isVisible()
                && bar.widget->isAncestorOf(focus))
                return false;
        }
    }
    m_view->setFocus(Qt::OtherFocusReason);
    return true;
}

void BrowserArea::addBar(QWidget *bar, BarPlace place)
{
    // After the last bar of this place or of one nearer the page.
    m_bars.removeIf([](const Bar &b) { return !b.widget; });
    const auto after = std::find_if(m_bars.begin(), m_bars.end(), [place](const Bar &b) { return b.place > place; });
    const int index = int(after - m_bars.begin());
    m_bars.insert(after, {bar, place});
    // The page is the column's first item.
    m_column->insertWidget(index + 1, bar);
}

void BrowserArea::addOverlay(QWidget *overlay, Qt::Alignment alignment)
{
    overlay->setParent(this);
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_overlays.append({overlay, alignment});
    overlay->installEventFilter(this);
    m_overlays.removeIf([](const Overlay &o) { return !o.widget; });
    placeOverlay(m_overlays.last());
}

void BrowserArea::addEscapeHandler(EscapeStep step, EscapeHandler handler)
{
    const auto after = std::find_if(m_escapes.begin(), m_escapes.end(), [step](const Escape &e) { return e.step > step; });
    m_escapes.insert(after, {step, std::move(handler)});
}

void BrowserArea::placeOverlay(const Overlay &overlay) const
{
    QWidget *widget = overlay.widget;
    if (!widget)
        return;
    const QRect page = m_view->geometry();
    const Qt::Alignment horizontal = overlay.alignment & Qt::AlignHorizontal_Mask;
    QSize size = widget->sizeHint().expandedTo(widget->minimumSize()).boundedTo(widget->maximumSize());
    size = size.boundedTo(page.size()).expandedTo(QSize(0, 0));
    if (!horizontal)
        size.setWidth(page.width());
    QRect placed(QPoint(), size);
    if (horizontal & Qt::AlignRight)
        placed.moveRight(page.right());
    else if (horizontal & Qt::AlignHCenter)
        placed.moveLeft(page.left() + (page.width() - size.width()) / 2);
    else
        placed.moveLeft(page.left());
    if (overlay.alignment & Qt::AlignBottom)
        placed.moveBottom(page.bottom());
    else if (overlay.alignment & Qt::AlignVCenter)
        placed.moveTop(page.top() + (page.height() - size.height()) / 2);
    else
        placed.moveTop(page.top());
    widget->setGeometry(placed);
    widget->raise();
}

void BrowserArea::placeOverlays() const
{
    for (const Overlay &overlay : m_overlays)
        placeOverlay(overlay);
}

// An overlay whose size hint changes while it is shown (new text) asks its
// parent, not itself, to lay it out again: the area then places them anew.
bool BrowserArea::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest)
        placeOverlays();
    return handled;
}

bool BrowserArea::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
            placeOverlays();
    } else if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) {
        for (const Overlay &overlay : std::as_const(m_overlays)) {
            if (overlay.widget == watched)
                placeOverlay(overlay);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void BrowserArea::addKey(QKeyCombination key, KeyHandler handler)
{
    m_keys.append({key, std::move(handler)});
}

void BrowserArea::addKeyBeforePage(QKeyCombination key, std::function<void()> handler)
{
    // A shortcut is offered the key before the focus widget is, and the
    // engine's widget claims only its editing keys ahead of shortcuts.
    auto *shortcut = new QShortcut(QKeySequence(key), this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    shortcut->setAutoRepeat(true);
    connect(shortcut, &QShortcut::activated, this, std::move(handler));
}

QWebEngineScript BrowserArea::escapeRecorder()
{
    QWebEngineScript script;
    script.setName(QStringLiteral("quillora-escape-recorder"));
    // A world of its own: the page can neither see nor change the record.
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(QStringLiteral(
        "addEventListener('keydown', e => { if (e.key === 'Escape') window.quilloraEscape = e; }, true);"));
    return script;
}

bool BrowserArea::offerEscape()
{
    // A handler may add or remove handlers; ask a copy.
    const QList<Escape> escapes = m_escapes;
    for (const Escape &escape : escapes) {
        if (escape.handler())
            return true;
    }
    return false;
}

bool BrowserArea::focusIsInPage() const
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == m_view || m_view->isAncestorOf(focus));
}

// Keys the page leaves unhandled come here, as do those of a bar's controls
// that ignore them.
void BrowserArea::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // Enter and Return press a button of a bar that has the keyboard, as
    // Space does: the strip's, the preview's, a page's question's, the find
    // bar's.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
        auto *button = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
        if (button && button->isEnabled() && isAncestorOf(button) && !focusIsInPage()) {
            button->click();
            event->accept();
            return;
        }
    }
    if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        if (offerEscape()) {
            m_escapeTakenOnPress = true;
            event->accept();
            return;
        }
    } else {
        const QKeyCombination pressed(modifiers, Qt::Key(event->key()));
        const QList<Key> keys = m_keys;
        for (const Key &key : keys) {
            if (key.key == pressed && key.handler()) {
                event->accept();
                return;
            }
        }
    }
    QWidget::keyPressEvent(event);
}

// From the page, an unhandled Escape only ever comes back as its release;
// whether the page took the press, its record says.
void BrowserArea::keyReleaseEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() != Qt::Key_Escape || modifiers != Qt::NoModifier || event->isAutoRepeat()) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    // The press was answered here already (its release may reach the page
    // when answering it moved the focus there).
    if (std::exchange(m_escapeTakenOnPress, false) || !focusIsInPage()) {
        event->accept();
        return;
    }
    event->accept();
    QPointer<BrowserArea> self(this);
    m_view->page()->runJavaScript(
        QStringLiteral("(() => { const e = window.quilloraEscape; window.quilloraEscape = undefined;"
                       " return e ? e.defaultPrevented : false; })()"),
        QWebEngineScript::ApplicationWorld, [self](const QVariant &taken) {
            // A page that goes before it answers (the window closing, the
            // page replaced) calls back with nothing: then nobody is left to
            // hand the key to, and the browser may be half taken down.
            if (self && taken.isValid() && !taken.toBool())
                self->offerEscape();
        });
}
