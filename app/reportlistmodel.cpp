/*
 * Serves the report query's rows to a Qt table view, with a filter per column, a column sort and a
 * count of shown rows whose TESLIMDURUMU is empty. Each cell's shown text is folded once into a
 * buffer per column, which keeps a start and a length for every query row. Filtering, the empty
 * and filled checks and text sorting all read those buffers instead of the rows. m_visible maps
 * view rows to query rows and m_viewRowOf maps them back; refilter rebuilds both, in m_order when
 * a sort is set and in query order otherwise. The query's signals drive the rest: a reset rebuilds
 * everything, an added batch is spread into the per-row arrays, a changed row is refolded, and the
 * end of loading sorts again.
 */
#include "app/reportlistmodel.h"

#include "db/reportquery.h"

#include <QIcon>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>

namespace ruduzav {

const ContentStyle cxFATURA_KESILDI{"cxFATURA_KESILDI", QColor(192, 220, 192)};
const ContentStyle cxFATURA_BEKLIYOR{"cxFATURA_BEKLIYOR", QColor(255, 0, 0)};

// Rows with an empty TESLIMDURUMU get cxFATURA_BEKLIYOR and all others get cxFATURA_KESILDI.
// rebuild, addRows and refreshRow use the same empty test for m_waiting, so m_waitingShown counts
// the shown rows painted with the first style.
const ContentStyle& cxGrid1DBTableView1StylesGetContentStyle(const ReportRow& row)
{
    return row.TESLIMDURUMU.isEmpty() ? cxFATURA_BEKLIYOR : cxFATURA_KESILDI;
}

namespace {

// Writes value right-aligned into exactly digits chars, padded with zeros and lowest digit last:
// value 7 with digits 2 gives "07". No terminator is written.
void appendDigits(QChar* out, int value, int digits)
{
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = QChar(u'0' + value % 10);
        value /= 10;
    }
}

// Whole finite values below 1e18 in magnitude print as integers, so 1234.0 reads "1234". Any other
// value, such as a fraction, an infinity or a NaN, goes through the Turkish locale with up to 15
// significant digits, so 12.5 gives "12,5".
QString numberText(double value)
{
    if (std::isfinite(value) && std::floor(value) == value && std::fabs(value) < 1e18) {
        return QString::number(static_cast<qint64>(value));
    }
    return QLocale(QLocale::Turkish, QLocale::Turkey).toString(value, 'g', 15);
}

// A small green tick; unsigned rows get an empty mark of the same size so the keys stay aligned.
QIcon markIcon(bool ticked)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    if (ticked) {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0, 110, 40), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({QPointF(2, 6.5), QPointF(5, 9.5), QPointF(10.5, 2.5)}));
    }
    return QIcon(pixmap);
}

// Built once on the first call and shared by every later call. data() returns it for each signed
// row in the mark column.
const QIcon& signedIcon()
{
    static const QIcon icon = markIcon(true);
    return icon;
}

const QIcon& unsignedIcon()
{
    static const QIcon icon = markIcon(false);
    return icon;
}

} // namespace

// A row counts as signed only when IMZADURUMU is exactly "A". data() uses this test for both the
// icon and the tooltip of kSignedMarkColumn.
bool ReportListModel::isSigned(const ReportRow& row)
{
    return row.IMZADURUMU == QLatin1String("A");
}

namespace {

// Writes the list's text of a date ("dd.MM.yyyy HH:mm") and
// returns its length: 0 or 16. Built by hand: a format-driven toString for every cell of a large result
// costs more than the rest.
int writeDate(const QDateTime& value, QChar* p)
{
    // An invalid date writes nothing. Its cell and its folded text are then empty, so
    // hasEmptyValues counts it as a blank and distinctValues skips it.
    if (!value.isValid()) {
        return 0;
    }
    // The caller must supply room for 16 chars. Day, month, hour and minute are padded to two
    // digits and the year to four.
    const QDate d = value.date();
    const QTime t = value.time();
    appendDigits(p, d.day(), 2);
    p[2] = u'.';
    appendDigits(p + 3, d.month(), 2);
    p[5] = u'.';
    appendDigits(p + 6, d.year(), 4);
    // Midnight too: a bare date read like a value without a time.
    p[10] = u' ';
    appendDigits(p + 11, t.hour(), 2);
    p[13] = u':';
    appendDigits(p + 14, t.minute(), 2);
    return 16;
}

// Columns 2 and 6 have their own fields; every other column reads TESLIMTARIHI, which is the field
// shownText uses for column 8.
const QDateTime& dateOf(const ReportRow& row, int column)
{
    return column == 2 ? row.ISLEM_TARIHI : column == 6 ? row.TARIH : row.TESLIMTARIHI;
}

} // namespace

