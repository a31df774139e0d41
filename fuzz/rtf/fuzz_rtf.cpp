// Feeds arbitrary bytes to the RTF reader: document, plain text, the text-column form, layout and painting.
#include "report/rtf/rtfreader.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication* app = new QGuiApplication(*argc, *argv);
    Q_UNUSED(app)
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Every input is read as RTF: the opening is given so the fuzzer spends its time past it.
    QByteArray input("{\\rtf1");
    input.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArrayView raw(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    QTextDocument doc;
    ruduzav::rtf::loadReportText(raw, &doc);
    ruduzav::rtf::readRtf(input, &doc);
    QImage page(160, 120, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        ruduzav::rtf::render(&painter, &doc, QRectF(10, 10, 140, 100), 0.5);
    }
    (void)ruduzav::rtf::plainText(input);
    (void)ruduzav::rtf::plainText(QString::fromLatin1(input));
    return 0;
}
