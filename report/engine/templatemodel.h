#pragma once

#include <QByteArray>
#include <QColor>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

namespace ruduzav::report {

/// Design units of the templates: pixels at 96 dpi. Paper sizes and margins are millimetres.
constexpr double kPxPerMm = 3.77953;

struct FontSpec
{
    QString family = QStringLiteral("Arial");
    double pointSize = 10.0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QColor color = Qt::black;
};

/// One side's line of a frame.
struct FrameLine
{
    double widthPx = 1.0;
    QColor color = Qt::black;
    Qt::PenStyle style = Qt::SolidLine;
    bool doubleLine = false;

    bool operator==(const FrameLine& o) const
    {
        return widthPx == o.widthPx && color == o.color && style == o.style && doubleLine == o.doubleLine;
    }
};

struct FrameSpec
{
    /// Bit mask of the drawn sides: 1 left, 2 right, 4 top, 8 bottom.
    int sides = 0;
    double widthPx = 1.0;
    QColor color = Qt::black;
    Qt::PenStyle style = Qt::SolidLine;
    bool doubleLine = false;
    /// Sides drawn otherwise than the frame as a whole (the newer designer's per-side lines): left, right,
    /// top, bottom; empty when every side is drawn alike.
    std::vector<FrameLine> lines;
    /// A shadow strip along the right and bottom edges, inside the object's box: the object itself takes the
    /// box less shadowWidthPx on those sides and the strips sit shadowWidthPx down and to the right.
    bool dropShadow = false;
    double shadowWidthPx = 4.0;
    /// Invalid: the strips are transparent (the box still makes room for them).
    QColor shadowColor = Qt::black;
};

/// A fill that runs from one colour to another; style in the designer's order.
struct GradientSpec
{
    enum class Style { Horizontal, Vertical, Elliptic, Rectangle, VertCenter, HorizCenter };
    /// Invalid: no gradient, the plain fill applies.
    QColor endColor;
    Style style = Style::Horizontal;
};

enum class HAlign { Left, Right, Center, Block };
enum class VAlign { Top, Bottom, Center };
enum class StretchMode { DontStretch, ActualHeight, MaxHeight };
enum class ShiftMode { Always, DontShift, WhenOverlapped };

struct DisplayFormat
{
    enum class Kind { Text, Numeric, DateTime, Boolean };
    Kind kind = Kind::Text;
    QString formatStr;
    QString decimalSeparator;
};

enum class ViewKind { Memo, Rich, Picture, Line, Shape, Subreport, Barcode, Table, Chart, CrossTab };
enum class ShapeKind { Rectangle, RoundRectangle, Ellipse, Triangle, Diamond, Diagonal1, Diagonal2 };

/// Script procedures an object names for its events: (event, procedure), e.g. ("OnBeforePrint", "Memo1OnBeforePrint").
using ScriptEvents = std::vector<std::pair<QString, QString>>;

/// A barcode object's own settings; its data comes from the data field, else the expression, else the text.
struct BarcodeSpec
{
    /// The kind as the template names it: "bcCode128", "bcCode39", "bcCodeEAN13", "bcCode_2_5_interleaved",
    /// "bcCodeQR", "bcCodeDataMatrix", "bcCodePDF417" ...
    QString type = QStringLiteral("bcCode128");
    bool twoD = false;
    QString expression;
    bool showText = true;
    /// Adds the optional check digit of the kinds that have one (Code 39, Interleaved 2 of 5).
    bool calcCheckSum = false;
    /// Degrees, clockwise: 0, 90, 180 or 270.
    int rotation = 0;
    QColor color = Qt::black;
    /// QR error correction level 1 (L) .. 4 (H); 0 the library's default.
    int errorLevel = 0;
    /// Matrix codes: px a module (the printed size follows it); 0 fits the code into the object.
    double pixelSize = 0.0;
};

struct TableSpec;
struct ChartSettings;
struct CrossTabSettings;

/// A text object's conditional look: where the condition holds for the printed record, what it applies
/// replaces the object's own font, fill or frame, or hides the object.
struct Highlight
{
    QString condition;
    bool applyFont = true;
    FontSpec font;
    bool applyFill = true;
    /// Invalid: transparent.
    QColor fill;
    bool applyFrame = false;
    FrameSpec frame;
    bool visible = true;
};

/// One object of a band (or of the page itself); geometry in px relative to its band.
struct View
{
    ViewKind kind = ViewKind::Memo;
    QString name;
    QRectF geometry;
    bool visible = true;
    bool printable = true;

