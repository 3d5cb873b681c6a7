#pragma once

#include "browser/page/AnswerWait.h"

#include <QFrame>
#include <QPointer>
#include <QString>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// A question a page asks (alert, confirm, prompt, "leave this page?", a
// login, opening an address outside the program), shown as a bar of the
// browser area. It belongs to the page, not the program: the rest of the
// window keeps working while it is up, and whoever owns the page can end it
// at any time, as cancelled.
class PageDialog : public QFrame
{
    Q_OBJECT

public:
    // Password: a document's own, asked for by the viewer; no user name.
    enum class Kind { Alert, Confirm, Prompt, Leave, Print, Login, OpenOutside, Password };

    struct Answer {
        bool accepted = false;
        QString text;
        QString user;
        QString password;
        bool noMoreDialogs = false;
    };

    // A bar of the area that holds page; when it ends with the focus in it,
    // the focus goes back to page.
    PageDialog(QWidget *page, Kind kind, const QString &heading, const QString &message);

    Kind kind() const { return m_kind; }

    void setDefaultText(const QString &text);
    // Shown in full, in a box of its own (an address, for example).
    void setDetail(const QString &detail);
    void offerNoMoreDialogs();

    // Shows the panel and returns once it is answered or ended. The engine
    // asks some questions from inside calls that must return the answer.
    Answer exec();
    // Shows the panel and returns at once; finished() carries the answer.
    void open();
    // Ends the panel as cancelled (Cancel, Escape, or its owner ending it).
    void reject();
    void accept();
    bool isOpen() const { return m_open; }
    Answer answer() const { return m_answer; }

signals:
    void finished(bool accepted);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void show();
    void finish(bool accepted);

    Kind m_kind;
    QPointer<QWidget> m_page;
    QString m_heading;
    QLineEdit *m_input = nullptr;
    QLineEdit *m_user = nullptr;
    QLineEdit *m_password = nullptr;
    QCheckBox *m_noMore = nullptr;
    QPlainTextEdit *m_detail = nullptr;
    QPushButton *m_accept = nullptr;
    QPushButton *m_reject = nullptr;
    QPushButton *m_default = nullptr;
    AnswerWait m_wait;
    Answer m_answer;
    bool m_open = false;
};