// Gives the same 16-char text as the list shows; an invalid value gives an empty string because
// the written length is 0.
QString listDateText(const QDateTime& value)
{
    QChar text[16];
    return QString(text, writeDate(value, text));
}

// Returns a view into either one of the row's own string fields or into scratch. The view stays
// valid only while the row and scratch are unchanged, so callers copy or fold it before scratch is
// reused. A column outside the handled ones, or a missing KODU, gives an empty view.
QStringView ReportListModel::shownText(const ReportRow& row, int column, QString& scratch)
{
    switch (column) {
    case 0:
        if (!row.KODU) {
            return {};
        }
        scratch = numberText(*row.KODU);
        return scratch;
    case 1:
        return row.ADISOYADI;
    case 3:
        return row.DEFTER_NO;
    case 4:
        return row.KURUMADI;
    case 5:
        return row.DOKTORADISOYADI;
    case 7:
        return row.TESLIMDURUMU;
    case 2:
    case 6:
    case 8:
        // Sized to 16 first so writeDate can write through data(), then cut to the written length,
        // which is 0 for an invalid date.
        scratch.resize(16);
        scratch.truncate(writeDate(dateOf(row, column), scratch.data()));
        return scratch;
    default:
        return {};
    }
}

// One entry per column index, in the same order shownText uses, holding the caption, the field
// name and a width. headerData reads the caption as UTF-8.
const std::array<ReportListModel::Column, ReportListModel::kColumnCount>& ReportListModel::columns()
{
    static const std::array<Column, kColumnCount> list{{
        {"Sistem No", "KODU", 70},
        {"Adı Soyadı", "ADISOYADI", 125},
        {"İşlem Tarihi", "ISLEM_TARIHI", 85},
        {"Defter No", "DEFTER_NO", 72},
        {"Kurum Adı", "KURUMADI", 121},
        {"Doktor Adı Soyadı", "DOKTORADISOYADI", 110},
        {"Tarih", "TARIH", 100},
        {"Teslim Durumu", "TESLIMDURUMU", 75},
        {"Teslim Tarihi", "TESLIMTARIHI", 0},
    }};
    return list;
}

ReportListModel::ReportListModel(ReportQuery* query, QObject* parent) : QAbstractTableModel(parent), m_query(query)
{
    connect(m_query, &ReportQuery::rowsReset, this, &ReportListModel::rebuild);
    connect(m_query, &ReportQuery::rowChanged, this, &ReportListModel::refreshRow);
    connect(m_query, &ReportQuery::rowsAdded, this, &ReportListModel::addRows);
    // Rows that arrived while loading were added at the end; the sort takes them in once all are there.
    connect(m_query, &ReportQuery::loadingChanged, this, [this](bool loading) {
        if (!loading && m_sortColumn >= 0) {
            m_order.clear();
            refilter(true);
        }
    });
    // Builds the folded buffers and the view mapping for whatever rows the query already holds
    // when the model is made.
    rebuild();
}

int ReportListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_visible.size());
}

int ReportListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

// Gives -1 for any view row outside m_visible. data() relies on this to return nothing for an
// index the view has not yet dropped.
int ReportListModel::queryRow(int viewRow) const
{
    return viewRow >= 0 && viewRow < static_cast<int>(m_visible.size()) ? m_visible[static_cast<size_t>(viewRow)] : -1;
}

// Also gives -1 for a row the filters hide, because refilter fills m_viewRowOf with -1 before
// marking the shown rows.
int ReportListModel::viewRow(int queryRow) const
{
    return queryRow >= 0 && queryRow < static_cast<int>(m_viewRowOf.size()) ? m_viewRowOf[static_cast<size_t>(queryRow)]
                                                                            : -1;
}

QString ReportListModel::displayText(int queryRow, int column) const
{
    return cellText(m_query->row(queryRow), column);
}

