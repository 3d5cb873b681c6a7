#pragma once

#include <QCoreApplication>
#include <QString>

// A saved file handed to the desktop: opened in the program the desktop
// chooses for it, or shown in its folder. Both say whether the desktop
// could, and what to tell the user when it could not.
class SavedFile
{
    Q_DECLARE_TR_FUNCTIONS(SavedFile)

public:
    static bool open(const QString &path);
    static bool showInFolder(const QString &path);
    static QString couldNotOpen() { return tr("No application could open it"); }
};
