#pragma once

#include <QString>

#include <functional>
#include <optional>

class QPrinter;
class QWidget;

// Every place where the program waits for the user's answer in a window or
// bar of its own: an error message, the question before quitting, the print
// dialog, a question a page asks. A test gives the answers instead, through
// this one seam, so that it never blocks and sees what was asked.
namespace answers {

enum class Asked {
    ProgramError, // an error message box; the answer is not used
    QuitWhileDownloading, // true: quit
    PrintDialog, // set up `printer`; true: print
    PageQuestion, // `bar` is shown (a question, a file chooser); the test answers with its buttons
};

struct Question {
    Asked kind;
    QString caption;
    QString text;
    QPrinter *printer = nullptr;
    QWidget *bar = nullptr;
};

// Answers every question from now on; an empty one gives them back to the user.
using Answerer = std::function<bool(const Question &question)>;
void setAnswerer(Answerer answerer);

// The test's answer, or none while the user answers.
std::optional<bool> answer(const Question &question);

} // namespace answers
