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
    int progress() const { return m_progress; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setProgress(int percent);

    bool m_loading = false;
    int m_progress = 0;
};
