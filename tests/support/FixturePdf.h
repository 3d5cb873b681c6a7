#pragma once

#include <QByteArray>
#include <QList>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>

// A one-page PDF with `title` in its information and "Linear algebra" on
// its page.
QByteArray fixturePdf(const QString &title, QPageSize::PageSizeId size = QPageSize::A4);

// A link annotation on a page of textPdf(), in points from the page's
// bottom-left corner (a page is 612 x 792).
struct PdfLink {
    int page = 0;
    QRectF rect;
    QByteArray uri;
};

// A PDF written by hand: one page for each list of lines, each line in the
// standard Helvetica (the document embeds no font), and any links.
QByteArray textPdf(const QList<QStringList> &pages, const QList<PdfLink> &links = {});
