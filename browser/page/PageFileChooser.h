#pragma once

#include "browser/page/AnswerWait.h"

#include <QFrame>
#include <QPointer>
#include <QStringList>

#include <functional>

class QFileDialog;
class QLineEdit;

// The files (or the folder) a page's upload field asks for, chosen in a bar
// of the browser area as the page's other questions are: the rest of the
// window keeps working while it is up, and whoever owns the page can end it
// at any time, as cancelled. It only ever opens what is there; it never
// names a file to be written.
class PageFileChooser : public QFrame
{
    Q_OBJECT

public:
    enum class Mode { OneFile, Files, Folder };

    // A bar of the area that holds page; acceptedTypes are the field's
    // accept list (".pdf", "image/png", "image/*"), offered first.
    PageFileChooser(QWidget *page, Mode mode, const QStringList &acceptedTypes);

    // Shows the bar and returns the absolute paths chosen once it is
    // answered, nothing when it was cancelled or ended.
    QStringList exec();
    void reject();
    bool isOpen() const { return m_open; }
    QFileDialog *fileDialog() const { return m_dialog; }

private:
    void show();
    void finish(bool accepted);
    QLineEdit *nameField() const;

    QPointer<QWidget> m_page;
    QFileDialog *m_dialog = nullptr;
    AnswerWait m_wait;
    QStringList m_chosen;
    bool m_open = false;
};
