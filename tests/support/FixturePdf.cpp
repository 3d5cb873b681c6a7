/*
 * Draws a small PDF straight into memory.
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
        // Leaving the block ends the painter, then the writer, so the document is complete before
        // the buffer is read.
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setPageSize(QPageSize(size));
        QPainter painter(&writer);
        painter.setFont(QFont(QStringLiteral("Liberation Sans"), 24));
        painter.drawText(QPointF(200, 600), QStringLiteral("Linear algebra"));
    }
    return buffer.data();
}