    QString text;
    QString dataSetName;
    QString dataField;
    bool allowExpressions = true;
    QString openDelimiter = QStringLiteral("[");
    QString closeDelimiter = QStringLiteral("]");
    DisplayFormat format;
    /// Per-expression formats (the newer designer's Formats list): item i formats the i-th [expression];
    /// a missing or plain-text item falls back to format.
    std::vector<DisplayFormat> formats;
    FontSpec font;
    FrameSpec frame;
    /// Background; invalid means transparent. With a gradient it is the colour the gradient starts from.
    QColor fill;
    GradientSpec gradient;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = true;
    double gapX = 2.0;
    double gapY = 1.0;
    double lineSpacing = 2.0;
    StretchMode stretchMode = StretchMode::DontStretch;
    ShiftMode shiftMode = ShiftMode::Always;
    bool canShrink = false;
    /// Text that does not fit the box is cut at its edges (the designer's default).
    bool clipped = true;
    /// Simple HTML markup in the text (<b>, <i>, <u>, <s>, <sub>, <sup>, <font ...>, <br>, entities).
    bool allowHtmlTags = false;
    bool hideZeros = false;

    /// Rich text stored in the template (RTF bytes).
    QByteArray rtf;

    /// Picture stored in the template: the image file bytes (PNG, JPEG, BMP, GIF).
    QByteArray imageData;
    /// Picture: a file to load the picture from when none is stored (absolute, or relative to the program's
    /// folder).
    QString fileLink;
    bool keepAspectRatio = true;
    bool stretched = true;
    bool center = false;

    bool diagonal = false;
    /// Subreport: the template page whose bands print where this object sits.
    QString subreportPage;
    ShapeKind shape = ShapeKind::Rectangle;
    double curve = 0.0;
    ScriptEvents events;

    BarcodeSpec barcode;

    /// Table object: its columns, rows and cells.
    std::shared_ptr<TableSpec> table;

    /// Text objects: conditional looks, in the order the template lists them.
    std::vector<Highlight> highlights;
    /// Chart object: its series and how they are drawn.
    std::shared_ptr<ChartSettings> chart;
    /// Cross-tab object: the dataset's fields it sums up by rows and columns.
    std::shared_ptr<CrossTabSettings> crossTab;
};

/// One cell of a table object: a text object of its own that may cover its right and lower neighbours.
struct TableCell
{
    View view;
    int colSpan = 1;
    int rowSpan = 1;
};

/// The table object of the newer template format; lengths in px.
struct TableSpec
{
    std::vector<double> columnWidths;
    std::vector<double> rowHeights;
    /// Rows that grow to the text of their cells.
    std::vector<bool> rowAutoSize;
    /// Row by row, one cell per column; cells covered by a merged neighbour are kept but not drawn.
    std::vector<TableCell> cells;

