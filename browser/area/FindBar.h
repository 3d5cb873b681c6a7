#pragma once

#include <QFrame>

#include <functional>

class QLabel;
class QLineEdit;
class QToolButton;
class QWebEngineView;

// Finds text in the page as the user types: the matches are marked in the
// page and the bar says which one is current ("3 of 12") or "No matches".
class FindBar : public QFrame
{
    Q_OBJECT

public:
    explicit FindBar(QWebEngineView *view, QWidget *parent = nullptr);

    // Shows the bar with the keyboard in its field, the text selected.
    void open();
    // Hides the bar, clears the marks and gives the keyboard back to the page.
    void close();
    // The next match, or the previous one; opens the bar when it is closed.
    void findNext();
    void findPrevious();
    // The view shows another page or document now.
    void pageChanged();

    QLineEdit *field() const { return m_field; }
    QString result() const;

    // Where a document of the program's viewer is shown, it finds in all of
    // the document and answers with showFound(); false when none is shown.
    // An empty text ends the finding.
    using DocumentFinder = std::function<bool(const QString &text, bool backward)>;
    void setDocumentFinder(DocumentFinder finder) { m_documentFinder = std::move(finder); }
    void showFound(int active, int matches);
    // Words already marked in what is shown: the next F3 goes to the first.
    void keepText(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reveal();
    void find(bool backward);
    void showResult(int active, int matches);

    QWebEngineView *m_view = nullptr;
    QLineEdit *m_field = nullptr;
    QLabel *m_result = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    // Each search's answer is shown only if no later search was made.
    int m_searches = 0;
    DocumentFinder m_documentFinder;
};
