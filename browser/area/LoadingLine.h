#pragma once

#include <QWidget>

class QWebEngineView;

// A thin line along the top of the page while it loads, as long as the part
// loaded; gone when the load ends.
class LoadingLine : public QWidget
{
    Q_OBJECT

public:
    explicit LoadingLine(QWebEngineView *view, QWidget *parent = nullptr);

    bool isLoading() const { return m_loading; }
    // A load the view does not see as one (a document fetched for it) is
    // shown the same way, until it ends.
    void setOutsideLoad(bool loading, int percent = 0);
    bool showsOutsideLoad() const { return m_outside; }
    int progress() const { return m_progress; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setProgress(int percent);

    bool m_loading = false;
    bool m_outside = false;
    int m_progress = 0;
};
