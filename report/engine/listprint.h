#pragma once

#include "report/engine/listtable.h"
#include "report/engine/pagemodel.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace ruduzav::report {

/// What the page header of a printed list names besides the rows.
struct ListPrintInfo
{
    QString title = QStringLiteral("Rapor Listesi");
    QString institution;
    QString timeRange;
    QDateTime printedAt;
    /// What the row colours mean: a small box of each colour with its text, beside the time range.
    std::vector<std::pair<QColor, QString>> legend;
};

/// Lays a list out as a table on A4 landscape pages: the page header (title, institution, time range,
/// print date, row count, the colour legend), the column captions repeated on every page, each row in its own colour,
/// and "Sayfa i / n" at the foot. Column widths keep the screen's proportions over the printable width; long values
/// wrap. The pages go to the preview, the printer and PDF like any prepared report.
class ListPrint
{
public:
    static constexpr double kMarginMm = 10.0;
    /// A row is never taller than this many lines; the rest of a longer value is left off.
    static constexpr int kMaxLinesPerCell = 4;

    /// Called with the number of pages begun so far each time a page begins; it may throw to stop the layout.
    using PageStarted = std::function<void(int pages)>;

    static PreparedReport build(const ListTable& table, const ListPrintInfo& info, const PageStarted& pageStarted = {});
    /// Text of the page number item on page (1-based) of count.
    static QString pageNumberText(int page, int count);
    static QString emptyText() { return QStringLiteral("Kayıt Yok"); }
};

} // namespace ruduzav::report
