#pragma once

#include <QLabel>

class QWebEnginePage;

// The address of the link under the mouse, in a small bubble over the
// page's bottom-left corner, as long as the mouse is on the link.
class LinkBubble : public QLabel
{
    Q_OBJECT

public:
    explicit LinkBubble(QWebEnginePage *page, QWidget *parent = nullptr);

    // A page that replaces the view's page is followed instead.
    void follow(QWebEnginePage *page);

    // The whole address, as against the text shown, which may be cut short.
    QString address() const { return m_address; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showAddress(const QString &address);
    void fitText();

    QString m_address;
    QMetaObject::Connection m_hovering;
};
