#pragma once

#include "answers/Answers.h"

#include <QString>

#include <functional>

class QPrinter;
class QWidget;

// The test's answers to the program's questions, one kind at a time, given
// through the program's one seam. Each kind keeps its answer until it is set
// again; clear() gives every question back to the user.
class TestAnswers
{
public:
    static void onProgramError(std::function<void(const QString &caption, const QString &text)> answer)
    {
        handlers().programError = std::move(answer);
        install();
    }
    static void onQuitQuestion(std::function<bool(const QString &question)> answer)
    {
        handlers().quit = std::move(answer);
        install();
    }
    static void onPrintDialog(std::function<bool(QPrinter &printer)> answer)
    {
        handlers().print = std::move(answer);
        install();
    }
    // The page's question bar is shown; the test answers with its buttons.
    static void onPageQuestion(std::function<void(QWidget *bar)> answer)
    {
        handlers().page = std::move(answer);
        install();
    }
    static void clear()
    {
        handlers() = {};
        answers::setAnswerer({});
    }

private:
    struct Handlers {
        std::function<void(const QString &, const QString &)> programError;
        std::function<bool(const QString &)> quit;
        std::function<bool(QPrinter &)> print;
        std::function<void(QWidget *)> page;
    };

    static Handlers &handlers()
    {
        static Handlers all;
        return all;
    }

    // Questions of a kind the test does not answer are answered as the
    // user's Cancel would be, so that no test blocks on a window.
    static void install()
    {
        answers::setAnswerer([](const answers::Question &question) {
            const Handlers all = handlers();
            switch (question.kind) {
            case answers::Asked::ProgramError:
                if (all.programError)
                    all.programError(question.caption, question.text);
                return true;
            case answers::Asked::QuitWhileDownloading:
                return all.quit ? all.quit(question.text) : false;
            case answers::Asked::PrintDialog:
                return all.print && question.printer ? all.print(*question.printer) : false;
            case answers::Asked::PageQuestion:
                if (all.page)
                    all.page(question.bar);
                return true;
            }
            return false;
        });
    }
};
