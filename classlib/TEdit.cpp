#include "classlib/TEdit.h"

#include "classlib/TApplication.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QValidator>

#include <limits>

namespace {

bool breaksTheLine(QChar ch)
{
    switch (ch.unicode()) {
    case u'\t':
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case 0x85: // next line
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return true;
    default:
        return false;
    }
}

// A validator is the one place that every way into the box passes: typing,
// pasting from the clipboard or the X selection, dropping, setText().
class OneLine : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString &input, int &pos) const override
    {
        QString line;
        line.reserve(input.size());
        int cursor = pos;
        for (qsizetype i = 0; i < input.size(); ++i) {
            const QChar ch = input.at(i);
            // A Windows line end is one break, so one space.
            if (ch == u'\r' && i + 1 < input.size() && input.at(i + 1) == u'\n') {
                if (i + 1 < pos)
                    --cursor;
                continue;
            }
            line.append(breaksTheLine(ch) ? QChar(u' ') : ch);
        }
        if (line != input) {
            input = line;
            pos = cursor;
        }
        return Acceptable;
    }
};

} // namespace

TEdit::TEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setValidator(new OneLine(this));
    // A line edit stops at 32,767 characters unless told otherwise; the box
    // has no limit of its own, so a pasted text arrives whole.
    setMaxLength(std::numeric_limits<int>::max());
}

void TEdit::keyPressEvent(QKeyEvent *event)
{
    quint16 key = virtualKeyCode(*event);
    if (key != 0) {
        const TShiftState shift = shiftStateOf(*event);
        TApplication::Dispatch([&] { emit OnKeyDown(this, key, shift); });
        if (key == 0) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TEdit::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QLineEdit::mousePressEvent(event);
}

void TEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QLineEdit::mouseReleaseEvent(event);
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click)
        TApplication::Dispatch([this] { emit OnClick(this); });
}

void TEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        selectAll();
        break;
    default:
        break;
    }
}
