#include "browser/area/ZoomControl.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cmath>

using namespace std::chrono_literals;

namespace {

// Answers of the page waited for after a Ctrl+wheel before it counts as one
// the page kept (a map that zooms itself, say).
constexpr int answersAfterWheel = 4;

bool same(qreal a, qreal b)
{
    return std::abs(a - b) < 0.005;
}

} // namespace

ZoomControl::ZoomControl(QWebEngineView *view, QWidget *parent)
    : QLabel(parent)
    , m_view(view)
{
    setObjectName(QStringLiteral("zoomLevel"));
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setAutoFillBackground(true);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setFrameShape(QFrame::Box);
    setMargin(6);
    hide();

    m_hide = new QTimer(this);
    m_hide->setSingleShot(true);
    m_hide->setInterval(1500ms);
    connect(m_hide, &QTimer::timeout, this, &QWidget::hide);

    // The engine zooms on Ctrl+wheel itself and says nothing; its widget
    // that takes the input is made and replaced as pages render.
    inputWidgetChanged();
}

const QList<qreal> &ZoomControl::levels()
{
    static const QList<qreal> steps = {0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25,
                                       1.5, 1.75, 2.0, 2.5, 3.0, 4.0, 5.0};
    return steps;
}

bool ZoomControl::zoomIn()
{
    if (m_documentZoom && m_documentZoom(1))
        return true;
    const qreal now = m_view->zoomFactor();
    const auto next = std::find_if(levels().begin(), levels().end(), [now](qreal l) { return l > now && !same(l, now); });
    if (next != levels().end())
        setFactor(*next);
    else
        setFactor(levels().last());
    return true;
}

bool ZoomControl::zoomOut()
{
    if (m_documentZoom && m_documentZoom(-1))
        return true;
    const qreal now = m_view->zoomFactor();
    const auto previous = std::find_if(levels().rbegin(), levels().rend(), [now](qreal l) { return l < now && !same(l, now); });
    if (previous != levels().rend())
        setFactor(*previous);
    else
        setFactor(levels().first());
    return true;
}

bool ZoomControl::reset()
{
    if (m_documentZoom && m_documentZoom(0))
        return true;
    setFactor(1.0);
    return true;
}

void ZoomControl::setFactor(qreal factor)
{
    m_view->setZoomFactor(factor);
    m_shown = -1;
    showIfChanged();
}

void ZoomControl::showLevel(int percent)
{
    setText(tr("%1 %").arg(percent));
    show();
    raise();
    m_hide->start();
}

void ZoomControl::showIfChanged()
{
    const qreal factor = m_view->zoomFactor();
    if (same(factor, m_shown))
        return;
    m_shown = factor;
    setText(tr("%1 %").arg(qRound(factor * 100)));
    show();
    raise();
    m_hide->start();
}

// The engine applies a Ctrl+wheel once the page has left the wheel to it.
// A script run after the wheel has reached the page answers after that
// (the page's answers come back in order), so each answer is a moment at
// which the new level is known; a few of them cover a burst of wheel steps.
void ZoomControl::afterCtrlWheel(int answersLeft)
{
    QWebEnginePage *page = m_view->page();
    if (!page)
        return;
    page->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld,
                        [self = QPointer<ZoomControl>(this), answersLeft](const QVariant &) {
                            if (!self)
                                return;
                            const qreal before = self->m_shown;
                            self->showIfChanged();
                            if (same(before, self->m_shown) && answersLeft > 1)
                                self->afterCtrlWheel(answersLeft - 1);
                        });
}

void ZoomControl::inputWidgetChanged()
{
    QWidget *input = m_view->focusProxy();
    if (input == m_inputWidget)
        return;
    if (m_inputWidget)
        m_inputWidget->removeEventFilter(this);
    m_inputWidget = input;
    if (input)
        input->installEventFilter(this);
}

bool ZoomControl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_inputWidget && event->type() == QEvent::Wheel
        && (static_cast<QWheelEvent *>(event)->modifiers() & Qt::ControlModifier))
        afterCtrlWheel(answersAfterWheel);
    return QLabel::eventFilter(watched, event);
}
