#include "report/engine/listprint.h"

#include "common/error.h"
#include "report/engine/textblock.h"

#include <QFontMetricsF>
#include <algorithm>

namespace ruduzav::report {

namespace {

constexpr double kPaperWidthMm = 297.0;
constexpr double kPaperHeightMm = 210.0;
constexpr double kCellGapXMm = 1.0;
constexpr double kCellGapYMm = 0.5;
constexpr double kFooterHeightMm = 5.0;
constexpr int kMaxPages = 10000;
const QColor kCaptionFill(230, 230, 230);

TextStyle textStyle(double pointSize, bool bold, HAlign hAlign = HAlign::Left, double gapX = 0.0, double gapY = 0.0)
{
    TextStyle style;
    style.font.family = QStringLiteral("Arial");
    style.font.pointSize = pointSize;
    style.font.bold = bold;
    style.hAlign = hAlign;
    style.vAlign = VAlign::Top;
    style.wordWrap = true;
    style.gapXMm = gapX;
    style.gapYMm = gapY;
    style.lineSpacingMm = 0.0;
    return style;
}

PageItem textItem(const QRectF& rect, const QString& text, const TextStyle& style)
{
    PageItem item;
    item.kind = PageItem::Kind::Text;
    item.rect = rect;
    item.text = text;
    item.style = style;
    return item;
}

/// Measures cells for one font: a value that fits one line is measured by its advance only, so a long list
/// does not lay out every cell twice.
class CellMeasure
{
public:
    explicit CellMeasure(const TextStyle& style) : m_style(style), m_metrics(unitFont(style.font))
    {
        m_lineMm = TextBlock(QStringLiteral("Ag"), style, 100.0).heightMm();
    }

    double lineMm() const { return m_lineMm; }

    /// Lines the text takes at the given text width, at most ListPrint::kMaxLinesPerCell; text is cut to them.
    int lines(QString& text, double widthMm) const
    {
        if (text.isEmpty()) {
            return 1;
        }
        const bool plain = !text.contains(u'\n') && !text.contains(u'\r');
        if (plain && m_metrics.horizontalAdvance(text) <= widthMm * kUnitsPerMm) {
            return 1;
        }
        const TextBlock block(text, m_style, widthMm);
        if (block.lineCount() > ListPrint::kMaxLinesPerCell) {
            text = block.textOfLines(0, ListPrint::kMaxLinesPerCell);
            return ListPrint::kMaxLinesPerCell;
        }
        return std::max(1, block.lineCount());
    }

private:
    TextStyle m_style;
    QFontMetricsF m_metrics;
    double m_lineMm = 0.0;
};

class ListLayout
{
public:
    ListLayout(const ListTable& table, const ListPrintInfo& info, const ListPrint::PageStarted& pageStarted)
        : m_table(table), m_info(info), m_pageStarted(pageStarted),
          m_captionStyle(textStyle(8, true, HAlign::Left, kCellGapXMm, kCellGapYMm)),
          m_cellStyle(textStyle(8, false, HAlign::Left, kCellGapXMm, kCellGapYMm)), m_captions(m_captionStyle),
          m_cells(m_cellStyle)
    {
        const double printable = kPaperWidthMm - 2 * ListPrint::kMarginMm;
        double total = 0.0;
        for (const ListTable::Column& column : table.columns) {
            total += column.widthPx > 0 ? column.widthPx : 100.0;
        }
        double x = ListPrint::kMarginMm;
        for (const ListTable::Column& column : table.columns) {
            const double w = printable * (column.widthPx > 0 ? column.widthPx : 100.0) / total;
            m_left.push_back(x);
            m_width.push_back(w);
            x += w;
        }
    }

    PreparedReport run()
    {
        startPage();
        const int columns = int(m_table.columns.size());
        QStringList texts;
        for (const ListTable::Row& row : m_table.rows) {
            texts = row.cells;
            int lines = 1;
            for (int c = 0; c < columns; ++c) {
                if (c >= texts.size()) {
                    texts.append(QString());
                }
                lines = std::max(lines, m_cells.lines(texts[c], textWidth(c)));
            }
            const double height = lines * m_cells.lineMm() + 2 * kCellGapYMm;
            if (m_y + height > bodyBottom() && m_rowsOnPage > 0) {
                startPage();
            }
            RenderedPage& page = m_result.pages.back();
            for (int c = 0; c < columns; ++c) {
                TextStyle style = m_cellStyle;
                if (m_table.columns[size_t(c)].kind == ListTable::Kind::Number) {
                    style.hAlign = HAlign::Right;
                }
                PageItem item = textItem(QRectF(m_left[size_t(c)], m_y, m_width[size_t(c)], height), texts[c], style);
                item.fill = row.fill;
                framed(item);
                page.items.push_back(std::move(item));
            }
            m_y += height;
            ++m_rowsOnPage;
        }
        if (m_table.rows.empty()) {
            m_result.pages.back().items.push_back(
                textItem(QRectF(ListPrint::kMarginMm, m_y + 2.0, kPaperWidthMm - 2 * ListPrint::kMarginMm, 6.0),
                         ListPrint::emptyText(), textStyle(9, false, HAlign::Center)));
        }
        const int count = int(m_result.pages.size());
        for (int i = 0; i < count; ++i) {
            m_result.pages[size_t(i)].items.push_back(
                textItem(QRectF(ListPrint::kMarginMm, kPaperHeightMm - ListPrint::kMarginMm - kFooterHeightMm,
                                kPaperWidthMm - 2 * ListPrint::kMarginMm, kFooterHeightMm),
                         ListPrint::pageNumberText(i + 1, count), textStyle(8, false, HAlign::Center)));
        }
        m_result.printerName = QStringLiteral("Varsayılan");
        return std::move(m_result);
    }

private:
    double textWidth(int column) const { return std::max(0.1, m_width[size_t(column)] - 2 * kCellGapXMm); }
    double bodyBottom() const { return kPaperHeightMm - ListPrint::kMarginMm - kFooterHeightMm - 1.0; }

