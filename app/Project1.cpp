/*
 * Starts the application, creates its form and returns Run()'s result.
 */
#include "app/ProgramStart.h"
#include "mainwindow/Unit1.h"

int main(int argc, char *argv[])
{
    ProgramStart start(argc > 0 ? argv[0] : nullptr);
    Application->CreateForm(Form1);
    return Application->Run();
}
