/*
 * Covers the host widget with a message made of a heading, an address, a reason and one button.
 * The labels and button are built once and refilled for each notice, and a click on the button is
 * passed on as a signal. An event filter on the host keeps the notice at the host's size.
 */
#include "browser/page/PageNotice.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Plain text keeps any markup in an address or reason from being rendered, and the user can select
// the text to copy it.
QLabel *plainLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

} // namespace

PageNotice::PageNotice(QWidget *host)
    : QFrame(host)
    , m_host(host)
{
    setObjectName(QStringLiteral("pageNotice"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    hide();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    // With 1 part of the spare height above and 2 below, the text sits a third of the way down.
    column->addStretch(1);
    m_heading = plainLabel(this, "pageNoticeHeading");
    QFont large = m_heading->font();
    large.setBold(true);
    large.setPointSizeF(large.pointSizeF() * 1.3);
    m_heading->setFont(large);
    column->addWidget(m_heading);
    m_address = plainLabel(this, "pageNoticeAddress");
    // An address has no spaces to wrap at.
    m_address->setWordWrap(false);
    column->addWidget(m_address);
    m_reason = plainLabel(this, "pageNoticeReason");
    column->addWidget(m_reason);
    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("pageNoticeButton"));
    connect(m_button, &QPushButton::clicked, this, &PageNotice::actionRequested);
    column->addWidget(m_button, 0, Qt::AlignHCenter);
    column->addStretch(2);

    if (host)
        host->installEventFilter(this);
}

void PageNotice::showNotice(const QString &heading, const QString &address, const QString &reason, const QString &button)
{
    m_heading->setText(heading);
    // The middle is cut so that both ends of the address stay readable. A host 800 wide leaves 740
    // pixels and one 220 wide still gets 200; the tooltip holds the whole address.
    m_address->setText(m_address->fontMetrics().elidedText(address, Qt::ElideMiddle, qMax(200, m_host ? m_host->width() - 60 : 600)));
    m_address->setToolTip(address);
    m_address->setVisible(!address.isEmpty());
    m_reason->setText(reason);
    m_button->setText(button);
    place();
    show();
    raise();
}

// Empty while the notice is not on screen, even though the label keeps its last text.
QString PageNotice::heading() const
{
    return isVisible() ? m_heading->text() : QString();
}

bool PageNotice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && event->type() == QEvent::Resize)
        place();
    return QFrame::eventFilter(watched, event);
}

void PageNotice::place()
{
    if (m_host)
        setGeometry(m_host->rect());
}
