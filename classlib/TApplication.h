#pragma once

#include <QApplication>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>

#include "classlib/TForm.h"

// The application object: its title, its forms and its event loop. An
// exception that escapes a handler is reported in a message box captioned
// with the title, and the loop goes on.
class TApplication : public QApplication
{
    Q_OBJECT

public:
    TApplication(int &argc, char **argv);
    ~TApplication() override;

    // Prepares what must exist before any window.
    void Initialize();

    QString Title() const { return m_title; }
    void setTitle(const QString &title);

    // Creates a form, storing it in `reference` before its creation handler
    // runs; the first form created becomes the main form.
    template<typename Form>
    void CreateForm(Form *&reference)
    {
        auto *form = new Form();
        reference = form;
        try {
            adoptForm(form);
        } catch (...) {
            reference = nullptr;
            delete form;
            throw;
        }
    }

    // Shows the main form and dispatches events until it is closed.
    int Run();

    bool notify(QObject *receiver, QEvent *event) override;

    // Reports an error the way the loop does: message box, then carry on.
    void ShowException(const QString &message);

    // Runs one event handler; an exception escaping it is reported, and the
    // caller (an event of a control) carries on. Qt's own event code is not
    // built to be unwound through, so controls dispatch their events here.
    template<typename Handler>
    static void Dispatch(Handler &&handler)
    {
        try {
            handler();
        } catch (const std::exception &error) {
            reportEscaped(QString::fromUtf8(error.what()));
        } catch (...) {
            reportEscaped(QStringLiteral("Unknown error"));
        }
    }

private:
    void adoptForm(TForm *form);
    static void reportEscaped(const QString &message);

    QString m_title;
    QPointer<TForm> m_mainForm;
};

extern TApplication *Application;
