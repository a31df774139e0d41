/*
 * Builds two synthetic RTF documents shaped like rich edit output, as benchmark input. Each
 * document starts with the shared header and appends fragments from helpers for paragraphs,
 * bordered tables, bullet items and an embedded picture. The random helpers draw from a generator
 * passed in, so each document's seed fixes its bytes. typical() and large() build their document
 * on the first call and return the cached bytes afterwards.
 */
#include "bench/rtf/rtfinputs.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>

namespace ruduzav::bench {

namespace {

// Turkish report sentences as rich edit writes them (Windows-1254 bytes as \'hh escapes).
const char* const kSentences[] = {
    "G\\'f6nderilen materyal 2,5 x 1,5 x 0,4 cm \\'f6l\\'e7\\'fcl\\'fc, gri-beyaz renkli doku par\\'e7as\\'fd. ",
    "Kesitlerde mide mukozas\\'fd izlenmi\\'fe olup lamina propriada yo\\'f0un lenfoplazmositer iltihabi h\\'fccre "
    "infiltrasyonu g\\'f6r\\'fclm\\'fc\\'fet\\'fcr. ",
    "\\'dcst \\'fcste binen bezlerde intestinal metaplazi saptanmam\\'fd\\'fet\\'fdr. ",
    "Helicobacter pylori benzeri mikroorganizmalar \\'fdmm\\'fcnohistokimyasal boyama ile (+) olarak "
    "de\\'f0erlendirilmi\\'fetir. ",
    "Displazi ve malignite lehine bulgu izlenmemi\\'fetir. ",
    "\\'d6rnek t\\'fcm\\'fcyle takibe al\\'fdnm\\'fd\\'fe, \\'fe\\'fcpheli alan i\\'e7in ek kesitler "
    "haz\\'fdrlanm\\'fd\\'fet\\'fdr. ",
};

// Font \f1 here is the one the bullets use for their glyph. Color entry 2 (red 192) is what \cf2
// selects in the bullets.
const char* const kHeader =
    "{\\rtf1\\ansi\\ansicpg1254\\deff0\\nouicompat\\deflang1055{\\fonttbl{\\f0\\fnil\\fcharset162 "
    "Tahoma;}{\\f1\\fnil\\fcharset2 Symbol;}{\\f2\\fnil\\fcharset162 Times New Roman;}}\r\n"
    "{\\colortbl ;\\red0\\green0\\blue0;\\red192\\green0\\blue0;\\red217\\green217\\blue217;}\r\n"
    "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n";

// Each sentence costs two draws, the bold test and then the sentence index, so changing the order
// of draws changes every later byte. About one sentence in four is bold. A CRLF follows every
// third sentence, so with 5 sentences it comes only after the third.
QByteArray paragraph(QRandomGenerator& random, int sentences)
{
    QByteArray p = "\\pard\\sa120\\qj\\f0\\fs20 ";
    for (int i = 0; i < sentences; ++i) {
        if (random.bounded(4) == 0) {
            p += "\\b ";
            p += kSentences[random.bounded(int(std::size(kSentences)))];
            p += "\\b0 ";
        } else {
            p += kSentences[random.bounded(int(std::size(kSentences)))];
        }
        if (i % 3 == 2) {
            p += "\r\n";
        }
    }
    p += "\\par\r\n";
    return p;
}

QByteArray table(QRandomGenerator& random, int rows)
{
    QByteArray rowDef = "\\trowd\\trgaph108\\trleft-108\\trpaddl108\\trpaddr108\\trpaddfl3\\trpaddfr3\r\n";
    const char* const border = "\\clbrdrl\\brdrw10\\brdrs\\clbrdrt\\brdrw10\\brdrs\\clbrdrr\\brdrw10\\brdrs\\clbrdrb"
                               "\\brdrw10\\brdrs ";
    // Cell right edges fall at 2200, 4400, 6600 and 8800 twips.
    for (int c = 1; c <= 4; ++c) {
        rowDef += border;
        rowDef += "\\cellx" + QByteArray::number(c * 2200) + " ";
    }
    rowDef += "\r\n";
    QByteArray t = rowDef + "\\pard\\intbl\\b Tetkik\\cell Sonu\\'e7\\cell Birim\\cell Referans\\b0\\cell\\row\r\n";
    // Every row, the header too, gets its own row definition. Values span 10..89 because the upper
    // bound is exclusive.
    for (int r = 0; r < rows; ++r) {
        t += rowDef;
        t += "\\pard\\intbl \\'dcre\\cell " + QByteArray::number(random.bounded(10, 90)) +
             "\\cell mg/dL\\cell 17 - 43\\cell\\row\r\n";
    }
    return t + "\\pard\\par\r\n";
}

QByteArray bullets(int count)
{
    QByteArray b;
    for (int i = 0; i < count; ++i) {
        b += "\\pard{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'b7}}\\fi-"
             "360\\li720\\f0\\fs20 "
             "Madde ";
        b += QByteArray::number(i + 1) + ": \\cf2 \\'f6nemli\\cf0  bulgu\\par\r\n";
    }
    return b;
}

QByteArray picture()
{
    QImage image(256, 192, QImage::Format_RGB32);
    // A separate fixed-seed generator keeps the picture independent of any draws the caller has
    // made. Red follows x, green follows y, and blue is random in 96..159.
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, qRgb(x, y, int(random.bounded(64)) + 96));
        }
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QByteArray hex = buffer.data().toHex();
    // Goal sizes are 15 times the pixel sizes: 256 × 15 = 3840 and 192 × 15 = 2880.
    QByteArray pict = "{\\pict{\\*\\picprop}\\pngblip\\picw256\\pich192\\picwgoal3840\\pichgoal2880 \r\n";
    // Hex lines are 128 characters long, 64 bytes of PNG each.
    for (qsizetype i = 0; i < hex.size(); i += 128) {
        pict += hex.mid(i, 128) + "\r\n";
    }
    return pict + "}\\par\r\n";
}

} // namespace

