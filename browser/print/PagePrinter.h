#pragma once

#include "downloads/RunFolders.h"

#include <QBuffer>
#include <QObject>
#include <QPointer>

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
// the pages chosen), and not as a picture of the viewer; a web page prints
// through the engine. Printed to a PDF file, both keep their text: the
// document is written as it came, or its chosen pages cut out of it by qpdf,
// the web page as the engine lays it out. To a printer, the document's pages
// go as pictures of them.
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

signals:
    void finished(bool success);

private:
    enum class State { Idle, Loading, Dialog, Printing };

    void openDialog();
    void dialogDone(bool accepted);
    void printDocument();
    // The chosen pages cut out of the document, without drawing them again;
    // false when the tool that cuts them is not there.
    bool cutPages(const QString &pages, const QString &target);
    void cutDone(bool ok, const QString &target);
    void drawPages();
    void printPage();
    void finish(bool success);

    QPointer<QWebEngineView> m_view;
    QPointer<PreviewScheme> m_documents;
    State m_state = State::Idle;
    std::unique_ptr<QPrinter> m_printer;
    // Set while the view shows a PDF document: the bytes of the copy shown.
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
