#include "browser/page/PageFileChooser.h"

#include "answers/Answers.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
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
    m_dialog = new QFileDialog(this);
    m_dialog->setObjectName(QStringLiteral("pageFileDialog"));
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
    connect(m_dialog, &QDialog::finished, this, [this](int result) { finish(result == QDialog::Accepted); });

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
    m_dialog->setFocus(Qt::OtherFocusReason);
    answers::answer({answers::Asked::PageQuestion, {}, {}, nullptr, this});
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
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    QFrame::hide();
    if (hadFocus && m_page) {
        QMetaObject::invokeMethod(
            m_page, [page = m_page] {
                if (page)
                    page->setFocus(Qt::OtherFocusReason);
            },
            Qt::QueuedConnection);
    }
    m_wait.done();
}
