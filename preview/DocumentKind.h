#pragma once

#include <QString>
#include <QStringList>

class QUrl;

namespace DocumentKind {

// The extension ("docx") under which a document of this Content-Type or,
// failing that, this file name can be previewed; empty when it cannot.
QString previewExtension(const QString &mimeType, const QString &fileName);

// The address asks for documents of a kind that is previewed: its query's q
// holds a term such as "filetype:doc", as a results page's does.
bool asksForPreviewedKind(const QUrl &address);
// The address asks for PDF documents in the same way ("filetype:pdf").
bool asksForPdf(const QUrl &address);
// The words a results page's search was for, without its file-type terms and
// the search's own operators; empty for an address that is no results page.
QStringList searchWords(const QUrl &address);

} // namespace DocumentKind
