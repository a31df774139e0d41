#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

namespace ruduzav::test {

/// A real PDF of the given number of pages, each showing its text.
inline QByteArray pdfWithPages(int pages, const QString& text)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        for (int i = 0; i < pages; ++i) {
            if (i > 0) {
                writer.newPage();
            }
            painter.drawText(QPointF(100, 100), text);
        }
    }
    return bytes;
}

} // namespace ruduzav::test
