#include "browser/print/PagePrinter.h"

#include "answers/Answers.h"

#include "browser/preview/PreviewScheme.h"
#include "downloads/DownloadManager.h"
#include "downloads/SafeFileName.h"

#include <QMessageBox>
#include <QPageRanges>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>

namespace {

// Shared by all printers of the process. While it is set, even a PDF file as target takes the
// route of a real printer: the engine's print() or drawPages().
bool fileStandsForPrinter = false;

// Fine enough for any printer's output, small enough that a page's image
// stays in the tens of megabytes.
constexpr int maxRenderDpi = 300;

// Long enough for a document of thousands of pages; a tool that takes longer
// has hung.
constexpr int cutTimeoutMs = 60000;

// The chosen pages that the document has, as the cutting tool writes them
// ("2-3,5"), or empty when it has none of them. Only numbers go in.
QString pageSpec(const QPageRanges &ranges, int pageCount)
{
    QStringList parts;
    for (const QPageRanges::Range &range : ranges.toRangeList()) {
        // Ranges are clipped to the document: of 4 pages, 3-9 becomes "3-4", and 12-12 would run
        // from 12 to 4 and is dropped.
        const int from = std::max(range.from, 1);
        const int to = std::min(range.to, pageCount);
        if (from > to)
            continue;
        parts.append(from == to ? QString::number(from) : QStringLiteral("%1-%2").arg(from).arg(to));
    }
    return parts.join(u',');
}

// The engine titles a page that has no title of its own with its address,
// without "http://".
bool isAddress(const QString &title, const QUrl &address)
{
    const auto plain = [](QUrl url) {
        if (url.path().isEmpty())
            url.setPath(QStringLiteral("/"));
        return url.adjusted(QUrl::StripTrailingSlash);
    };
    const QUrl written = QUrl::fromUserInput(title);
    return written.isValid() && plain(written) == plain(address);
}

bool printsToPdfFile(const QPrinter &printer)
{
    return !fileStandsForPrinter && printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
}

} // namespace

PagePrinter::PagePrinter(QWebEngineView *view, PreviewScheme *documents)
    : QObject(view)
    , m_view(view)
    , m_documents(documents)
{
}

PagePrinter::~PagePrinter()
{
    // The tool goes before its folder does.
    if (m_cutter) {
        // Disconnected before the kill, so that the tool's end does not call back into an object
        // being destroyed.
        m_cutter->disconnect(this);
        m_cutter->kill();
        m_cutter->waitForFinished(1000);
        delete m_cutter;
    }
}

void PagePrinter::setFileStandsForPrinter(bool standsIn)
{
    fileStandsForPrinter = standsIn;
}

QString PagePrinter::fileNameFor(const QString &title, const QUrl &address, const QString &documentName)
{
    QString name;
    if (!documentName.isEmpty()) {
        name = documentName;
        name.chop(SafeFileName::extension(documentName).size());
    } else if (!isAddress(title, address)) {
        // A results page's title repeats the search text, operators and all.
        static const QRegularExpression operators(QStringLiteral("(^|\\s)[-+]?(filetype|site):\\S*"),
                                                  QRegularExpression::CaseInsensitiveOption);
        name = QString(title).replace(operators, QStringLiteral(" ")).simplified();
        // A title is no path: its slashes join words ("TCP/IP").
        name.replace(u'/', u'-').replace(u'\\', u'-');
        if (name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
            name.chop(4);
    }
    if (name.trimmed().isEmpty())
        name = address.host();
    if (name.trimmed().isEmpty())
        name = QStringLiteral("page");
    return SafeFileName::plain(name + QStringLiteral(".pdf"), QStringLiteral("page.pdf"));
}

void PagePrinter::print()
{
    if (isBusy() || !m_view)
        return;
    m_document.clear();
    m_pdf.reset();
    // A PDF document is shown from the program's own copy: those bytes print,
    // and nothing asks the site for them again.
    const QString path = m_documents ? m_documents->pdfPath(m_view->url()) : QString();
    m_isDocument = !path.isEmpty();
    if (!m_isDocument) {
        openDialog();
        return;
    }
    m_state = State::Loading;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_state = State::Printing;
        finish(false);
        return;
    }
    m_document = file.readAll();
    loadDocument(State::Loading, [this] { openDialog(); });
}

void PagePrinter::loadDocument(State during, const std::function<void()> &ready)
{
    m_documentBuffer.close();
    m_documentBuffer.setBuffer(&m_document);
    m_documentBuffer.open(QIODevice::ReadOnly);
    m_pdf = std::make_unique<QPdfDocument>();
    // Told at once or later, or both: it goes on once, for this document.
    auto done = std::make_shared<bool>(false);
    auto loaded = [this, during, ready, done, pdf = QPointer<QPdfDocument>(m_pdf.get())] {
        if (*done || m_state != during || !pdf || m_pdf.get() != pdf)
            return;
        switch (pdf->status()) {
        case QPdfDocument::Status::Ready:
            *done = true;
            ready();
            break;
        case QPdfDocument::Status::Error:
            *done = true;
            m_state = State::Printing;
            finish(false);
            break;
        default:
            break;
        }
    };
    // Queued: the document says it failed from inside load(), and it must
    // not be deleted there.
    connect(m_pdf.get(), &QPdfDocument::statusChanged, this, loaded, Qt::QueuedConnection);
    m_pdf->load(&m_documentBuffer);
    loaded();
}