    TableCell* cell(size_t row, size_t column)
    {
        const size_t i = row * columnWidths.size() + column;
        return column < columnWidths.size() && i < cells.size() ? &cells[i] : nullptr;
    }
    const TableCell* cell(size_t row, size_t column) const { return const_cast<TableSpec*>(this)->cell(row, column); }
};

enum class BandKind {
    ReportTitle,
    ReportSummary,
    PageHeader,
    PageFooter,
    Header,
    Footer,
    MasterData,
    DetailData,
    SubdetailData,
    Data4,
    Data5,
    Data6,
    GroupHeader,
    GroupFooter,
    Child,
    ColumnHeader,
    ColumnFooter,
    Overlay
};

inline bool isDataBand(BandKind kind)
{
    return kind >= BandKind::MasterData && kind <= BandKind::Data6;
}
/// Nesting level of a data band: 0 master, 1 detail, 2 subdetail ...
inline int dataLevel(BandKind kind)
{
    return static_cast<int>(kind) - static_cast<int>(BandKind::MasterData);
}

struct Band
{
    BandKind kind = BandKind::MasterData;
    QString name;
    /// Position on the design surface (orders the bands), not an output coordinate.
    double top = 0.0;
    double height = 0.0;
    /// Bands that print across (records side by side): their place and width on the design surface.
    double left = 0.0;
    double width = 0.0;
    bool visible = true;
    bool stretched = false;
    bool startNewPage = false;
    bool allowSplit = false;
    bool printOnFirstPage = true;
    bool printOnLastPage = true;
    bool reprintOnNewPage = false;
    QString dataSetName;
    int rowCount = 0;
    QString childName;
    /// Group header: the expression whose change starts a new group.
    QString condition;
    /// Data band: records for which this expression is false are left out.
    QString filter;
    /// Data band: records side by side in this many columns (px widths; 0 width shares the band's width).
    int columns = 1;
    double columnWidth = 0.0;
    double columnGap = 0.0;
    /// Group header: the group starts on a new page when it would not fit on this one but fits on a page;
    /// data band: each record with its detail records.
    bool keepTogether = false;
    /// Data band: its header goes to the next page with the first record, its footer with the last record;
    /// a record whose detail bands have no records prints only with printIfDetailEmpty.
    bool keepHeader = false;
    bool keepFooter = false;
    bool printIfDetailEmpty = false;
    /// Data band: its footer after every record instead of once after the last.
    bool footerAfterEach = false;
    /// The child band goes to the next page with this band; it prints under an invisible band only with
    /// printChildIfInvisible.
    bool keepChild = false;
    bool printChildIfInvisible = false;
    /// Group header: each group starts its own page numbering (Page#, TotalPages#) with the page it begins.
    bool resetPageNumbers = false;
    /// Expression whose value names the band in the report's outline; empty: no entry.
    QString outlineText;
    QColor fill;
    GradientSpec gradient;
    FrameSpec frame;
    std::vector<View> views;
    ScriptEvents events;
};

struct TemplatePage
{
    QString name;
    double paperWidth = 210.0;
    double paperHeight = 297.0;
    double leftMargin = 10.0;
    double rightMargin = 10.0;
    double topMargin = 10.0;
    double bottomMargin = 10.0;
    bool landscape = false;
    bool titleBeforeHeader = true;
    bool printIfEmpty = true;
    /// The page's output pages are numbered from 1, and TotalPages counts them alone.
    bool resetPageNumbers = false;
    QString dataSetName;
    /// Page columns: the data bands flow down one column after the other (mm; empty positions are spread
    /// evenly by columnWidth).
    int columns = 1;
    double columnWidth = 0.0;
    std::vector<double> columnPositions;
    std::vector<Band> bands;
    /// Objects placed on the page outside any band: drawn on every output page.
    std::vector<View> freeViews;
    /// Bands that print across the page (records side by side), in the order of their left edges.
    std::vector<Band> verticalBands;
    ScriptEvents events;
};

/// A print template as read from its XML form.
struct Template
{
    QString version;
    bool oldFormat = false;
    /// Dataset aliases the template enables, with the component names that refer to them.
    std::vector<std::pair<QString, QString>> datasets;  // (component, alias)
    std::vector<std::pair<QString, QString>> variables; // (name, expression)
    std::vector<TemplatePage> pages;
    /// Print options the template carries: the printer's name ("Varsayılan" or empty for the default) and copies.
    QString printerName;
    int copies = 1;
    /// The template's script unit exactly as stored (ScriptText), and its language ("PascalScript").
    QString script;
    QString scriptLanguage;
    /// Report events (OnStartReport, OnStopReport).
    ScriptEvents events;
    /// The designer's two-pass mode: the first pass only counts pages (scripts see Engine.FinalPass false).
    bool doublePass = false;
    /// What the engine skipped while reading: shown in the preview, never fatal.
    QStringList warnings;
};

} // namespace ruduzav::report
