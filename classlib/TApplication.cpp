#include "classlib/TApplication.h"

#include "answers/Answers.h"
#include "classlib/TForm.h"

#include <QFont>
#include <QIcon>
#include <QMessageBox>

TApplication *Application = nullptr;

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    Application = this;
    setQuitOnLastWindowClosed(true);
}

TApplication::~TApplication()
{
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize()
{
    setApplicationName(QStringLiteral("quillora"));
    setApplicationVersion(QStringLiteral(QUILLORA_VERSION));
    setDesktopFileName(QStringLiteral("io.github.corvinte.quillora"));
    // Every size the program carries, so that the window manager scales none.
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/quillora-%1.png").arg(size));
    setWindowIcon(icon);
    // The window is designed in these fonts; where they are missing, fonts
    // with the same metrics stand in so that captions fit as laid out.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
        {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
    QFont::insertSubstitutions(QStringLiteral("Arial"),
        {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
}

void TApplication::setTitle(const QString &title)
{
    // Not the display name: on X11, Qt would append that to every window caption.
    m_title = title;
    if (m_mainForm)
        m_mainForm->setWindowIconText(m_title);
}

void TApplication::adoptForm(TForm *form)
{
    if (!m_mainForm) {
        m_mainForm = form;
        // What taskbars and pagers show for the program: its title, while
        // the window's caption stays its own.
        form->setWindowIconText(m_title);
    }
    form->DoCreate();
}

int TApplication::Run()
{
    if (m_mainForm)
        m_mainForm->showInitially();
    return exec();
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    Dispatch([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

void TApplication::ShowException(const QString &message)
{
    QString text = message;
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    if (answers::answer({answers::Asked::ProgramError, m_title, text}))
        return;
    QMessageBox::critical(m_mainForm, m_title, text);
}

void TApplication::reportEscaped(const QString &message)
{
    if (Application)
        Application->ShowException(message);
    else
        qCritical("%s", qPrintable(message));
}


