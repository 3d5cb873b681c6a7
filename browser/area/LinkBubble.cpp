#include "browser/area/LinkBubble.h"

#include <QResizeEvent>
#include <QUrl>
#include <QWebEnginePage>

LinkBubble::LinkBubble(QWebEnginePage *page, QWidget *parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("linkBubble"));
    setTextFormat(Qt::PlainText);
    setAutoFillBackground(true);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setFrameShape(QFrame::Box);
    setMargin(2);
    hide();
    follow(page);
}

void LinkBubble::follow(QWebEnginePage *page)
{
    disconnect(m_hovering);
    showAddress(QString());
    m_hovering = connect(page, &QWebEnginePage::linkHovered, this, &LinkBubble::showAddress);
}

void LinkBubble::showAddress(const QString &address)
{
    m_address = address;
    if (address.isEmpty()) {
        hide();
        return;
    }
    // Escapes decoded where that changes no meaning, as an address bar shows them.
    setText(QUrl(address).toDisplayString());
    fitText();
    show();
}

void LinkBubble::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    fitText();
}

// The bubble is as wide as its address, up to the page's width; a longer
// address keeps its start and its end, with an ellipsis between them.
void LinkBubble::fitText()
{
    if (m_address.isEmpty() || !parentWidget())
        return;
    const QString whole = QUrl(m_address).toDisplayString();
    const int room = parentWidget()->width() - 2 * (margin() + frameWidth());
    const QString shown = fontMetrics().elidedText(whole, Qt::ElideMiddle, qMax(room, 40));
    if (shown != text())
        setText(shown);
}