// Returns an owned QString while copying as little as possible. Text built in scratch is returned
// as scratch itself, and a view covering a whole string field returns that field, which is shared.
// toString runs only for a view that matches neither.
QString ReportListModel::cellText(const ReportRow& row, int column)
{
    QString scratch;
    const QStringView shown = shownText(row, column, scratch);
    if (shown.isEmpty()) {
        return {};
    }
    if (shown.data() == scratch.constData()) {
        return scratch;
    }
    // A text the row holds is shared, not copied.
    for (const QString* text :
         {&row.ADISOYADI, &row.DEFTER_NO, &row.KURUMADI, &row.DOKTORADISOYADI, &row.TESLIMDURUMU}) {
        if (shown.data() == text->constData() && shown.size() == text->size()) {
            return *text;
        }
    }
    return shown.toString();
}

// Every role goes through queryRow first, so an index outside m_visible gives an empty QVariant.
// The background comes from the row's style. Decoration and tooltip apply only to
// kSignedMarkColumn, where unsigned rows get the blank icon so their text lines up with signed
// rows.
QVariant ReportListModel::data(const QModelIndex& index, int role) const
{
    const int r = queryRow(index.row());
    if (r < 0 || index.column() < 0 || index.column() >= kColumnCount) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return displayText(r, index.column());
    case Qt::BackgroundRole:
        return cxGrid1DBTableView1StylesGetContentStyle(m_query->row(r)).background;
    case Qt::DecorationRole:
        if (index.column() == kSignedMarkColumn) {
            return isSigned(m_query->row(r)) ? signedIcon() : unsignedIcon();
        }
        return {};
    case Qt::ToolTipRole:
        return index.column() == kSignedMarkColumn && isSigned(m_query->row(r))
                   ? QVariant(QStringLiteral("E-imzalı rapor"))
                   : QVariant();
    default:
        return {};
    }
}

