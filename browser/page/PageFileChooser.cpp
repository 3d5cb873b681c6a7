#include "browser/page/PageFileChooser.h"

#include "answers/Answers.h"

#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QSettings>
#include <QVBoxLayout>

namespace {

// Qt's file dialog keeps the folders it was in, for every Qt program, in the
// user's settings, and reads the other programs' back. A private browser
// keeps no trace and shows none: the user's native settings point where
// nothing can be written or read. Nothing else in the program keeps them.
void keepNoFileDialogHistory()
{
    static const bool done = [] {
#ifndef Q_OS_WIN
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
#endif
        return true;
    }();
    Q_UNUSED(done);
}

QStringList patternsFor(const QStringList &acceptedTypes)
{
    QStringList patterns;
    const QMimeDatabase mimeTypes;
    for (const QString &type : acceptedTypes) {
        const QString accepted = type.trimmed().toLower();
        if (accepted.startsWith(QLatin1Char('.'))) {
            patterns.append(QLatin1Char('*') + accepted);
        } else if (accepted.endsWith(QLatin1String("/*"))) {
            const QString family = accepted.chopped(1);
            for (const QMimeType &known : mimeTypes.allMimeTypes()) {
                if (known.name().startsWith(family))
                    patterns.append(known.globPatterns());
            }
        } else if (const QMimeType known = mimeTypes.mimeTypeForName(accepted); known.isValid()) {
            patterns.append(known.globPatterns());
        }
    }
    patterns.removeDuplicates();
    return patterns;
}

// Qt's dialog hides itself as it ends, before it says so, and a widget
// hidden with the keyboard in it hands the keyboard to the next control of
// the window. Told first, the bar hands it back to the page itself.
class ChooserDialog : public QFileDialog
{
public:
    ChooserDialog(QWidget *parent, std::function<void(int)> ending)
        : QFileDialog(parent)
        , m_ending(std::move(ending))
    {
    }

    void done(int result) override
    {
        m_ending(result);
        QFileDialog::done(result);
    }

private:
    std::function<void(int)> m_ending;
};

QString questionFor(PageFileChooser::Mode mode)
{
    switch (mode) {
    case PageFileChooser::Mode::OneFile:
        return PageFileChooser::tr("Choose a file to upload");
    case PageFileChooser::Mode::Files:
        return PageFileChooser::tr("Choose files to upload");
    case PageFileChooser::Mode::Folder:
        break;
    }
    return PageFileChooser::tr("Choose a folder to upload");
}

} // namespace

PageFileChooser::PageFileChooser(QWidget *page, Mode mode, const QStringList &acceptedTypes)
    : QFrame(page ? page->parentWidget() : nullptr)
    , m_page(page)
{
    keepNoFileDialogHistory();
    setObjectName(QStringLiteral("pageFileChooser"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    QFrame::hide();

    // Qt's own dialog, as a widget inside the bar rather than a window: a
    // window of its own would be modal to the whole program.
    m_dialog = new ChooserDialog(this, [this](int result) { finish(result == QDialog::Accepted); });
    m_dialog->setObjectName(QStringLiteral("pageFileDialog"));
    // What a screen reader says as the keyboard comes in.
    m_dialog->setWindowTitle(questionFor(mode));
    m_dialog->setAccessibleName(questionFor(mode));
    m_dialog->setWindowFlags(Qt::Widget);
    m_dialog->setOption(QFileDialog::DontUseNativeDialog);
    m_dialog->setOption(QFileDialog::ReadOnly);
    m_dialog->setAcceptMode(QFileDialog::AcceptOpen);
    m_dialog->setDirectory(QDir::home());
    switch (mode) {
    case Mode::OneFile:
        m_dialog->setFileMode(QFileDialog::ExistingFile);
        break;
    case Mode::Files:
        m_dialog->setFileMode(QFileDialog::ExistingFiles);
        break;
    case Mode::Folder:
        m_dialog->setFileMode(QFileDialog::Directory);
        m_dialog->setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    if (mode != Mode::Folder) {
        QStringList filters;
        if (const QStringList patterns = patternsFor(acceptedTypes); !patterns.isEmpty())
            filters.append(tr("Files the page accepts (%1)").arg(patterns.join(QLatin1Char(' '))));
        filters.append(tr("All files (*)"));
        m_dialog->setNameFilters(filters);
    }

    // A name typed is completed in the field itself. Qt's list of
    // completions is a window of its own: it would move the window
    // system's focus away and back with every letter (a screen reader
    // announces the program's window each time) and, closing, hand the
    // keyboard to some other control.
    if (QLineEdit *name = nameField(); name && name->completer())
        name->completer()->setCompletionMode(QCompleter::InlineCompletion);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->addWidget(m_dialog);
}

QStringList PageFileChooser::exec()
{
    // The window may go, and the bar with it, while it asks.
    if (!m_wait.wait(this, [this] { show(); }, [this] { return m_open; }))
        return {};
    return m_chosen;
}

void PageFileChooser::show()
{
    m_open = true;
    m_dialog->show();
    QFrame::show();
    raise();
    // On the name, where a path typed and Return pick at once.
    QLineEdit *name = nameField();
    (name ? static_cast<QWidget *>(name) : m_dialog)->setFocus(Qt::OtherFocusReason);
    answers::answer({answers::Asked::PageQuestion, {}, {}, nullptr, this});
}

QLineEdit *PageFileChooser::nameField() const
{
    return m_dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
}

void PageFileChooser::reject()
{
    finish(false);
}

void PageFileChooser::finish(bool accepted)
{
    if (!m_open)
        return;
    m_open = false;
    if (accepted) {
        for (const QString &path : m_dialog->selectedFiles())
            m_chosen.append(QFileInfo(path).absoluteFilePath());
    }
    m_wait.end(this, m_page);
}
