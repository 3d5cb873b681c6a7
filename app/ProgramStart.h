#pragma once

#include "app/QuitOnSignals.h"
#include "classlib/TApplication.h"

// The program's start-up, less its window and its event loop: prepares the
// process for the browser engine, makes the application object, initialises
// it and gives it the program's title. The program, its tests and its
// benchmarks all start through this, so they start the same way.
class ProgramStart
{
public:
    // The program reads no command line, Qt's own options included: only
    // its name reaches the application object.
    explicit ProgramStart(char *program);
    // For a test, whose framework reads the arguments after Qt.
    ProgramStart(int &argc, char **argv);

    ProgramStart(const ProgramStart &) = delete;
    ProgramStart &operator=(const ProgramStart &) = delete;

    TApplication &application() { return m_application; }

private:
    // Runs before the application object exists, as the engine needs.
    struct Preparation {
        Preparation();
    };

    int m_argc = 0;
    char *m_argv[2] = {};
    Preparation m_preparation;
    TApplication m_application;
    // Signals end it as closing its window does.
    QuitOnSignals m_signals;
};
