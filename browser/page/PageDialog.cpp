#include "browser/page/PageDialog.h"

#include "answers/Answers.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QEventLoop>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A page may send a message of any length; the panel must still fit.
constexpr qsizetype longestMessage = 1500;
constexpr int margin = 12;

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setText(text.size() > longestMessage ? text.left(longestMessage) + QChar(0x2026) : text);
    return label;
}

} // namespace

PageDialog::PageDialog(QWidget *page, Kind kind, const QString &heading, const QString &message)
    : QFrame(page ? page->parentWidget() : nullptr)
    , m_kind(kind)
    , m_page(page)
{
    setObjectName(QStringLiteral("pageDialog"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    QFrame::hide();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(margin, margin, margin, margin);

    m_heading = heading;
    QLabel *title = plainLabel(heading, this);
    title->setObjectName(QStringLiteral("pageDialogHeading"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    if (!message.isEmpty()) {
        QLabel *text = plainLabel(message, this);
        text->setObjectName(QStringLiteral("pageDialogMessage"));
        column->addWidget(text);
    }

    if (kind == Kind::Prompt) {
        m_input = new QLineEdit(this);
        m_input->setObjectName(QStringLiteral("pageDialogInput"));
        column->addWidget(m_input);
    }
    if (kind == Kind::Login) {
        auto *form = new QFormLayout;
        m_user = new QLineEdit(this);
        m_user->setObjectName(QStringLiteral("pageDialogUser"));
        m_password = new QLineEdit(this);
        m_password->setObjectName(QStringLiteral("pageDialogPassword"));
        m_password->setEchoMode(QLineEdit::Password);
        form->addRow(tr("&User name:"), m_user);
        form->addRow(tr("&Password:"), m_password);
        column->addLayout(form);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    QString acceptText = tr("OK");
    QString rejectText = tr("Cancel");
    switch (kind) {
    case Kind::Alert: rejectText.clear(); break;
    case Kind::Confirm:
    case Kind::Prompt: break;
    case Kind::Leave: acceptText = tr("&Leave"); rejectText = tr("&Stay"); break;
    case Kind::Print: acceptText = tr("&Print..."); break;
    case Kind::Login: acceptText = tr("&Log in"); break;
    case Kind::OpenOutside: acceptText = tr("&Open"); break;
    }
    m_accept = new QPushButton(acceptText, this);
    m_accept->setObjectName(QStringLiteral("pageDialogAccept"));
    connect(m_accept, &QPushButton::clicked, this, &PageDialog::accept);
    buttons->addWidget(m_accept);
    if (!rejectText.isEmpty()) {
        m_reject = new QPushButton(rejectText, this);
        m_reject->setObjectName(QStringLiteral("pageDialogReject"));
        connect(m_reject, &QPushButton::clicked, this, &PageDialog::reject);
        buttons->addWidget(m_reject);
    }
    column->addLayout(buttons);
    // Opening something outside the program is the step to think twice about.
    m_default = kind == Kind::OpenOutside ? m_reject : m_accept;
}

PageDialog::~PageDialog()
{
    if (m_loop)
        m_loop->quit();
}

void PageDialog::setDefaultText(const QString &text)
{
    if (m_input)
        m_input->setText(text);
}

void PageDialog::setDetail(const QString &detail)
{
    auto *box = new QPlainTextEdit(this);
    box->setObjectName(QStringLiteral("pageDialogDetail"));
    box->setReadOnly(true);
    box->setPlainText(detail);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box->setWordWrapMode(QTextOption::WrapAnywhere);
    box->setTabChangesFocus(true);
    box->setMaximumHeight(box->fontMetrics().lineSpacing() * 4 + 12);
    auto *column = static_cast<QVBoxLayout *>(layout());
    column->insertWidget(column->count() - 1, box);
}

void PageDialog::offerNoMoreDialogs()
{
    if (m_noMore)
        return;
    m_noMore = new QCheckBox(tr("Don't let this page show more dialogs"), this);
    m_noMore->setObjectName(QStringLiteral("pageDialogNoMore"));
    auto *column = static_cast<QVBoxLayout *>(layout());
    column->insertWidget(column->count() - 1, m_noMore);
}

void PageDialog::show()
{
    m_open = true;
    QFrame::show();
    raise();
    if (m_input) {
        m_input->setFocus(Qt::OtherFocusReason);
        m_input->selectAll();
    } else if (m_user) {
        m_user->setFocus(Qt::OtherFocusReason);
    } else {
        m_default->setFocus(Qt::OtherFocusReason);
    }
    answers::answer({answers::Asked::PageQuestion, m_heading, {}, nullptr, this});
}

void PageDialog::open()
{
    show();
}

PageDialog::Answer PageDialog::exec()
{
    // The window may go, and the panel with it, while it asks: then the
    // answer is a cancel.
    const QPointer<PageDialog> self(this);
    show();
    if (!self)
        return {};
    if (!m_open)
        return m_answer;
    QEventLoop loop;
    m_loop = &loop;
    loop.exec();
    if (!self)
        return {};
    m_loop = nullptr;
    return m_answer;
}

void PageDialog::accept()
{
    finish(true);
}

void PageDialog::reject()
{
    finish(false);
}

void PageDialog::finish(bool accepted)
{
    if (!m_open)
        return;
    m_open = false;
    m_answer.accepted = accepted;
    if (accepted) {
        if (m_input)
            m_answer.text = m_input->text();
        if (m_user) {
            m_answer.user = m_user->text();
            m_answer.password = m_password->text();
        }
    }
    if (m_user) {
        m_user->clear();
        m_password->clear();
    }
    m_answer.noMoreDialogs = m_noMore && m_noMore->isChecked();
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    QFrame::hide();
    // Once the engine's call that waited for the answer has returned: the
    // engine's widget must not take the focus from inside it.
    if (hadFocus && m_page) {
        QMetaObject::invokeMethod(
            m_page, [page = m_page] {
                if (page)
                    page->setFocus(Qt::OtherFocusReason);
            },
            Qt::QueuedConnection);
    }
    if (m_loop)
        m_loop->quit();
    emit finished(accepted);
}

void PageDialog::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        reject();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        auto *button = qobject_cast<QPushButton *>(QApplication::focusWidget());
        if (button && isAncestorOf(button))
            button->click();
        else
            m_default->click();
        return;
    }
    default:
        QFrame::keyPressEvent(event);
    }
}
