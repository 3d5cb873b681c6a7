#pragma once

#include <QLabel>
#include <QPointer>

#include <functional>

class QTimer;
class QWebEngineView;

// The page's zoom for this run: one step in, one step out, back to 100 %,
// and the level shown for a moment over the page's top-right corner
// whenever it changes, also when the engine zooms on Ctrl+wheel itself.
// A document in the program's viewer zooms itself, through the same steps
// and keys, and tells its level to showLevel().
class ZoomControl : public QLabel
{
    Q_OBJECT

public:
    explicit ZoomControl(QWebEngineView *view, QWidget *parent = nullptr);

    bool zoomIn();
    bool zoomOut();
    bool reset();

    // A step (-1, 0 for 100 %, +1) for the document shown; false when no
    // document is, and the page zooms.
    using DocumentZoom = std::function<bool(int step)>;
    void setDocumentZoom(DocumentZoom zoom) { m_documentZoom = std::move(zoom); }
    void showLevel(int percent);

    // The engine replaced its input widget, where Ctrl+wheel arrives.
    void inputWidgetChanged();

    // The levels the steps go through, as factors.
    static const QList<qreal> &levels();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setFactor(qreal factor);
    void showIfChanged();
    void afterCtrlWheel(int answersLeft);

    QWebEngineView *m_view = nullptr;
    QPointer<QWidget> m_inputWidget;
    QTimer *m_hide = nullptr;
    qreal m_shown = 1.0;
    DocumentZoom m_documentZoom;
};
