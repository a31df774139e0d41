#pragma once

// What a person sees on a written PDF, read with poppler's tools (not with this program's code): words with
// their boxes, the fonts, and the pages as pixels.

#include "tests/support/hostprogram.h"
#include <QImage>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <vector>

namespace ruduzav::test {

struct PdfWord
{
    QString text;
    /// Millimetres from the page's top-left corner.
    QRectF box;
    /// 1-based.
    int page = 0;
};

inline QByteArray runTool(const QString& program, const QStringList& arguments)
{
    const HostRun run = runHost(program, arguments);
    return run.ok() ? run.out : QByteArray();
}

/// Whether pdffonts lists a bold or an italic face. Fonts embedded on Linux carry their style's name
/// ("DejaVuSans-Bold"); on Windows they are named family, style and weight ("Arial-1-700": 1 italic, 700 bold).
inline bool hasBoldFont(const QString& pdffonts)
{
    static const QRegularExpression bold(QStringLiteral("Bold|-[0-9]-[6-9]00 "));
    return pdffonts.contains(bold);
}

inline bool hasItalicFont(const QString& pdffonts)
{
    static const QRegularExpression italic(QStringLiteral("Italic|Oblique|-[12]-[0-9]00 "));
    return pdffonts.contains(italic);
}

/// Every word of the PDF with its box (pdftotext -bbox).
inline std::vector<PdfWord> pdfWords(const QString& pdf)
{
    const QString html =
        QString::fromUtf8(runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}));
    static const QRegularExpression tag(
        QStringLiteral("<page [^>]*>|<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" "
                       "yMax=\"([-0-9.]+)\">([^<]*)</word>"));
    std::vector<PdfWord> words;
    int page = 0;
    constexpr double mmPerPoint = 25.4 / 72.0;
    auto it = tag.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        QString text = m.captured(5);
        text.replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
        const double x0 = m.captured(1).toDouble() * mmPerPoint;
        const double y0 = m.captured(2).toDouble() * mmPerPoint;
        const double x1 = m.captured(3).toDouble() * mmPerPoint;
        const double y1 = m.captured(4).toDouble() * mmPerPoint;
        words.push_back({text, QRectF(QPointF(x0, y0), QPointF(x1, y1)), page});
    }
    return words;
}

inline const PdfWord* findWord(const std::vector<PdfWord>& words, const QString& text, int page = 0)
{
    for (const PdfWord& word : words) {
        if (word.text == text && (page == 0 || word.page == page)) {
            return &word;
        }
    }
    return nullptr;
}

/// The page's text as pdftotext lays it out.
inline QString pdfText(const QString& pdf, int page = 0)
{
    QStringList arguments{QStringLiteral("-layout")};
    if (page > 0) {
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    }
    arguments << pdf << QStringLiteral("-");
    return QString::fromUtf8(runTool(QStringLiteral("pdftotext"), arguments));
}

/// The names of the fonts the PDF uses (pdffonts).
inline QString pdfFonts(const QString& pdf)
{
    return QString::fromUtf8(runTool(QStringLiteral("pdffonts"), {pdf}));
}

/// One page drawn by poppler at dpi.
inline QImage pdfPage(const QString& pdf, int page, int dpi)
{
    const QByteArray png =
        runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                                             QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                             QString::number(page), QStringLiteral("-singlefile"), pdf});
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
}

/// The colour at a point given in mm on a page drawn at dpi.
inline QColor pixelAt(const QImage& page, double xMm, double yMm, int dpi)
{
    const int x = int(xMm * dpi / 25.4);
    const int y = int(yMm * dpi / 25.4);
    return x >= 0 && y >= 0 && x < page.width() && y < page.height() ? page.pixelColor(x, y) : QColor();
}

} // namespace ruduzav::test
