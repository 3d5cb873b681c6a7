#pragma once

#include <QByteArray>
#include <QPageSize>
#include <QString>

// A one-page PDF with `title` in its information and "Linear algebra" on
// its page.
QByteArray fixturePdf(const QString &title, QPageSize::PageSizeId size = QPageSize::A4);
