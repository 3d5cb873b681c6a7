#include "browser/page/PageDialog.h"

#include "answers/Answers.h"

#include "ui_PageDialog.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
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

// Counts UTF-16 units: a text of 2000 comes out as the first 1500 and an ellipsis, 1501 in all,
// and one of exactly 1500 is left whole.
QString bounded(const QString &text)
{
    return text.size() > longestMessage ? text.left(longestMessage) + QChar(0x2026) : text;
}

// What the page says (an alert, a confirm, a prompt) is an alert to a screen
// reader, which reads it as the keyboard comes into the bar; the other
// questions are dialogs named with what they ask.
bool saysSomething(PageDialog::Kind kind)
{
    return kind == PageDialog::Kind::Alert || kind == PageDialog::Kind::Confirm || kind == PageDialog::Kind::Prompt;
}

QAccessibleInterface *questionAccessible(const QString &className, QObject *object)
{
    if (className != QLatin1String(PageDialog::staticMetaObject.className()))
        return nullptr;
    auto *dialog = static_cast<PageDialog *>(object);
    return new QAccessibleWidget(dialog, saysSomething(dialog->kind()) ? QAccessible::AlertMessage : QAccessible::Dialog);
}

} // namespace

PageDialog::PageDialog(QWidget *page, Kind kind, const QString &heading, const QString &message)
    : QFrame(page ? page->parentWidget() : nullptr)
    , m_kind(kind)
    , m_page(page)
    , m_heading(heading)
{
    static const bool roles = [] {
        QAccessible::installFactory(questionAccessible);
        return true;
    }();
    Q_UNUSED(roles);
    Ui::PageDialog form;
    form.setupUi(this);
    setBackgroundRole(QPalette::Window);
    QFrame::hide();

    // Who speaks and what they say, or what is asked and why.
    const bool alert = saysSomething(kind) && !message.isEmpty();
    setAccessibleName(bounded(alert ? message : heading));
    setAccessibleDescription(bounded(alert ? heading : message));

    form.pageDialogHeading->setText(bounded(heading));
    // What this kind of question does not ask goes.
    if (message.isEmpty())
        delete form.pageDialogMessage;
    else
        form.pageDialogMessage->setText(bounded(message));
    if (kind == Kind::Prompt) {
        m_input = form.pageDialogInput;
        m_input->setAccessibleName(accessibleName());
    } else {
        delete form.pageDialogInput;
    }
    if (kind == Kind::Login) {
        m_user = form.pageDialogUser;
        m_password = form.pageDialogPassword;
    } else if (kind == Kind::Password) {
        delete form.userLabel;
        delete form.pageDialogUser;
        m_password = form.pageDialogPassword;
    } else {
        delete form.pageDialogLogin;
    }
    // Offered later, or not at all.
    m_detail = form.pageDialogDetail;
    m_detail->setAccessibleName(tr("Address"));
    m_detail->setWordWrapMode(QTextOption::WrapAnywhere);
    m_detail->setMaximumHeight(m_detail->fontMetrics().lineSpacing() * 4 + 12);
    m_detail->hide();
    m_noMore = form.pageDialogNoMore;
    m_noMore->hide();

    QString acceptText = tr("OK");
    QString rejectText = tr("Cancel");
    switch (kind) {
    case Kind::Alert: rejectText.clear(); break;
    case Kind::Confirm:
    case Kind::Prompt: break;
    case Kind::Leave: acceptText = tr("&Leave"); rejectText = tr("&Stay"); break;
    case Kind::Print: acceptText = tr("&Print..."); break;
    case Kind::Login: acceptText = tr("&Log in"); break;
    case Kind::Password: acceptText = tr("&Open"); break;
    case Kind::OpenOutside: acceptText = tr("&Open"); break;
    }
    m_accept = form.pageDialogAccept;
    m_accept->setText(acceptText);
    connect(m_accept, &QPushButton::clicked, this, &PageDialog::accept);
    if (rejectText.isEmpty()) {
        delete form.pageDialogReject;
    } else {
        m_reject = form.pageDialogReject;
        m_reject->setText(rejectText);
        connect(m_reject, &QPushButton::clicked, this, &PageDialog::reject);
    }
    // Opening something outside the program is the step to think twice about.
    m_default = kind == Kind::OpenOutside ? m_reject : m_accept;
}

void PageDialog::setDefaultText(const QString &text)
{
    if (m_input)
        m_input->setText(text);
}

void PageDialog::setDetail(const QString &detail)
{
    m_detail->setPlainText(detail);
    m_detail->show();
}

void PageDialog::offerNoMoreDialogs()
{
    m_noMore->show();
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
    } else if (m_password) {
        m_password->setFocus(Qt::OtherFocusReason);
    } else {
        m_default->setFocus(Qt::OtherFocusReason);
    }
    // Platforms that sound an alert do so now; on AT-SPI the alert is read
    // as the keyboard comes into it.
    if (saysSomething(m_kind)) {
        QAccessibleEvent alert(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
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
    if (!m_wait.wait(this, [this] { show(); }, [this] { return m_open; }))
        return {};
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
        if (m_user)
            m_answer.user = m_user->text();
        if (m_password)
            m_answer.password = m_password->text();
    }
    if (m_user)
        m_user->clear();
    if (m_password)
        m_password->clear();
    m_answer.noMoreDialogs = !m_noMore->isHidden() && m_noMore->isChecked();
    m_wait.end(this, m_page);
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
        // Enter presses the panel's button that has the focus, so moving to Stay and pressing
        // Enter stays. From a text field it presses the default button.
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
