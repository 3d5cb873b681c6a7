/*
 * Makes small PDFs in memory and returns their bytes, in two ways. One draws a single page through
 * Qt's PDF writer. The other writes the objects by hand: it fixes their numbers up front, so that
 * a page can name contents and links not yet written, and then takes the cross-reference table
 * from the byte offset of each object.
 */
#include "tests/support/FixturePdf.h"

#include <QBuffer>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>

QByteArray fixturePdf(const QString &title, QPageSize::PageSizeId size)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block destroys the painter and then the writer, which completes the file in
        // the buffer before its bytes are returned.
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setPageSize(QPageSize(size));
        QPainter painter(&writer);
        painter.setFont(QFont(QStringLiteral("Liberation Sans"), 24));
        painter.drawText(QPointF(200, 600), QStringLiteral("Linear algebra"));
    }
    return buffer.data();
}

namespace {

// Gives a PDF literal string: f(x) becomes (f\(x\)), since a bare parenthesis or backslash would
// upset the nesting. Characters outside Latin-1 are lost.
QByteArray pdfString(const QString &text)
{
    QByteArray out = "(";
    for (const char c : text.toLatin1()) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + ')';
}

} // namespace

QByteArray textPdf(const QList<QStringList> &pages, const QList<PdfLink> &links)
{
    // Objects: 1 catalog, 2 page tree, 3 font, then each page and its
    // contents, then the links.
    QList<QByteArray> objects(3);
    QByteArray kids;
    const int firstPage = 4;
    // With two pages, the pages are objects 4 and 6, their contents 5 and 7, and the first link is
    // 8.
    const int firstLink = firstPage + 2 * int(pages.size());
    for (int i = 0; i < pages.size(); ++i) {
        QByteArray annots;
        for (int l = 0; l < links.size(); ++l) {
            if (links[l].page == i)
                annots += QByteArray::number(firstLink + l) + " 0 R ";
        }
        const int page = firstPage + 2 * i;
        kids += QByteArray::number(page) + " 0 R ";
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                       "/Contents " + QByteArray::number(page + 1) + " 0 R"
                       + (annots.isEmpty() ? QByteArray() : " /Annots [" + annots + "]") + " >>");
        QByteArray stream = "BT /F1 14 Tf 72 720 Td 18 TL";
        for (const QString &line : pages[i])
            stream += ' ' + pdfString(line) + " Tj T*";
        stream += " ET";
        objects.append("<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream + "\nendstream");
    }
    for (const PdfLink &link : links) {
        // PDF's y axis points up, so top() is the lower edge here: QRectF(72, 700, 100, 20) is
        // written as 72 700 172 720.
        const QRectF r = link.rect;
        objects.append("<< /Type /Annot /Subtype /Link /Border [0 0 0] /Rect [" + QByteArray::number(r.left()) + ' '
                       + QByteArray::number(r.top()) + ' ' + QByteArray::number(r.right()) + ' '
                       + QByteArray::number(r.bottom()) + "] /A << /S /URI /URI " + pdfString(QString::fromLatin1(link.uri))
                       + " >> >>");
    }
    objects[0] = "<< /Type /Catalog /Pages 2 0 R >>";
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size()) + " >>";
    objects[2] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // The count includes the free entry 0. Each entry must be exactly 20 bytes, so the space
    // before its newline has to stay.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}