QVariant ReportListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kColumnCount) {
        return QString::fromUtf8(columns()[static_cast<size_t>(section)].caption);
    }
    if (orientation == Qt::Horizontal && role == Qt::ToolTipRole && section == kSignedMarkColumn) {
        return QStringLiteral("İşaretli satırların e-imzalı raporu vardır");
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

// Every valid cell can be selected, but none can be edited.
Qt::ItemFlags ReportListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// Records where the row's folded text starts in the column buffer, then appends the text there.
// The stored length is shown.size(), and folded() reads back exactly that many units from the
// start.
void ReportListModel::appendCell(int queryRow, int column, QStringView shown)
{
    FoldedColumn& f = m_folded[static_cast<size_t>(column)];
    f.start[static_cast<size_t>(queryRow)] = static_cast<quint32>(f.buffer.size());
    appendFoldedTurkish(shown, f.buffer);
    f.length[static_cast<size_t>(queryRow)] = static_cast<quint32>(shown.size());
}

// Valid only for rows appendCell has filled. The view points into f.buffer, so an append that
// reallocates the buffer makes views taken earlier invalid.
QStringView ReportListModel::folded(int queryRow, int column) const
{
    const FoldedColumn& f = m_folded[static_cast<size_t>(column)];
    return QStringView(f.buffer.constData() + f.start[static_cast<size_t>(queryRow)],
                       f.length[static_cast<size_t>(queryRow)]);
}

// Drops m_order, which refilter rebuilds if a sort is set. It then recomputes m_waiting, refolds
// every cell column by column and resets the view.
void ReportListModel::rebuild()
{
    const int n = m_query->rowCount();
    m_order.clear();
    m_waiting.assign(static_cast<size_t>(n), 0);
    for (int r = 0; r < n; ++r) {
        m_waiting[static_cast<size_t>(r)] = m_query->row(r).TESLIMDURUMU.isEmpty() ? 1 : 0;
    }
    for (int c = 0; c < kColumnCount; ++c) {
        FoldedColumn& f = m_folded[static_cast<size_t>(c)];
        f.buffer.clear();
        // squeeze releases the old capacity before space is reserved for the new row count.
        f.buffer.squeeze();
        f.start.assign(static_cast<size_t>(n), 0);
        f.length.assign(static_cast<size_t>(n), 0);
        if (n > 0) {
            f.buffer.reserve(n * 12);
        }
        for (int r = 0; r < n; ++r) {
            appendCell(r, c, shownText(m_query->row(r), c, m_scratch));
        }
    }
    refilter();
}

namespace {

// Makes room in a per-row array for rows added at positions (ascending, indexes among all rows now): the
// values of the rows already there move up to their new indexes, the added rows get fill.
template <typename T> void spread(std::vector<T>& values, const std::vector<int>& positions, const T& fill)
{
    // Example: values [a,b,c] with positions [1,3] grow to five slots. Walking the positions from
    // the end moves c to 4, fills 3, moves b to 2 and fills 1, giving [a,fill,b,fill,c].
    size_t from = values.size();
    values.resize(values.size() + positions.size(), fill);
    size_t to = values.size();
    for (auto p = positions.rbegin(); p != positions.rend(); ++p) {
        const size_t at = static_cast<size_t>(*p);
        while (to > at + 1) {
            values[--to] = values[--from];
        }
        values[--to] = fill;
    }
}

} // namespace

void ReportListModel::addRows(const std::vector<int>& positions)
{
    // Rows arriving while a search still reads, possibly between rows already shown.
    const int n = m_query->rowCount();
    const int added = static_cast<int>(positions.size());
    const int oldCount = n - added;
    // Because positions ascend, if the first added row follows straight after the old ones, every
    // added row does, and no old row changes its index.
    const bool atEnd = positions.front() == oldCount;
    // newIndex[old] is that row's index after the insert. For example, with 3 old rows and
    // positions [1] it becomes [0,2,3].
    std::vector<int> newIndex;
    if (!atEnd) {
        newIndex.reserve(static_cast<size_t>(oldCount));
        size_t p = 0;
        for (int r = 0; r < n; ++r) {
            if (p < positions.size() && positions[p] == r) {
                ++p;
            } else {
                newIndex.push_back(r);
            }
        }
    }

    // Every per-row array grows at the same positions, so start, length and m_waiting stay aligned
    // with the query rows. The new slots are filled in the loop below.
    spread(m_waiting, positions, char(0));
    for (FoldedColumn& f : m_folded) {
        spread(f.start, positions, quint32(0));
        spread(f.length, positions, quint32(0));
    }
    // Row by row: each new row is read from memory once for all its cells.
    for (const int r : positions) {
        const ReportRow& row = m_query->row(r);
        for (int c = 0; c < kColumnCount; ++c) {
            appendCell(r, c, shownText(row, c, m_scratch));
        }
        m_waiting[static_cast<size_t>(r)] = m_query->row(r).TESLIMDURUMU.isEmpty() ? 1 : 0;
    }
    // m_order holds query rows, so it must follow the renumbering. Its size now differs from n, so
    // the next sorted refilter builds it again.
    if (!atEnd) {
        for (int& r : m_order) {
            r = newIndex[static_cast<size_t>(r)];
        }
    }

    if (atEnd || m_sortColumn >= 0) {
        // Shown after the rows already shown; a column sort takes them in once all are there.
        for (int& r : m_visible) {
            r = atEnd ? r : newIndex[static_cast<size_t>(r)];
        }
        // spread moves each shown row's view index to the row's new query index and gives the
        // added rows -1 until they are placed.
        spread(m_viewRowOf, positions, -1);
        std::vector<int> kept;
        for (const int r : positions) {
            if (passes(r)) {
                kept.push_back(r);
            }
        }
        // Only added rows that pass every active filter are appended, at the end of the view,
        // inside one insert notification so the existing selection keeps its rows.
        if (!kept.empty()) {
            const int at = rowCount();
            beginInsertRows({}, at, at + static_cast<int>(kept.size()) - 1);
            for (const int r : kept) {
                m_viewRowOf[static_cast<size_t>(r)] = static_cast<int>(m_visible.size());
                m_visible.push_back(r);
                m_waitingShown += m_waiting[static_cast<size_t>(r)];
            }
            endInsertRows();
        }
        Q_EMIT filterApplied();
        return;
    }

    // In the result's order: shown rows keep their order, the added ones that pass the filters go between.
    Q_EMIT layoutAboutToBeChanged();
    std::vector<int> visible;
    visible.reserve(m_visible.size() + positions.size());
    std::vector<int> viewRowOf(static_cast<size_t>(n), -1);
    std::vector<int> newViewRow(m_visible.size(), -1);
    size_t p = 0;
    for (int r = 0; r < n; ++r) {
        bool shown = false;
        if (p < positions.size() && positions[p] == r) {
            ++p;
            shown = passes(r);
            // m_waitingShown is not reset here: old shown rows are already counted, so only added
            // rows that are shown are added to it.
            m_waitingShown += shown ? m_waiting[static_cast<size_t>(r)] : 0;
        } else {
            // For an old row, p counts the added rows before r, so r - p is its index before the
            // insert and the key into m_viewRowOf, which is not yet rebuilt.
            const int oldView = m_viewRowOf[static_cast<size_t>(r) - p];
            if (oldView >= 0) {
                shown = true;
                newViewRow[static_cast<size_t>(oldView)] = static_cast<int>(visible.size());
            }
        }
        if (shown) {
            viewRowOf[static_cast<size_t>(r)] = static_cast<int>(visible.size());
            visible.push_back(r);
        }
    }
    m_visible.swap(visible);
    m_viewRowOf.swap(viewRowOf);
    // Persistent indexes, such as the selection and the current row, move to their row's new view
    // position. An index beyond the old view becomes invalid.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before) {
        const int v = index.row() >= 0 && index.row() < static_cast<int>(newViewRow.size())
                          ? newViewRow[static_cast<size_t>(index.row())]
                          : -1;
        after << (v >= 0 ? this->index(v, index.column()) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged();
    Q_EMIT filterApplied();
}

void ReportListModel::refreshRow(int queryRow)
{
    // A row changed by a command keeps its place; the filter is applied again at its next change.
    for (int c = 0; c < kColumnCount; ++c) {
        appendCell(queryRow, c, shownText(m_query->row(queryRow), c, m_scratch));
    }
    const char waiting = m_query->row(queryRow).TESLIMDURUMU.isEmpty() ? 1 : 0;
    // Only a shown row changes m_waitingShown, and only by the difference. A shown row whose
    // TESLIMDURUMU goes from empty to filled lowers the count by one.
    const int v = viewRow(queryRow);
    if (v >= 0) {
        m_waitingShown += waiting - m_waiting[static_cast<size_t>(queryRow)];
    }
    m_waiting[static_cast<size_t>(queryRow)] = waiting;
    // A hidden row is refolded, but nothing is signalled because the view has no row for it.
    if (v >= 0) {
        Q_EMIT dataChanged(index(v, 0), index(v, kColumnCount - 1));
    }
}

// Ignores columns out of range and a filter equal to the current one (same text and same pattern
// kind), so typing the same text again does not refilter.
void ReportListModel::setFilterText(int column, const QString& text, bool exact)
{
    if (column < 0 || column >= kColumnCount) {
        return;
    }
    ColumnFilter next(text, exact);
    ColumnFilter& filter = m_filters[static_cast<size_t>(column)];
    if (filter.text() == next.text() && filter.isPattern() == next.isPattern()) {
        return;
    }
    filter = std::move(next);
    // The chosen rows that stay shown stay chosen.
    refilter(true);
}

// Clears every filter but keeps the sort; places are kept just as when a single filter changes.
void ReportListModel::clearFilters()
{
    for (ColumnFilter& filter : m_filters) {
        filter = ColumnFilter();
    }
    refilter(true);
}

bool ReportListModel::hasAnyFilter() const
{
    return std::any_of(m_filters.begin(), m_filters.end(), [](const ColumnFilter& f) { return f.isActive(); });
}

// A row passes when every active filter except skipColumn's matches its folded text.
// hasEmptyValues, hasFilledValues and distinctValues pass their own column, so a column's choices
// reflect only the other filters.
bool ReportListModel::passes(int queryRow, int skipColumn) const
{
    for (int c = 0; c < kColumnCount; ++c) {
        const ColumnFilter& filter = m_filters[static_cast<size_t>(c)];
        if (c != skipColumn && filter.isActive() && !filter.matchesFolded(folded(queryRow, c))) {
            return false;
        }
    }
    return true;
}

void ReportListModel::refilter(bool keepPlaces)
{
    // Keeping places: the shown rows move as layout changes do, so the selection and the current row go
    // with their rows; otherwise the view starts anew.
    std::vector<int> oldVisible;
    if (keepPlaces) {
        Q_EMIT layoutAboutToBeChanged();
        oldVisible = m_visible;
    } else {
        beginResetModel();
    }
    const int n = m_query->rowCount();
    // The active columns are gathered once, so the row loop tests only those.
    std::vector<int> active;
    for (int c = 0; c < kColumnCount; ++c) {
        if (m_filters[static_cast<size_t>(c)].isActive()) {
            active.push_back(c);
        }
    }
    // m_order is rebuilt only when its size differs from the row count. sort() and the end of
    // loading clear it to force a rebuild.
    if (m_sortColumn >= 0 && static_cast<int>(m_order.size()) != n) {
        sortOrderOfRows();
    }
    m_visible.clear();
    m_visible.reserve(static_cast<size_t>(n));
    m_viewRowOf.assign(static_cast<size_t>(n), -1);
    m_waitingShown = 0;
    const bool sorted = m_sortColumn >= 0;
    for (int i = 0; i < n; ++i) {
        // With a sort set, rows are taken in m_order, otherwise in query order. Either way
        // m_viewRowOf becomes the inverse of m_visible, and m_waitingShown is counted again from
        // zero.
        const int r = sorted ? m_order[static_cast<size_t>(i)] : i;
        bool keep = true;
        for (const int c : active) {
            if (!m_filters[static_cast<size_t>(c)].matchesFolded(folded(r, c))) {
                keep = false;
                break;
            }
        }
        if (keep) {
            m_viewRowOf[static_cast<size_t>(r)] = static_cast<int>(m_visible.size());
            m_visible.push_back(r);
            m_waitingShown += m_waiting[static_cast<size_t>(r)];
        }
    }
    if (keepPlaces) {
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex& index : before) {
            // Each persistent index is traced from its old view row to its query row and then to
            // its new view row. A row now filtered out becomes an invalid index.
            const int r =
                index.row() < static_cast<int>(oldVisible.size()) ? oldVisible[static_cast<size_t>(index.row())] : -1;
            const int v = viewRow(r);
            after << (v >= 0 ? this->index(v, index.column()) : QModelIndex());
        }
        changePersistentIndexList(before, after);
        Q_EMIT layoutChanged();
    } else {
        endResetModel();
    }
    Q_EMIT filterApplied();
}

// A column out of range turns sorting off. Asking again for the current column and order does
// nothing, and while sorting is off the order is ignored. A real change discards m_order and
// resets the view instead of keeping places.
void ReportListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= kColumnCount) {
        column = -1;
    }
    if (column == m_sortColumn && (column < 0 || order == m_sortOrder)) {
        return;
    }
    m_sortColumn = column;
    m_sortOrder = order;
    m_order.clear();
    refilter();
}

