#pragma once

#include <QFrame>
#include <QPointer>

class QLabel;
class QPushButton;

// What went wrong with the page, in the browser area in place of the page:
// a heading, the address, the reason in words, and one button to try again.
class PageNotice : public QFrame
{
    Q_OBJECT

public:
    explicit PageNotice(QWidget *host);

    void showNotice(const QString &heading, const QString &address, const QString &reason, const QString &button);
    QString heading() const;

signals:
    void actionRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QPointer<QWidget> m_host;
    QLabel *m_heading = nullptr;
    QLabel *m_address = nullptr;
    QLabel *m_reason = nullptr;
    QPushButton *m_button = nullptr;
};