// Seed 1 fixes the content. The NUL goes after the closing brace, so the returned size includes
// it.
QByteArray typicalReport()
{
    QRandomGenerator random(1);
    QByteArray rtf = kHeader;
    rtf += "\\pard\\qc\\b\\f0\\fs28 PATOLOJ\\'dd RAPORU\\b0\\par\r\n";
    rtf += "\\pard\\f0\\fs20 Hasta Ad\\'fd: \\b AY\\'deE \\'c7\\'d6L\\'dcK\\b0\\tab Protokol: 2019/12345\\par\r\n";
    rtf += "\\pard\\b MAKROSKOP\\'dd\\b0\\par\r\n";
    for (int i = 0; i < 12; ++i) {
        rtf += paragraph(random, 5);
    }
    rtf += table(random, 8);
    rtf += "\\pard\\b M\\'ddKROSKOP\\'dd\\b0\\par\r\n";
    for (int i = 0; i < 14; ++i) {
        rtf += paragraph(random, 5);
    }
    rtf += bullets(6);
    rtf += "\\pard\\qr\\i Uzm. Dr. \\'deule \\'d0\\'fcnayd\\'fdn\\i0\\par\r\n}\r\n";
    rtf.append('\0');
    return rtf;
}

QByteArray largeDocument()
{
    QRandomGenerator random(2);
    QByteArray rtf = kHeader;
    rtf += "\\pard\\qc\\b\\f0\\fs28 TOPLU RAPOR\\b0\\par\r\n";
    rtf += picture();
    // Stops once the size reaches 1,044,480 bytes (1 MiB less 4096). The last round may overshoot
    // by its own size, and no NUL is appended.
    while (rtf.size() < 1024 * 1024 - 4096) {
        rtf += paragraph(random, 6);
        rtf += paragraph(random, 4);
        rtf += table(random, 5);
        rtf += bullets(3);
    }
    rtf += "}\r\n";
    return rtf;
}

const QByteArray& typical()
{
    // Built once on the first call; the reference stays valid until program exit.
    static const QByteArray data = typicalReport();
    return data;
}

const QByteArray& large()
{
    static const QByteArray data = largeDocument();
    return data;
}

} // namespace ruduzav::bench