namespace {

// Invalid values get the smallest key, so they come first when ascending and last when descending.
// Within a day, 09:30 gives 34,200,000 and 10:00 gives 36,000,000; each later day adds 86,400,000,
// so it outranks any time of an earlier day.
qint64 dateKey(const QDateTime& value)
{
    // Day and time without the time zone: the same order, far cheaper for many rows.
    if (!value.isValid()) {
        return std::numeric_limits<qint64>::min();
    }
    return value.date().toJulianDay() * 86400000 + value.time().msecsSinceStartOfDay();
}

} // namespace

// Starts from query order and uses stable_sort, so rows with equal keys keep query order in both
// directions. Descending swaps the arguments of less instead of reversing the result.
void ReportListModel::sortOrderOfRows()
{
    const int n = m_query->rowCount();
    m_order.resize(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r) {
        m_order[static_cast<size_t>(r)] = r;
    }
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    const int column = m_sortColumn;
    auto sortBy = [&](const auto& less) {
        if (descending) {
            std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) { return less(b, a); });
        } else {
            std::stable_sort(m_order.begin(), m_order.end(), less);
        }
    };
    if (column == 0) {
        std::vector<double> keys(static_cast<size_t>(n));
        for (int r = 0; r < n; ++r) {
            // A missing KODU sorts as minus infinity, before every number when ascending.
            keys[static_cast<size_t>(r)] = m_query->row(r).KODU.value_or(-std::numeric_limits<double>::infinity());
        }
        sortBy([&](int a, int b) { return keys[static_cast<size_t>(a)] < keys[static_cast<size_t>(b)]; });
        return;
    }
    if (isDateColumn(column)) {
        std::vector<qint64> keys(static_cast<size_t>(n));
        for (int r = 0; r < n; ++r) {
            keys[static_cast<size_t>(r)] = dateKey(dateOf(m_query->row(r), column));
        }
        sortBy([&](int a, int b) { return keys[static_cast<size_t>(a)] < keys[static_cast<size_t>(b)]; });
        return;
    }
    // Texts: order keys in one buffer, compared code unit by code unit; equal keys keep the search's order.
    QString buffer;
    buffer.reserve(n * 14);
    // start has n + 1 entries, so each key ends where the next one starts and the last key ends at
    // the buffer size.
    std::vector<quint32> start(static_cast<size_t>(n) + 1);
    const FoldedColumn& f = m_folded[static_cast<size_t>(column)];
    for (int r = 0; r < n; ++r) {
        start[static_cast<size_t>(r)] = static_cast<quint32>(buffer.size());
        appendTurkishSortKey(
            QStringView(f.buffer.constData() + f.start[static_cast<size_t>(r)], f.length[static_cast<size_t>(r)]),
            buffer);
    }
    start[static_cast<size_t>(n)] = static_cast<quint32>(buffer.size());
    // base is taken after all appends, once the buffer no longer moves.
    const QChar* base = buffer.constData();
    sortBy([&](int a, int b) {
        const QStringView ka(base + start[static_cast<size_t>(a)],
                             start[static_cast<size_t>(a) + 1] - start[static_cast<size_t>(a)]);
        const QStringView kb(base + start[static_cast<size_t>(b)],
                             start[static_cast<size_t>(b) + 1] - start[static_cast<size_t>(b)]);
        return ka.compare(kb) < 0;
    });
}

