/*
 * Prepares the engine before the application object exists, because m_preparation is declared
 * ahead of m_application, then initialises, titles and styles it.
 */
#include "app/ProgramStart.h"

#include "browser/EngineSetup.h"
#include "skin/ControlStyle.h"

ProgramStart::Preparation::Preparation()
{
    browser::prepareEngine();
}

// A null name gives an argc of 0, with argv still null-terminated.
ProgramStart::ProgramStart(char *program)
    : m_argc(program ? 1 : 0)
    , m_argv{program, nullptr}
    , m_application(m_argc, m_argv)
{
    m_application.Initialize();
    m_application.setTitle(QStringLiteral("Quillora"));
    QApplication::setStyle(new ControlStyle);
}

ProgramStart::ProgramStart(int &argc, char **argv)
    : m_application(argc, argv)
{
    m_application.Initialize();
    m_application.setTitle(QStringLiteral("Quillora"));
    QApplication::setStyle(new ControlStyle);
}
