#include "app/reportlistmodel.h"

#include "db/reportquery.h"

#include <QCollator>
#include <QLocale>
#include <QSet>
#include <cmath>

namespace ruduzav {

const ContentStyle cxFATURA_KESILDI{"cxFATURA_KESILDI", QColor(192, 220, 192)};
const ContentStyle cxFATURA_BEKLIYOR{"cxFATURA_BEKLIYOR", QColor(255, 0, 0)};

const ContentStyle& cxGrid1DBTableView1StylesGetContentStyle(const ReportRow& row)
{
    return row.TESLIMDURUMU.isEmpty() ? cxFATURA_BEKLIYOR : cxFATURA_KESILDI;
}

namespace {

void appendDigits(QChar* out, int value, int digits)
{
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = QChar(u'0' + value % 10);
        value /= 10;
    }
}

QString numberText(double value)
{
    if (std::isfinite(value) && std::floor(value) == value && std::fabs(value) < 1e18) {
        return QString::number(static_cast<qint64>(value));
    }
    return QLocale(QLocale::Turkish, QLocale::Turkey).toString(value, 'g', 15);
}

} // namespace

QString listDateText(const QDateTime& value)
{
    if (!value.isValid()) {
        return {};
    }
    // Built by hand: a format-driven toString for every cell of a large result costs more than the rest.
    const QDate d = value.date();
    const QTime t = value.time();
    const bool withTime = t.hour() != 0 || t.minute() != 0 || t.second() != 0;
    QString s(withTime ? 16 : 10, Qt::Uninitialized);
    QChar* p = s.data();
    appendDigits(p, d.day(), 2);
    p[2] = u'.';
    appendDigits(p + 3, d.month(), 2);
    p[5] = u'.';
    appendDigits(p + 6, d.year(), 4);
    if (withTime) {
        p[10] = u' ';
        appendDigits(p + 11, t.hour(), 2);
        p[13] = u':';
        appendDigits(p + 14, t.minute(), 2);
    }
    return s;
}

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

int ReportListModel::queryRow(int viewRow) const
{
    return viewRow >= 0 && viewRow < static_cast<int>(m_visible.size()) ? m_visible[static_cast<size_t>(viewRow)] : -1;
}

int ReportListModel::viewRow(int queryRow) const
{
    return queryRow >= 0 && queryRow < static_cast<int>(m_viewRowOf.size()) ? m_viewRowOf[static_cast<size_t>(queryRow)]
                                                                            : -1;
}

QString ReportListModel::displayText(int queryRow, int column) const
{
    const ReportRow& row = m_query->row(queryRow);
    switch (column) {
    case 0:
        return row.KODU ? numberText(*row.KODU) : QString();
    case 1:
        return row.ADISOYADI;
    case 2:
        return listDateText(row.ISLEM_TARIHI);
    case 3:
        return row.DEFTER_NO;
    case 4:
        return row.KURUMADI;
    case 5:
        return row.DOKTORADISOYADI;
    case 6:
        return listDateText(row.TARIH);
    case 7:
        return row.TESLIMDURUMU;
    case 8:
        return listDateText(row.TESLIMTARIHI);
    default:
        return {};
    }
}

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
    default:
        return {};
    }
}

QVariant ReportListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kColumnCount) {
        return QString::fromUtf8(columns()[static_cast<size_t>(section)].caption);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ReportListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void ReportListModel::appendCell(int queryRow, int column, const QString& shown)
{
    FoldedColumn& f = m_folded[static_cast<size_t>(column)];
    f.start[static_cast<size_t>(queryRow)] = static_cast<quint32>(f.buffer.size());
    appendFoldedTurkish(shown, f.buffer);
    f.length[static_cast<size_t>(queryRow)] = static_cast<quint32>(shown.size());
}

void ReportListModel::rebuild()
{
    const int n = m_query->rowCount();
    for (int c = 0; c < kColumnCount; ++c) {
        FoldedColumn& f = m_folded[static_cast<size_t>(c)];
        f.buffer.clear();
        f.buffer.squeeze();
        f.start.assign(static_cast<size_t>(n), 0);
        f.length.assign(static_cast<size_t>(n), 0);
        if (n > 0) {
            f.buffer.reserve(n * 12);
        }
        for (int r = 0; r < n; ++r) {
            appendCell(r, c, displayText(r, c));
        }
    }
    refilter();
}

void ReportListModel::refreshRow(int queryRow)
{
    // A row changed by a command keeps its place; the filter is applied again at its next change.
    for (int c = 0; c < kColumnCount; ++c) {
        appendCell(queryRow, c, displayText(queryRow, c));
    }
    const int v = viewRow(queryRow);
    if (v >= 0) {
        Q_EMIT dataChanged(index(v, 0), index(v, kColumnCount - 1));
    }
}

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
    refilter();
}

void ReportListModel::clearFilters()
{
    for (ColumnFilter& filter : m_filters) {
        filter = ColumnFilter();
    }
    refilter();
}

void ReportListModel::refilter()
{
    beginResetModel();
    const int n = m_query->rowCount();
    std::vector<int> active;
    for (int c = 0; c < kColumnCount; ++c) {
        if (m_filters[static_cast<size_t>(c)].isActive()) {
            active.push_back(c);
        }
    }
    m_visible.clear();
    m_visible.reserve(static_cast<size_t>(n));
    m_viewRowOf.assign(static_cast<size_t>(n), -1);
    for (int r = 0; r < n; ++r) {
        bool keep = true;
        for (const int c : active) {
            const FoldedColumn& f = m_folded[static_cast<size_t>(c)];
            const QStringView value(f.buffer.constData() + f.start[static_cast<size_t>(r)],
                                    f.length[static_cast<size_t>(r)]);
            if (!m_filters[static_cast<size_t>(c)].matchesFolded(value)) {
                keep = false;
                break;
            }
        }
        if (keep) {
            m_viewRowOf[static_cast<size_t>(r)] = static_cast<int>(m_visible.size());
            m_visible.push_back(r);
        }
    }
    endResetModel();
    Q_EMIT filterApplied();
}

QStringList ReportListModel::distinctValues(int column) const
{
    QSet<QString> seen;
    QStringList values;
    std::vector<std::pair<QDateTime, QString>> dates;
    const bool dateColumn = column == 2 || column == 6 || column == 8;
    const int n = m_query->rowCount();
    for (int r = 0; r < n; ++r) {
        QString shown = displayText(r, column);
        if (shown.isEmpty() || seen.contains(shown)) {
            continue;
        }
        seen.insert(shown);
        if (dateColumn) {
            const ReportRow& row = m_query->row(r);
            dates.emplace_back(column == 2   ? row.ISLEM_TARIHI
                               : column == 6 ? row.TARIH
                                             : row.TESLIMTARIHI,
                               std::move(shown));
        } else {
            values << std::move(shown);
        }
    }
    if (dateColumn) {
        // Dates in time order, not in the order of their text.
        std::sort(dates.begin(), dates.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [when, shown] : dates) {
            values << std::move(shown);
        }
        return values;
    }
    QCollator collator(QLocale(QLocale::Turkish, QLocale::Turkey));
    collator.setNumericMode(true);
    std::sort(values.begin(), values.end(), collator);
    return values;
}

} // namespace ruduzav
