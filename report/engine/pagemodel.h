#pragma once

#include "report/engine/templatemodel.h"

#include <QImage>
#include <QLineF>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QTextDocument;

namespace ruduzav::report {

/// A run of a text item's characters drawn otherwise than the item's font (markup in the text).
struct TextSpan
{
    int start = 0;
    int length = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    /// -1 subscript, 1 superscript.
    int vertical = 0;
    /// Invalid: the item's colour.
    QColor color;
    /// 0: the item's size.
    double pointSize = 0.0;
    /// Empty: the item's family.
    QString family;
    /// A picture's place in the text (a no-break space drawn over by a picture item): the run takes this much
    /// room across (mm); its pointSize makes its line tall enough. 0: ordinary text.
    double advanceMm = 0.0;

    bool operator==(const TextSpan& o) const
    {
        return start == o.start && length == o.length && bold == o.bold && italic == o.italic &&
               underline == o.underline && strikeOut == o.strikeOut && vertical == o.vertical && color == o.color &&
               pointSize == o.pointSize && family == o.family && advanceMm == o.advanceMm;
    }
};

/// Everything a text item needs to be drawn again the same way it was measured.
struct TextStyle
{
    FontSpec font;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = true;
    double gapXMm = 0.0;
    double gapYMm = 0.0;
    double lineSpacingMm = 0.0;
    /// Text is cut at the item's rectangle; when false it may run past it.
    bool clipped = true;
    /// Runs of the text in other fonts, ascending and not overlapping; offsets into the text with its line
    /// breaks as "\n".
    std::vector<TextSpan> spans;
};

/// Pen of a frame, line or shape outline; width in mm.
struct PenSpec
{
    QColor color = Qt::black;
    double widthMm = 0.0;
    Qt::PenStyle style = Qt::SolidLine;
    bool doubleLine = false;
};

/// One positioned thing on an output page. Coordinates are millimetres from the paper's top-left corner.
struct PageItem
{
    enum class Kind { Text, RichText, Picture, Line, Shape };
    Kind kind = Kind::Text;
    QRectF rect;
    /// Background; invalid when transparent. With a gradient, the colour it starts from.
    QColor fill;
    GradientSpec gradient;
    /// Sides of rect that carry a frame (1 left, 2 right, 4 top, 8 bottom) and its pen.
    int frameSides = 0;
    PenSpec pen;
    /// Each side's own pen (left, right, top, bottom); empty: every side uses pen.
    std::vector<PenSpec> sidePens;

    // Text
    QString text;
    TextStyle style;

    // RichText: the shared document, laid out at docWidthPx (96 dpi units); the item shows the part
    // starting docOffsetPx from the document's top.
    std::shared_ptr<QTextDocument> document;
    double docOffsetPx = 0.0;
    double gapXMm = 0.0;
    double gapYMm = 0.0;

    // Picture: the image and the rectangle it fills (inside rect).
    QImage image;
    QRectF imageRect;

    // Line: from p1 to p2 (mm).
    QLineF line;

    // Shape
    ShapeKind shape = ShapeKind::Rectangle;
    double cornerMm = 0.0;
};

struct RenderedPage
{
    QSizeF paperMm{210.0, 297.0};
    bool landscape = false;
    /// The margins the page was laid out within (mm).
    QMarginsF marginsMm{10.0, 10.0, 10.0, 10.0};
    std::vector<PageItem> items;
};

/// Paper, orientation and margins chosen for a report, laid out instead of its template's pages' own.
struct PageSetup
{
    /// The sheet as the pages stand: width and height already in the chosen orientation (mm).
    QSizeF paperMm{210.0, 297.0};
    bool landscape = false;
    QMarginsF marginsMm{10.0, 10.0, 10.0, 10.0};
};

/// One entry of the report's outline: a band's outline text and where it printed.
struct OutlineEntry
{
    QString text;
    /// 0-based index into PreparedReport::pages.
    int page = 0;
    /// From the paper's top edge.
    double yMm = 0.0;
    /// 0 for the outermost entries; a detail band's entries sit one level below its master's.
    int level = 0;
};

/// The outcome of preparing a report: the pages every output consumes, and what was skipped on the way.
struct PreparedReport
{
    std::vector<RenderedPage> pages;
    QStringList warnings;
    /// In the order the bands printed; empty when the template has no outline texts.
    std::vector<OutlineEntry> outline;
    /// The template's printer ("Varsayılan", "Default" or empty: the system's default) and copies.
    QString printerName;
    int copies = 1;
    /// Per dataset name, the records (0-based, ascending) whose fields appear on the pages.
    std::vector<std::pair<QString, std::vector<int>>> printedRecords;
};

} // namespace ruduzav::report