void PagePrinter::openDialog()
{
    m_state = State::Dialog;
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_printer->setDocName(m_view->title());
    proposeFile(*m_printer);
    if (const std::optional<bool> answered
        = answers::answer({answers::Asked::PrintDialog, m_view->window()->windowIconText(), m_view->title(), m_printer.get()})) {
        dialogDone(*answered);
        return;
    }
    auto *dialog = new QPrintDialog(m_printer.get(), m_view->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog->setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog->setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog->setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    // A page's sheets are known only once it is laid out on the paper chosen.
    if (m_isDocument && m_pdf)
        dialog->setMinMax(1, std::max(1, m_pdf->pageCount()));
    // Window-modal and without an event loop of its own: the program goes
    // on meanwhile and nothing else waits for the user.
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QDialog::finished, this, [this](int result) { dialogDone(result == QDialog::Accepted); });
    dialog->open();
}

void PagePrinter::proposeFile(QPrinter &printer) const
{
#ifndef Q_OS_WIN
    // Saved from the web as downloads are, so beside them, under a name
    // nothing there has yet. The folder is made now: the dialog checks that
    // it can write the file before it takes the name.
    const QDir folder(DownloadManager::downloadFolder());
    folder.mkpath(QStringLiteral("."));
    const QString documentName = m_documents && m_isDocument ? m_documents->documentName(m_view->url()) : QString();
    const QString name = SafeFileName::unique(fileNameFor(m_view->title(), m_view->url(), documentName),
                                              [&folder](const QString &candidate) {
                                                  const QFileInfo file(folder.filePath(candidate));
                                                  return file.exists() || file.isSymLink();
                                              });
    // The dialog proposes the printer's file. Naming one makes the printer a
    // file printer, so it is made a native one again: the dialog still opens
    // on the system's printer, where there is one, and drops the file name
    // if that printer is chosen.
    printer.setOutputFileName(folder.filePath(name));
    printer.setOutputFormat(QPrinter::NativeFormat);
#else
    // Windows' own dialog asks for a file itself, and a native printer with
    // a file name would print to that file whatever printer is chosen.
    Q_UNUSED(printer);
#endif
}

void PagePrinter::dialogDone(bool accepted)
{
    if (m_state != State::Dialog)
        return;
    if (!accepted || !m_view) {
        m_state = State::Idle;
        m_printer.reset();
        m_pdf.reset();
        m_document.clear();
        return;
    }
    m_state = State::Printing;
    if (m_isDocument)
        printDocument();
    else
        layOutPage();
}

void PagePrinter::layOutPage()
{
    // Not the engine's own print(QPrinter *): that applies a page range to
    // the layout and then again to the sheets laid out, and so prints other
    // sheets or none. Laid out whole, the page's sheets are chosen below as a
    // document's pages are.
    QPointer<PagePrinter> self(this);
    m_view->page()->printToPdf(
        [self](const QByteArray &pdf) {
            if (!self || self->m_state != State::Printing)
                return;
            if (pdf.isEmpty()) {
                self->finish(false);
                return;
            }
            self->m_document = pdf;
            self->loadDocument(State::Printing, [self] { self->printDocument(); });
        },
        m_printer->pageLayout(), QPageRanges());
}

void PagePrinter::printDocument()
{
    QPrinter &printer = *m_printer;
    const QPageRanges ranges = printer.pageRanges();
    if (printsToPdfFile(printer) && ranges.isEmpty()) {
        // All pages are wanted, so the bytes are written unchanged. QSaveFile replaces the target
        // only at commit(), and a failed write leaves an earlier file as it was.
        QSaveFile file(printer.outputFileName());
        finish(file.open(QIODevice::WriteOnly) && file.write(m_document) == m_document.size() && file.commit());
        return;
    }
    if (printsToPdfFile(printer)) {
        const QString pages = pageSpec(ranges, m_pdf->pageCount());
        // None of the chosen pages exists: told as a failure instead of writing a file without
        // pages.
        if (pages.isEmpty()) {
            finish(false);
            return;
        }
        if (cutPages(pages, printer.outputFileName()))
            return;
    }
    drawPages();
}

