#pragma once

#include "downloads/RunFolders.h"

#include <QBuffer>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

class PreviewScheme;
class QPdfDocument;
class QPrinter;
class QProcess;
class QTemporaryDir;
class QWebEngineView;

// Prints what a view shows, once the user has confirmed the system's print
// dialog. A PDF document prints as the document itself, every page of it (or
// the pages chosen), and not as a picture of the viewer. A web page is laid
// out by the engine as a PDF of its sheets on the chosen paper, and from then
// on prints as a document does, its sheets chosen as pages are. Printed to a
// PDF file, both keep their text: the document is written as it came, or its
// chosen pages cut out of it by qpdf. To a printer, the pages go as pictures
// of them.
//
// Printing to a file, the dialog proposes the downloads' folder and a free
// name for what is shown (see fileNameFor()).
class PagePrinter : public QObject
{
    Q_OBJECT

public:
    // A view that shows an address of `documents` shows a PDF document.
    PagePrinter(QWebEngineView *view, PreviewScheme *documents);
    ~PagePrinter() override;

    // Asks for the dialog; nothing happens while a dialog is open or a job
    // is under way.
    void print();
    bool isBusy() const { return m_state == State::Dialog || m_state == State::Printing; }

    // A printer that writes a PDF file is taken for a real printer, which
    // tests do not have: the pages go as they would go to paper.
    static void setFileStandsForPrinter(bool standsIn);

    // The name a print to a file is proposed under, without its folder: a
    // document's own name; a page's title without the search operators it
    // may repeat ("filetype:pdf", "site:..."), or else the site's name;
    // always a plain file name (SafeFileName) ending in ".pdf".
    static QString fileNameFor(const QString &title, const QUrl &address, const QString &documentName);

signals:
    void finished(bool success);

private:
    enum class State { Idle, Loading, Dialog, Printing };

    // Reads m_document; `ready` runs once it can be printed, a document that
    // cannot be read fails the job.
    void loadDocument(State during, const std::function<void()> &ready);
    void openDialog();
    void proposeFile(QPrinter &printer) const;
    void dialogDone(bool accepted);
    void layOutPage();
    void printDocument();
    // The chosen pages cut out of the document, without drawing them again;
    // false when the tool that cuts them is not there.
    bool cutPages(const QString &pages, const QString &target);
    void cutDone(bool ok, const QString &target);
    void drawPages();
    void finish(bool success);

    QPointer<QWebEngineView> m_view;
    QPointer<PreviewScheme> m_documents;
    State m_state = State::Idle;
    std::unique_ptr<QPrinter> m_printer;
    // The bytes of the copy shown of a PDF document, or of the page as the
    // engine laid it out.
    QByteArray m_document;
    bool m_isDocument = false;
    QBuffer m_documentBuffer;
    std::unique_ptr<QPdfDocument> m_pdf;
    // The cutting tool's files, private to this job and removed with it.
    std::unique_ptr<QTemporaryDir> m_cutFolder;
    // Held while it is there, so that a later run leaves it to this one.
    RunFolders::Held m_cutHeld;
    QPointer<QProcess> m_cutter;
};