    static void framed(PageItem& item)
    {
        item.frameSides = 1 | 2 | 4 | 8;
        item.pen.color = QColor(96, 96, 96);
        item.pen.widthMm = 0.1;
    }

    void startPage()
    {
        if (int(m_result.pages.size()) >= kMaxPages) {
            throw Error(QStringLiteral("Liste en çok %1 sayfa olabilir!").arg(kMaxPages));
        }
        if (m_pageStarted) {
            m_pageStarted(int(m_result.pages.size()));
        }
        RenderedPage page;
        page.paperMm = QSizeF(kPaperWidthMm, kPaperHeightMm);
        page.landscape = true;
        const double left = ListPrint::kMarginMm;
        const double width = kPaperWidthMm - 2 * left;
        double y = ListPrint::kMarginMm;
        page.items.push_back(textItem(QRectF(left, y, width * 0.6, 7.0), m_info.title, textStyle(12, true)));
        if (m_info.printedAt.isValid()) {
            page.items.push_back(textItem(QRectF(left + width * 0.6, y, width * 0.4, 5.0),
                                          QStringLiteral("Yazdırma Tarihi: ") +
                                              m_info.printedAt.toString(QStringLiteral("dd.MM.yyyy HH:mm")),
                                          textStyle(8, false, HAlign::Right)));
        }
        y += 7.0;
        if (!m_info.institution.isEmpty()) {
            page.items.push_back(textItem(QRectF(left, y, width * 0.6, 5.0),
                                          QStringLiteral("Kurum: ") + m_info.institution, textStyle(9, false)));
        }
        y += 5.0;
        if (!m_info.timeRange.isEmpty()) {
            page.items.push_back(textItem(QRectF(left, y, width * 0.6, 5.0),
                                          QStringLiteral("Zaman Aralığı: ") + m_info.timeRange, textStyle(9, false)));
        }
        page.items.push_back(textItem(QRectF(left + width * 0.75, y, width * 0.25, 5.0),
                                      QStringLiteral("Kayıt Sayısı: %1").arg(m_table.rows.size()),
                                      textStyle(9, false, HAlign::Right)));
        addLegend(page, y - 5.0);
        y += 6.0;

        int lines = 1;
        QStringList captions;
        for (size_t c = 0; c < m_table.columns.size(); ++c) {
            captions << m_table.columns[c].caption;
            lines = std::max(lines, m_captions.lines(captions.last(), textWidth(int(c))));
        }
        const double height = lines * m_captions.lineMm() + 2 * kCellGapYMm;
        for (size_t c = 0; c < m_table.columns.size(); ++c) {
            PageItem item = textItem(QRectF(m_left[c], y, m_width[c], height), captions[int(c)], m_captionStyle);
            item.fill = kCaptionFill;
            framed(item);
            page.items.push_back(std::move(item));
        }
        m_y = y + height;
        m_rowsOnPage = 0;
        m_result.pages.push_back(std::move(page));
    }

    /// The legend right-aligned on the institution's line: [box] text, [box] text.
    void addLegend(RenderedPage& page, double y) const
    {
        const TextStyle style = textStyle(8, false);
        const QFontMetricsF metrics(unitFont(style.font));
        double x = kPaperWidthMm - ListPrint::kMarginMm;
        for (auto it = m_info.legend.rbegin(); it != m_info.legend.rend(); ++it) {
            const double textWidth = metrics.horizontalAdvance(it->second) / kUnitsPerMm + 1.0;
            x -= textWidth;
            page.items.push_back(textItem(QRectF(x, y + 0.5, textWidth, 4.5), it->second, style));
            x -= 4.5;
            PageItem box;
            box.kind = PageItem::Kind::Shape;
            box.shape = ShapeKind::Rectangle;
            box.rect = QRectF(x, y + 1.0, 3.5, 3.0);
            box.fill = it->first;
            box.pen.color = QColor(96, 96, 96);
            box.pen.widthMm = 0.1;
            page.items.push_back(std::move(box));
            x -= 4.0;
        }
    }

    const ListTable& m_table;
    const ListPrintInfo& m_info;
    const ListPrint::PageStarted& m_pageStarted;
    TextStyle m_captionStyle;
    TextStyle m_cellStyle;
    CellMeasure m_captions;
    CellMeasure m_cells;
    std::vector<double> m_left;
    std::vector<double> m_width;
    PreparedReport m_result;
    double m_y = 0.0;
    int m_rowsOnPage = 0;
};

} // namespace

QString ListPrint::pageNumberText(int page, int count)
{
    return QStringLiteral("Sayfa %1 / %2").arg(page).arg(count);
}

PreparedReport ListPrint::build(const ListTable& table, const ListPrintInfo& info, const PageStarted& pageStarted)
{
    return ListLayout(table, info, pageStarted).run();
}

} // namespace ruduzav::report