// Stops at the first row that the other columns' filters leave and whose folded text in this
// column is empty; hasFilledValues below is the same test for non-empty text.
bool ReportListModel::hasEmptyValues(int column) const
{
    const int n = m_query->rowCount();
    for (int r = 0; r < n; ++r) {
        if (folded(r, column).isEmpty() && passes(r, column)) {
            return true;
        }
    }
    return false;
}

bool ReportListModel::hasFilledValues(int column) const
{
    const int n = m_query->rowCount();
    for (int r = 0; r < n; ++r) {
        if (!folded(r, column).isEmpty() && passes(r, column)) {
            return true;
        }
    }
    return false;
}

// Lists each distinct shown value once, taken from rows that have a non-empty value here and pass
// the other columns' filters.
QStringList ReportListModel::distinctValues(int column) const
{
    QSet<QString> seen;
    QStringList values;
    std::vector<std::pair<QDate, QString>> dates;
    const bool dateColumn = isDateColumn(column);
    const int n = m_query->rowCount();
    for (int r = 0; r < n; ++r) {
        if (folded(r, column).isEmpty() || !passes(r, column)) {
            continue;
        }
        QString shown = displayText(r, column);
        if (dateColumn) {
            shown.truncate(10); // grouped by day
        }
        if (seen.contains(shown)) {
            continue;
        }
        seen.insert(shown);
        if (dateColumn) {
            const ReportRow& row = m_query->row(r);
            const QDateTime& when = dateOf(row, column);
            // The date of the first row seen for each day stands for that day. Other rows of the
            // same day are skipped as duplicates, so the sort below orders by day.
            dates.emplace_back(when.date(), std::move(shown));
        } else {
            values << std::move(shown);
        }
    }
    if (dateColumn) {
        // Days in time order, not in the order of their text.
        std::sort(dates.begin(), dates.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [when, shown] : dates) {
            values << std::move(shown);
        }
        return values;
    }
    if (column == 0) {
        // By value, each text read as a number once (not at every comparison: 100k keys took seconds).
        std::vector<std::pair<double, QString>> numbers;
        numbers.reserve(static_cast<size_t>(values.size()));
        for (QString& value : values) {
            numbers.emplace_back(value.toDouble(), std::move(value));
        }
        std::sort(numbers.begin(), numbers.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        values.clear();
        for (auto& [number, value] : numbers) {
            values << std::move(value);
        }
        return values;
    }
    // Other texts sort by the Turkish sort key of their folded form. Pairs with equal keys fall
    // back to comparing the shown text itself.
    std::vector<std::pair<QString, QString>> keyed;
    keyed.reserve(static_cast<size_t>(values.size()));
    for (QString& value : values) {
        keyed.emplace_back(turkishSortKey(foldTurkish(value)), std::move(value));
    }
    std::sort(keyed.begin(), keyed.end());
    values.clear();
    for (auto& [key, value] : keyed) {
        values << std::move(value);
    }
    return values;
}

} // namespace ruduzav
