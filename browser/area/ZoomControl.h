#pragma once

#include <QLabel>
#include <QPointer>

class QTimer;
class QWebEngineView;

// The page's zoom for this run: one step in, one step out, back to 100 %,
// and the level shown for a moment over the page's top-right corner
// whenever it changes, also when the engine zooms on Ctrl+wheel itself.
// A PDF is left to its viewer, whose zoom is its own: the steps there do
// nothing and say so by returning false (the engine's viewer zooms on
// Ctrl+wheel over the document, and has no zoom keys).
class ZoomControl : public QLabel
{
    Q_OBJECT

public:
    explicit ZoomControl(QWebEngineView *view, QWidget *parent = nullptr);

    bool zoomIn();
    bool zoomOut();
    bool reset();

    bool showsPdf() const { return m_pdf; }

    // The levels the steps go through, as factors.
    static const QList<qreal> &levels();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setFactor(qreal factor);
    void watchInputWidget();
    void showIfChanged();
    void afterCtrlWheel();

    QWebEngineView *m_view = nullptr;
    QPointer<QWidget> m_inputWidget;
    QTimer *m_hide = nullptr;
    qreal m_shown = 1.0;
    bool m_pdf = false;
    qreal m_pdfFactor = 1.0;
};