bool PagePrinter::cutPages(const QString &pages, const QString &target)
{
    const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
    if (qpdf.isEmpty())
        return false;
    m_cutFolder = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("quillora-print-XXXXXX")));
    m_cutHeld = m_cutFolder->isValid() ? RunFolders::Held(m_cutFolder->path()) : RunFolders::Held();
    const QString input = m_cutFolder->filePath(QStringLiteral("document.pdf"));
    const QString output = m_cutFolder->filePath(QStringLiteral("pages.pdf"));
    {
        QFile file(input);
        if (!m_cutFolder->isValid() || !file.open(QIODevice::WriteOnly) || file.write(m_document) != m_document.size()) {
            m_cutFolder.reset();
            finish(false);
            return true;
        }
    }
    // The document's own pages, objects and fonts, and its title; nothing is
    // drawn again. Warnings about a damaged but readable file still give
    // the pages. The arguments go to the tool as they are, no shell between.
    auto *cutter = new QProcess(this);
    m_cutter = cutter;
    // What it says quotes the document; nothing of it reaches the terminal.
    cutter->setStandardOutputFile(QProcess::nullDevice());
    cutter->setStandardErrorFile(QProcess::nullDevice());
    cutter->setWorkingDirectory(m_cutFolder->path());
    auto *limit = new QTimer(cutter);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, cutter, &QProcess::kill);
    connect(cutter, &QProcess::finished, this, [this, cutter, target](int code, QProcess::ExitStatus status) {
        cutter->deleteLater();
        cutDone(status == QProcess::NormalExit && code == 0, target);
    });
    connect(cutter, &QProcess::errorOccurred, this, [this, cutter, target](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        cutter->deleteLater();
        cutDone(false, target);
    });
    cutter->start(qpdf, {QStringLiteral("--warning-exit-0"), input, QStringLiteral("--pages"), input, pages,
                         QStringLiteral("--"), output});
    limit->start(cutTimeoutMs);
    return true;
}

void PagePrinter::cutDone(bool ok, const QString &target)
{
    if (m_state != State::Printing || !m_cutFolder)
        return;
    if (ok) {
        QFile cut(m_cutFolder->filePath(QStringLiteral("pages.pdf")));
        QSaveFile file(target);
        // The result is copied over the target only when it is there and not empty, so a failed
        // cut leaves an existing file alone.
        ok = cut.open(QIODevice::ReadOnly) && file.open(QIODevice::WriteOnly);
        const QByteArray bytes = ok ? cut.readAll() : QByteArray();
        ok = ok && !bytes.isEmpty() && file.write(bytes) == bytes.size() && file.commit();
    }
    finish(ok);
}

void PagePrinter::drawPages()
{
    QPrinter &printer = *m_printer;
    const QPageRanges ranges = printer.pageRanges();
    const int pageCount = m_pdf->pageCount();
    QList<int> pages;
    for (int page = 0; page < pageCount; ++page) {
        if (ranges.isEmpty() || ranges.contains(page + 1))
            pages.append(page);
    }
    if (printer.pageOrder() == QPrinter::LastPageFirst)
        std::reverse(pages.begin(), pages.end());
    QPainter painter;
    if (pages.isEmpty() || !painter.begin(&printer)) {
        finish(false);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area(QPointF(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
    const qreal renderScale = std::min<qreal>(1.0, qreal(maxRenderDpi) / printer.resolution());
    bool ok = true;
    for (qsizetype i = 0; ok && i < pages.size(); ++i) {
        if (i > 0 && !printer.newPage()) {
            ok = false;
            break;
        }
        // Each page as large as the paper's printable area allows, centred,
        // in its own proportions.
        const QSizeF points = m_pdf->pagePointSize(pages.at(i));
        if (points.isEmpty())
            continue;
        const QSizeF fitted = points.scaled(area.size(), Qt::KeepAspectRatio);
        const QRectF target(area.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
        const QImage image = m_pdf->render(pages.at(i), (fitted * renderScale).toSize());
        if (image.isNull()) {
            ok = false;
            break;
        }
        painter.fillRect(target, Qt::white);
        painter.drawImage(target, image);
    }
    ok = painter.end() && ok;
    finish(ok);
}

void PagePrinter::finish(bool success)
{
    if (m_state != State::Printing)
        return;
    // Set before the clearing up, so that a late signal finds no job to end twice.
    m_state = State::Idle;
    if (m_cutter) {
        // Cut off first, so the kill does not come back as cutDone(); the wait lets the tool end
        // before its folder is removed.
        m_cutter->disconnect(this);
        m_cutter->kill();
        m_cutter->waitForFinished(1000);
    }
    m_cutFolder.reset();
    m_printer.reset();
    // The document reads from the buffer and the buffer from m_document, so they are released in
    // that order.
    m_pdf.reset();
    m_documentBuffer.close();
    m_document.clear();
    if (!success && m_view) {
        // Titled as the program's other messages are, with its title.
        auto *box = new QMessageBox(QMessageBox::Warning, m_view->window()->windowIconText(),
                                    m_isDocument ? tr("The document could not be printed.")
                                                 : tr("The page could not be printed."),
                                    QMessageBox::Ok, m_view->window());
        box->setObjectName(QStringLiteral("printFailure"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::WindowModal);
        // open() does not wait for the user: finished() goes out while the message is still up.
        box->open();
    }
    emit finished(success);
}
