#pragma once

#include <QByteArray>
#include <QColor>
#include <QStringList>
#include <vector>

class QTextDocument;

namespace ruduzav::report {

/// The font and colour tables of one RTF file, filled while its body is written.
class RtfTables
{
public:
    int font(const QString& family);
    /// 1-based: index 0 is the reader's automatic colour.
    int color(const QColor& color);
    /// "{\fonttbl...}{\colortbl...}".
    QByteArray header() const;

private:
    QStringList m_fonts;
    std::vector<QColor> m_colors;
};

/// A rich text document as RTF: paragraphs with their alignment, indents, spacing and line height, runs
/// with their fonts, sizes, styles and colours, tables as table rows with their column widths, borders and
/// cell shading, and pictures as PNG pictures at their shown size.
class DocumentRtf
{
public:
    /// The body (no tables or braces around it) for the paragraphs and table rows whose top lies in
    /// [fromPx, toPx) of the laid-out document (96 dpi units). paragraphStart begins every paragraph and
    /// table row's paragraph (for example a frame's position); empty gives "\pard". Without pictures the
    /// document's pictures are left out.
    static QByteArray body(const QTextDocument& doc, double fromPx, double toPx, RtfTables& tables,
                           const QByteArray& paragraphStart = QByteArray(), bool pictures = true);
    /// A whole RTF file of that part.
    static QByteArray file(const QTextDocument& doc, double fromPx = 0, double toPx = 1e12);
    /// Text escaped for RTF: \uN with the Windows-1254 byte as the fallback.
    static QByteArray escape(const QString& text);
};

} // namespace ruduzav::report
