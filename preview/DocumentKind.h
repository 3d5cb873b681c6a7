#pragma once

#include <QString>

namespace DocumentKind {

// The extension ("docx") under which a document of this Content-Type or,
// failing that, this file name can be previewed; empty when it cannot.
QString previewExtension(const QString &mimeType, const QString &fileName);

} // namespace DocumentKind
