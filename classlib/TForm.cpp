#include "classlib/TForm.h"

#include "classlib/TApplication.h"
#include "classlib/TComponent.h"

#include <QAccessibleWidget>
#include <QChildEvent>
#include <QLineEdit>
#include <QMetaEnum>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

#include <algorithm>

namespace {

// A plain widget is a "filler" to screen readers; a form is a window, which
// they name with its title.
QAccessibleInterface *formAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("TForm") && object && object->isWidgetType()
        && static_cast<QWidget *>(object)->isWindow())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

TForm::TForm(QWidget *parent)
    : QWidget(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(formAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("clientArea"));
    // A form is the button-face colour of the system, whatever colour a
    // style or a frame would leave behind it.
    setBackgroundRole(QPalette::Button);
    m_client->setBackgroundRole(QPalette::Button);
    m_client->setAutoFillBackground(true);
}

int TForm::ClientWidth() const
{
    return m_client->width();
}

int TForm::ClientHeight() const
{
    return m_client->height();
}

void TForm::setRestoredBounds(const QRect &bounds)
{
    m_restoredBounds = bounds;
    move(bounds.topLeft());
    setClientSize(bounds.size());
}

QString TForm::initialWindowStateName() const
{
    return QString::fromLatin1(QMetaEnum::fromType<TWindowState>().valueToKey(m_initialState));
}

void TForm::setInitialWindowStateName(const QString &name)
{
    bool ok = false;
    const int value = QMetaEnum::fromType<TWindowState>().keyToValue(name.toLatin1().constData(), &ok);
    if (ok)
        m_initialState = static_cast<TWindowState>(value);
    else
        qWarning("TForm: unknown window state %s", qPrintable(name));
}

void TForm::setFrame(TFormFrame *frame)
{
    // Before the window is shown its client size is what the description
    // gave, so the window grows by the frame; afterwards the client shrinks.
    const QSize client = m_client->size();
    m_frame = frame;
    m_frameMargins = frame ? frame->frameMargins() : QMargins();
    updateMinimumSize();
    if (isVisible())
        placeClientArea();
    else
        setClientSize(client);
}

void TForm::updateMinimumSize()
{
    QSize smallest = minimumClientSize().expandedTo(QSize(0, 0)).grownBy(m_frameMargins);
    if (m_frame) {
        if (!m_frame->showsClientArea())
            smallest.setHeight(m_frameMargins.top() + m_frameMargins.bottom());
        smallest = smallest.expandedTo(m_frame->minimumFrameSize());
    }
    if (const QScreen *shownOn = screen())
        smallest = smallest.boundedTo(shownOn->availableGeometry().size());
    // Qt itself holds the window to it: a resize by the program is bounded,
    // and the window manager is told, for the user's drag and for requests
    // of other programs.
    if (smallest != minimumSize())
        setMinimumSize(smallest);
}

void TForm::setClientSize(const QSize &size)
{
    resize(size.grownBy(m_frameMargins));
    placeClientArea();
}

void TForm::DoCreate()
{
    if (m_created)
        return;
    m_created = true;
    // uic parents the controls to the form itself; they belong in the client
    // area. Moving them would reshuffle the tab order the description set,
    // so it is noted first and set again afterwards.
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (w->focusPolicy() & Qt::TabFocus)
            m_tabOrder.append(w);
    }
    for (QWidget *w : findChildren<QWidget *>()) {
        if (w->focusPolicy() & Qt::TabFocus)
            m_builtControls.append(w);
    }
    const QObjectList children = this->children();
    for (QObject *child : children) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (widget && widget != m_client && !widget->isWindow() && !isFrameWidget(widget))
            widget->setParent(m_client);
    }
    reapplyTabOrder();
    watchForAddedControls(this);
    m_client->raise();
    for (TComponent *component : findChildren<TComponent *>(Qt::FindDirectChildrenOnly))
        component->Loaded();
    updateMinimumSize();
    placeClientArea();
    emit OnCreate(this);
}

