/*
 * Runs a find bar over a web view, with a text field, two direction buttons and a label for the
 * count. Typing, Enter and the buttons all end in find(), which offers the text to the document
 * finder first and searches the web page only if that declines. Answers come back later, through a
 * callback or showFound(), and showResult() writes them. A running search number lets a page
 * answer be dropped once a newer search, a page change or closing has overtaken it.
 */
#include "browser/area/FindBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <QToolButton>
#include <QWebEngineFindTextResult>
#include <QWebEngineView>

namespace {

// The glyph is what the eye reads; a screen reader says the name.
QToolButton *button(const QString &name, const QString &text, const QString &spoken, const QString &tip, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setAccessibleName(spoken);
    b->setToolTip(tip);
    // The marks are thin strokes: bold, they read as well as words.
    QFont font = b->font();
    font.setBold(true);
    b->setFont(font);
    return b;
}

} // namespace

FindBar::FindBar(QWebEngineView *view, QWidget *parent)
    : QFrame(parent)
    , m_view(view)
{
    setObjectName(QStringLiteral("findBar"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);

    auto *label = new QLabel(tr("Find:"), this);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("findField"));
    m_field->setClearButtonEnabled(true);
    // The field's own clear button has an icon and no words.
    for (QToolButton *clear : m_field->findChildren<QToolButton *>())
        clear->setAccessibleName(tr("Clear"));
    label->setBuddy(m_field);
    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("findResult"));
    // Room for "No matches" plus 8 pixels, so the row does not shift as short results come and go.
    m_result->setMinimumWidth(m_result->fontMetrics().horizontalAdvance(tr("No matches")) + 8);
    m_previous = button(QStringLiteral("findPrevious"), QStringLiteral("\u2191"), tr("Previous match"),
        tr("Previous (Shift+F3)"), this);
    m_next = button(QStringLiteral("findNext"), QStringLiteral("\u2193"), tr("Next match"), tr("Next (F3)"), this);
    auto *done = button(QStringLiteral("findClose"), QStringLiteral("\u00d7"), tr("Close find bar"), tr("Close (Escape)"), this);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 3, 2);
    row->setSpacing(4);
    row->addWidget(label);
    row->addWidget(m_field, 1);
    row->addWidget(m_result);
    row->addWidget(m_previous);
    row->addWidget(m_next);
    row->addWidget(done);

    connect(m_field, &QLineEdit::textEdited, this, [this] { find(false); });
    // Cleared with its button: nothing to find, no marks.
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text.isEmpty())
            find(false);
    });
    connect(m_previous, &QToolButton::clicked, this, &FindBar::findPrevious);
    connect(m_next, &QToolButton::clicked, this, &FindBar::findNext);
    connect(done, &QToolButton::clicked, this, &FindBar::close);
    m_field->installEventFilter(this);
    hide();
}

// A new page has other matches, if any.
void FindBar::pageChanged()
{
    // An answer still on its way for the old page no longer matches the number and is dropped. The
    // empty result also makes open() search again.
    ++m_searches;
    m_result->clear();
}

void FindBar::reveal()
{
    show();
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
}

void FindBar::open()
{
    reveal();
    // Text kept from before is looked for again in what is shown now.
    if (!m_field->text().isEmpty() && m_result->text().isEmpty())
        find(false);
}

void FindBar::close()
{
    // Closing a closed bar must not pull the keyboard into the page.
    if (isHidden())
        return;
    // Raised before the marks are cleared, so a late answer cannot refill the label.
    ++m_searches;
    if (!m_documentFinder || !m_documentFinder(QString(), false))
        m_view->page()->findText(QString());
    m_result->clear();
    hide();
    m_view->setFocus(Qt::OtherFocusReason);
}

void FindBar::findNext()
{
    // open() already searches for kept text when no result is shown; a second find() here would
    // step past the first match.
    if (isHidden())
        open();
    else
        find(false);
}

void FindBar::findPrevious()
{
    // reveal(), not open(), whose forward search would run before the backward one.
    if (isHidden())
        reveal();
    find(true);
}

QString FindBar::result() const
{
    return m_result->text();
}

void FindBar::find(bool backward)
{
    const int search = ++m_searches;
    const QString text = m_field->text();
    if (m_documentFinder && m_documentFinder(text, backward)) {
        if (text.isEmpty())
            m_result->clear();
        return;
    }
    if (text.isEmpty()) {
        m_view->page()->findText(QString());
        m_result->clear();
        return;
    }
    // The answer arrives later, when the bar may be gone or a newer search begun: if "ca" was
    // search 4 and "cat" is search 5, the answer to 4 is ignored.
    QPointer<FindBar> self(this);
    m_view->page()->findText(text, backward ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags(),
        [self, search](const QWebEngineFindTextResult &result) {
            if (self && search == self->m_searches)
                self->showResult(result.activeMatch(), result.numberOfMatches());
        });
}

void FindBar::showFound(int active, int matches)
{
    // An answer that arrives after the field was emptied must not bring a count back.
    if (!m_field->text().isEmpty())
        showResult(active, matches);
}

void FindBar::keepText(const QString &text)
{
    m_field->setText(text);
    m_result->clear();
}

void FindBar::showResult(int active, int matches)
{
    if (matches <= 0)
        m_result->setText(tr("No matches"));
    else
        m_result->setText(tr("%1 of %2").arg(active).arg(matches));
}

// Enter and Shift+Enter in the field go to the next and the previous match.
bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad's Enter carries KeypadModifier; without masking it, that key would match
        // neither case below. Ctrl+Enter still goes on to the field.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier)) {
            find(modifiers == Qt::ShiftModifier);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
