/*
 * Draws one line for two kinds of load: the view's own, and one reported through setOutsideLoad().
 * While an outside load runs, the view's progress and finish do not move or hide the line; it goes
 * once neither load is running.
 */
#include "browser/area/LoadingLine.h"

#include <QPainter>
#include <QWebEngineView>

LoadingLine::LoadingLine(QWebEngineView *view, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("loadingLine"));
    setFixedHeight(3);
    hide();
    connect(view, &QWebEngineView::loadStarted, this, [this] {
        m_loading = true;
        setProgress(0);
        show();
    });
    connect(view, &QWebEngineView::loadProgress, this, [this](int percent) {
        if (m_loading && !m_outside)
            setProgress(percent);
    });
    connect(view, &QWebEngineView::loadFinished, this, [this] {
        m_loading = false;
        if (m_outside)
            return;
        setProgress(100);
        hide();
    });
}

void LoadingLine::setOutsideLoad(bool loading, int percent)
{
    m_outside = loading;
    if (loading) {
        setProgress(percent);
        show();
    } else if (!m_loading) {
        // The view's own load may still be running and keeps the line up.
        hide();
    }
}

QSize LoadingLine::sizeHint() const
{
    return {0, 3};
}

void LoadingLine::setProgress(int percent)
{
    m_progress = qBound(0, percent, 100);
    update();
}

void LoadingLine::paintEvent(QPaintEvent *)
{
    // A start is shown even before the first part arrives.
    const int shown = qMax(m_progress, 5);
    QPainter painter(this);
    // Multiplied before dividing, to keep the integer result: 800 pixels at 5 percent give 40,
    // where 5 / 100 first would give 0.
    painter.fillRect(QRect(0, 0, width() * shown / 100, height()), palette().color(QPalette::Highlight));
}