void TForm::reapplyTabOrder()
{
    m_reapplyPending = false;
    // A control whose keyboard focus goes to a child of its own normally has
    // that child right behind it in the chain, and Qt moves the two together.
    // A child made later may sit elsewhere; then the child takes the
    // control's place in the chain.
    auto followsInChain = [](QWidget *control, QWidget *child) {
        for (QWidget *w = control->nextInFocusChain(); w != control && control->isAncestorOf(w); w = w->nextInFocusChain()) {
            if (w == child)
                return true;
        }
        return false;
    };
    QList<QWidget *> controls;
    QList<QWidget *> stops;
    // The controls from each control down to the widget that really takes
    // its keyboard stand for it.
    QList<QWidget *> standIns;
    QList<QWidget *> targets;
    for (const QPointer<QWidget> &control : std::as_const(m_tabOrder)) {
        if (!control)
            continue;
        QWidget *stop = control;
        while (stop->focusProxy() && stop->isAncestorOf(stop->focusProxy()) && !followsInChain(stop, stop->focusProxy()))
            stop = stop->focusProxy();
        QWidget *target = control;
        standIns.append(target);
        while (target->focusProxy() && target->isAncestorOf(target->focusProxy())) {
            target = target->focusProxy();
            standIns.append(target);
        }
        controls.append(control);
        stops.append(stop);
        targets.append(target);
    }

    // A control added later follows the description's last control in the
    // nearest area that holds one, or the control it was added into.
    QList<QList<QWidget *>> followers(stops.size());
    auto anchorOf = [&](QWidget *added) -> qsizetype {
        for (QWidget *area = added->parentWidget(); area && area != this; area = area->parentWidget()) {
            qsizetype last = -1;
            for (qsizetype i = 0; i < controls.size(); ++i) {
                if (controls.at(i) == area)
                    return i;
                if (area->isAncestorOf(controls.at(i)))
                    last = i;
            }
            if (last >= 0)
                return last;
        }
        return -1;
    };
    auto isBuilt = [this](QWidget *w) {
        return std::any_of(m_builtControls.cbegin(), m_builtControls.cend(), [w](const QPointer<QWidget> &b) { return b == w; });
    };
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || w->window() != this || isBuilt(w) || standIns.contains(w))
            continue;
        // What takes a control's keyboard holds its own parts.
        if (std::any_of(targets.cbegin(), targets.cend(), [w](QWidget *target) { return target->isAncestorOf(w); }))
            continue;
        const qsizetype anchor = anchorOf(w);
        if (anchor >= 0)
            followers[anchor].append(w);
    }

    QList<QWidget *> order;
    for (qsizetype i = 0; i < stops.size(); ++i) {
        order.append(stops.at(i));
        order.append(followers.at(i));
    }
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

void TForm::watchForAddedControls(QWidget *widget)
{
    widget->installEventFilter(this);
    for (QWidget *child : widget->findChildren<QWidget *>())
        child->installEventFilter(this);
}

bool TForm::event(QEvent *event)
{
    // The frame's widgets are the form's own children: a change of their
    // size hints (a longer caption, say) is posted to the form.
    if (event->type() == QEvent::LayoutRequest && m_created)
        updateMinimumSize();
    return QWidget::event(event);
}

bool TForm::eventFilter(QObject *watched, QEvent *event)
{
    // A control whose size hint changed tells the area it sits in; the
    // client area has no layout of its own, so it is the form that listens.
    if (watched == m_client && event->type() == QEvent::LayoutRequest && m_created)
        updateMinimumSize();
    if (event->type() == QEvent::ChildAdded && m_created) {
        auto *child = static_cast<QChildEvent *>(event)->child();
        if (child->isWidgetType()) {
            // The new control is not yet built when it is added; its place
            // is found once the event loop comes round.
            QWidget *widget = static_cast<QWidget *>(child);
            watchForAddedControls(widget);
            if (!m_reapplyPending) {
                m_reapplyPending = true;
                QMetaObject::invokeMethod(this, &TForm::reapplyTabOrder, Qt::QueuedConnection);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm::focusActiveControl()
{
    if (m_activeControl.isEmpty())
        return;
    auto *control = findChild<QWidget *>(m_activeControl);
    if (!control) {
        qWarning("TForm: no control named %s", qPrintable(m_activeControl));
        return;
    }
    // Taken when the window becomes active. An edit box opens with its text
    // selected, so that what the user types first replaces it.
    control->setFocus(Qt::OtherFocusReason);
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->selectAll();
}

void TForm::showInitially()
{
    switch (m_initialState) {
    case wsMaximized:
        showMaximized();
        break;
    case wsMinimized:
        showMinimized();
        break;
    case wsNormal:
        show();
        break;
    }
}

void TForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous() || m_shown)
        return;
    m_shown = true;
    // Fonts and styles are settled by now, and the window has its screen.
    if (QWindow *handle = windowHandle()) {
        connect(handle, &QWindow::screenChanged, this, &TForm::followScreen);
        followScreen(handle->screen());
    } else {
        updateMinimumSize();
    }
    TApplication::Dispatch([this] { emit OnShow(this); });
    focusActiveControl();
}

void TForm::followScreen(QScreen *screen)
{
    disconnect(m_screenRoom);
    if (screen)
        m_screenRoom = connect(screen, &QScreen::availableGeometryChanged, this, &TForm::updateMinimumSize);
    updateMinimumSize();
}

void TForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeClientArea();
    if (m_created)
        TApplication::Dispatch([this] { emit OnResize(this); });
}

void TForm::placeClientArea()
{
    const QRect inner = rect().marginsRemoved(m_frameMargins);
    m_client->setGeometry(inner.x(), inner.y(), std::max(0, inner.width()), std::max(0, inner.height()));
    if (m_frame)
        m_frame->placeFrame(rect());
}

bool TForm::isFrameWidget(QWidget *widget) const
{
    return m_frame && m_frame->frameWidgets().contains(widget);
}
