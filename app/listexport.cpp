#include "app/listexport.h"

#include "app/reportlistmodel.h"
#include "app/xlsxapi.h"
#include "common/cnumeric.h"
#include "common/error.h"
#include "db/reportquery.h"

#include <QBrush>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>
#include <QSaveFile>
#include <QStringEncoder>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <map>

namespace ruduzav {

using report::ListTable;

namespace {

QColor rowFill(const QAbstractItemModel& model, const QModelIndex& index)
{
    const QVariant value = model.data(index, Qt::BackgroundRole);
    if (value.typeId() == QMetaType::QColor) {
        return value.value<QColor>();
    }
    if (value.typeId() == QMetaType::QBrush) {
        const QBrush brush = value.value<QBrush>();
        return brush.style() == Qt::NoBrush ? QColor() : brush.color();
    }
    return {};
}

/// The selected rows of the view in its order.
std::vector<int> selectedRows(const QTableView& view, int rowCount)
{
    std::vector<int> rows;
    const QItemSelectionModel* selection = view.selectionModel();
    if (!selection) {
        return rows;
    }
    std::vector<char> marked(static_cast<size_t>(rowCount), 0);
    for (const QItemSelectionRange& range : selection->selection()) {
        if (range.parent().isValid()) {
            continue;
        }
        for (int r = std::max(0, range.top()); r <= std::min(rowCount - 1, range.bottom()); ++r) {
            marked[static_cast<size_t>(r)] = 1;
        }
    }
    for (int r = 0; r < rowCount; ++r) {
        if (marked[static_cast<size_t>(r)]) {
            rows.push_back(r);
        }
    }
    return rows;
}

int digits(const QString& text, int at, int count)
{
    int value = 0;
    for (int i = at; i < at + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') {
            return -1;
        }
        value = value * 10 + (c - u'0');
    }
    return value;
}

/// A date as the list shows it: dd.MM.yyyy, optionally followed by HH:mm or HH:mm:ss.
bool parseListDate(const QString& text, lxw_datetime& out, bool& withTime)
{
    const int n = int(text.size());
    if ((n != 10 && n != 16 && n != 19) || text[2] != u'.' || text[5] != u'.') {
        return false;
    }
    const int day = digits(text, 0, 2);
    const int month = digits(text, 3, 2);
    const int year = digits(text, 6, 4);
    int hour = 0;
    int minute = 0;
    int second = 0;
    withTime = n > 10;
    if (withTime) {
        if (text[10] != u' ' || text[13] != u':' || (n == 19 && text[16] != u':')) {
            return false;
        }
        hour = digits(text, 11, 2);
        minute = digits(text, 14, 2);
        second = n == 19 ? digits(text, 17, 2) : 0;
    }
    if (!QDate::isValid(year, month, day) || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
        second > 59) {
        return false;
    }
    out.year = year;
    out.month = month;
    out.day = day;
    out.hour = hour;
    out.min = minute;
    out.sec = second;
    return true;
}

bool parseListNumber(const QString& text, double& out)
{
    bool ok = false;
    out = text.toDouble(&ok);
    if (!ok) {
        out = QLocale(QLocale::Turkish, QLocale::Turkey).toDouble(text, &ok);
    }
    return ok && std::isfinite(out);
}

bool needsQuotes(const QString& value)
{
    if (value.isEmpty()) {
        return false;
    }
    if (value.front().isSpace() || value.back().isSpace()) {
        return true;
    }
    for (const QChar c : value) {
        if (c == u';' || c == u'"' || c == u'\n' || c == u'\r') {
            return true;
        }
    }
    return false;
}

void appendCsvValue(QString& out, const QString& cell)
{
    const QString value = defusedCell(cell);
    if (!needsQuotes(value)) {
        out += value;
        return;
    }
    out += u'"';
    for (const QChar c : value) {
        if (c == u'"') {
            out += u'"';
        }
        out += c;
    }
    out += u'"';
}

/// A path as libxlsxwriter opens it: UTF-8 on Windows (it widens it itself), the file system's encoding elsewhere.
QByteArray libraryPath(const QString& path)
{
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(path).toUtf8();
#else
    return QFile::encodeName(path);
#endif
}

QString fileError(const QString& fileName, const QString& reason)
{
    return QStringLiteral("%1 dosyası yazılamadı: %2!").arg(QDir::toNativeSeparators(fileName), reason);
}

lxw_color_t xlsxColor(const QColor& color)
{
    return (lxw_color_t(color.red()) << 16) | (lxw_color_t(color.green()) << 8) | lxw_color_t(color.blue());
}

/// The workbook's cell formats, made once per fill and value kind.
class XlsxFormats
{
public:
    enum Variant { Text, Integer, Number, Date, DateTime };

    XlsxFormats(const XlsxApi& xlsx, lxw_workbook* book) : m_xlsx(xlsx), m_book(book) {}

    lxw_format* cell(const QColor& fill, Variant variant)
    {
        const quint64 key = (fill.isValid() ? (quint64(xlsxColor(fill)) + 1) << 8 : 0) | quint64(variant);
        const auto found = m_formats.find(key);
        if (found != m_formats.end()) {
            return found->second;
        }
        lxw_format* format = m_xlsx.workbookAddFormat(m_book);
        if (fill.isValid()) {
            m_xlsx.formatSetPattern(format, LXW_PATTERN_SOLID);
            m_xlsx.formatSetBgColor(format, xlsxColor(fill));
        }
        switch (variant) {
        case Text:
            break;
        case Integer:
            m_xlsx.formatSetNumFormat(format, "0");
            break;
        case Number:
            m_xlsx.formatSetNumFormat(format, "General");
            break;
        case Date:
            m_xlsx.formatSetNumFormat(format, "dd.mm.yyyy");
            break;
        case DateTime:
            m_xlsx.formatSetNumFormat(format, "dd.mm.yyyy hh:mm");
            break;
        }
        m_formats.emplace(key, format);
        return format;
    }

private:
    const XlsxApi& m_xlsx;
    lxw_workbook* m_book;
    std::map<quint64, lxw_format*> m_formats;
};

/// UTF-8 text for the library, made in one reused buffer instead of a new array per cell.
class Utf8Buffer
{
public:
    const char* operator()(QStringView text)
    {
        m_bytes.resize(text.size() * 3 + 1);
        char* end = m_encoder.appendToBuffer(m_bytes.data(), text);
        *end = '\0';
        return m_bytes.constData();
    }

private:
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
    QByteArray m_bytes;
};

struct WorkbookCloser
{
    const XlsxApi& xlsx;
    lxw_workbook* book = nullptr;
    ~WorkbookCloser()
    {
        if (book) {
            xlsx.workbookClose(book);
        }
    }
};

} // namespace

bool startsLikeAFormula(QStringView value)
{
    if (value.isEmpty()) {
        return false;
    }
    const char16_t c = value.front().unicode();
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

QString defusedCell(const QString& value)
{
    return startsLikeAFormula(value) ? u'\'' + value : value;
}

ListTable::Kind reportColumnKind(const QString& caption)
{
    for (const ReportListModel::Column& column : ReportListModel::columns()) {
        if (caption != QString::fromUtf8(column.caption)) {
            continue;
        }
        const QByteArray field(column.field);
        if (field == "KODU") {
            return ListTable::Kind::Number;
        }
        if (field == "ISLEM_TARIHI" || field == "TARIH" || field == "TESLIMTARIHI") {
            return ListTable::Kind::Date;
        }
        return ListTable::Kind::Text;
    }
    return ListTable::Kind::Text;
}

ListTable readListTable(const QTableView& view, ListRows choice)
{
    return ListSnapshot(view, choice).read();
}

ListSnapshot::ListSnapshot(const QTableView& view, ListRows choice)
{
    const QAbstractItemModel* model = view.model();
    if (!model) {
        return;
    }
    const QHeaderView* header = view.horizontalHeader();
    for (int v = 0; v < header->count(); ++v) {
        const int c = header->logicalIndex(v);
        if (c < 0 || header->isSectionHidden(c)) {
            continue;
        }
        m_columns.push_back(c);
        ListTable::Column column;
        column.caption = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        column.kind = reportColumnKind(column.caption);
        const int width = view.columnWidth(c);
        column.widthPx = width > 0 ? width : header->defaultSectionSize();
        m_table.columns.push_back(column);
    }

    const int rowCount = model->rowCount();
    std::vector<int> rows = selectedRows(view, rowCount);
    if (choice == ListRows::ShownOrSelection && rows.size() < 2) {
        rows.resize(static_cast<size_t>(rowCount));
        for (int r = 0; r < rowCount; ++r) {
            rows[static_cast<size_t>(r)] = r;
        }
    } else if (choice == ListRows::Selection && rows.empty() && view.currentIndex().isValid()) {
        rows.push_back(view.currentIndex().row());
    }

    if (const auto* reports = qobject_cast<const ReportListModel*>(model)) {
        m_rows.reserve(rows.size());
        for (const int r : rows) {
            const int q = reports->queryRow(r);
            if (q >= 0) {
                m_rows.push_back(&reports->query()->row(q));
            }
        }
        return;
    }
    m_table.rows.reserve(rows.size());
    for (const int r : rows) {
        ListTable::Row row;
        row.cells.reserve(qsizetype(m_columns.size()));
        for (const int c : m_columns) {
            row.cells.append(model->data(model->index(r, c), Qt::DisplayRole).toString());
        }
        if (!m_columns.empty()) {
            row.fill = rowFill(*model, model->index(r, m_columns.front()));
        }
        m_table.rows.push_back(std::move(row));
    }
}

qsizetype ListSnapshot::rowCount() const
{
    return m_rows.empty() ? qsizetype(m_table.rows.size()) : qsizetype(m_rows.size());
}

ListTable ListSnapshot::read(WorkProgress* progress) const
{
    ListTable table = m_table;
    if (m_rows.empty()) {
        return table;
    }
    table.rows.reserve(m_rows.size());
    qint64 done = 0;
    for (const ReportRow* source : m_rows) {
        if (progress && (++done & 1023) == 0) {
            progress->set(done);
            if (progress->cancelled()) {
                throw WorkCancelled();
            }
        }
        ListTable::Row row;
        row.cells.reserve(qsizetype(m_columns.size()));
        for (const int c : m_columns) {
            row.cells.append(ReportListModel::cellText(*source, c));
        }
        if (!m_columns.empty()) {
            row.fill = cxGrid1DBTableView1StylesGetContentStyle(*source).background;
        }
        table.rows.push_back(std::move(row));
    }
    return table;
}

QByteArray listCsv(const ListTable& table, WorkProgress* progress)
{
    QString text;
    text.reserve(qsizetype(table.rows.size() + 1) * qsizetype(table.columns.size()) * 14);
    text += QChar(0xFEFF);
    for (size_t c = 0; c < table.columns.size(); ++c) {
        if (c > 0) {
            text += u';';
        }
        appendCsvValue(text, table.columns[c].caption);
    }
    text += QLatin1String("\r\n");
    qint64 done = 0;
    for (const ListTable::Row& row : table.rows) {
        if (progress && (++done & 1023) == 0) {
            progress->set(done);
            if (progress->cancelled()) {
                throw WorkCancelled();
            }
        }
        for (qsizetype c = 0; c < qsizetype(table.columns.size()); ++c) {
            if (c > 0) {
                text += u';';
            }
            if (c < row.cells.size()) {
                appendCsvValue(text, row.cells[c]);
            }
        }
        text += QLatin1String("\r\n");
    }
    return text.toUtf8();
}

void saveWholeFile(const QString& fileName, const QByteArray& data)
{
    if (fileName.isEmpty()) {
        throw Error(QStringLiteral("Dosya adı boş!"));
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        throw Error(fileError(fileName, file.errorString()));
    }
    if (file.write(data) != data.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw Error(fileError(fileName, reason));
    }
    if (!file.commit()) {
        throw Error(fileError(fileName, file.errorString()));
    }
}

void writeListCsv(const ListTable& table, const QString& fileName, WorkProgress* progress)
{
    saveWholeFile(fileName, listCsv(table, progress));
}

void writeListXlsx(const ListTable& table, const QString& fileName, WorkProgress* progress)
{
    if (fileName.isEmpty()) {
        throw Error(QStringLiteral("Dosya adı boş!"));
    }
    const XlsxApi& xlsx = XlsxApi::get();
    // libxlsxwriter writes to a path of its own: it builds the workbook in a private folder and the result
    // replaces the target in one step.
    QTemporaryDir work;
    if (!work.isValid()) {
        throw Error(fileError(fileName, work.errorString()));
    }
    const QString workFile = work.filePath(QStringLiteral("liste.xlsx"));
    const QByteArray workPath = libraryPath(workFile);
    QByteArray tmpDir = libraryPath(work.path());

    const lxw_col_t columns = lxw_col_t(table.columns.size());
    const lxw_row_t rows = lxw_row_t(table.rows.size());
    if (table.rows.size() >= LXW_ROW_MAX || table.columns.size() > LXW_COL_MAX) {
        throw Error(QStringLiteral("Liste bir çalışma sayfasına sığmıyor!"));
    }

    lxw_error failure = LXW_NO_ERROR;
    auto keep = [&failure](lxw_error error) {
        if (failure == LXW_NO_ERROR && error != LXW_NO_ERROR) {
            failure = error;
        }
    };
    {
        // The library writes numbers (dates, widths, margins) with printf: a decimal comma would spoil the file.
        const CNumericScope pointDecimals;
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.tmpdir = tmpDir.data();
        WorkbookCloser closer{xlsx, xlsx.workbookNewOpt(workPath.constData(), &options)};
        if (!closer.book) {
            throw Error(fileError(fileName, QStringLiteral("çalışma kitabı oluşturulamadı")));
        }
        lxw_worksheet* sheet = xlsx.workbookAddWorksheet(closer.book, "Rapor Listesi");
        if (!sheet) {
            throw Error(fileError(fileName, QStringLiteral("çalışma sayfası oluşturulamadı")));
        }
        XlsxFormats formats(xlsx, closer.book);
        Utf8Buffer utf8;
        lxw_format* captionFormat = xlsx.workbookAddFormat(closer.book);
        xlsx.formatSetBold(captionFormat);
        xlsx.formatSetPattern(captionFormat, LXW_PATTERN_SOLID);
        xlsx.formatSetBgColor(captionFormat, 0xE6E6E6);
        xlsx.formatSetBottom(captionFormat, LXW_BORDER_THIN);

        // Widths in characters, from the longest shown value; the caption keeps room for its filter button.
        for (lxw_col_t c = 0; c < columns; ++c) {
            qsizetype longest = table.columns[c].caption.size() + 3;
            for (const ListTable::Row& row : table.rows) {
                if (qsizetype(c) < row.cells.size()) {
                    longest = std::max(longest, row.cells[qsizetype(c)].size() + 1);
                }
            }
            keep(xlsx.worksheetSetColumn(sheet, c, c, double(std::min<qsizetype>(longest, 60)), nullptr));
        }

        for (lxw_col_t c = 0; c < columns; ++c) {
            keep(xlsx.worksheetWriteString(sheet, 0, c, table.columns[c].caption.toUtf8().constData(), captionFormat));
        }
        for (lxw_row_t r = 0; r < rows; ++r) {
            if (progress && (r & 511) == 0) {
                progress->set(r);
                if (progress->cancelled()) {
                    throw WorkCancelled();
                }
            }
            const ListTable::Row& row = table.rows[r];
            for (lxw_col_t c = 0; c < columns && qsizetype(c) < row.cells.size(); ++c) {
                const QString& text = row.cells[qsizetype(c)];
                if (text.isEmpty()) {
                    if (row.fill.isValid()) {
                        keep(xlsx.worksheetWriteBlank(sheet, r + 1, c, formats.cell(row.fill, XlsxFormats::Text)));
                    }
                    continue;
                }
                switch (table.columns[c].kind) {
                case ListTable::Kind::Number: {
                    double value = 0;
                    if (parseListNumber(text, value)) {
                        const bool integral = std::floor(value) == value && std::fabs(value) < 1e15;
                        keep(xlsx.worksheetWriteNumber(
                            sheet, r + 1, c, value,
                            formats.cell(row.fill, integral ? XlsxFormats::Integer : XlsxFormats::Number)));
                        continue;
                    }
                    break;
                }
                case ListTable::Kind::Date: {
                    lxw_datetime value{};
                    bool withTime = false;
                    if (parseListDate(text, value, withTime)) {
                        keep(xlsx.worksheetWriteDatetime(
                            sheet, r + 1, c, &value,
                            formats.cell(row.fill, withTime ? XlsxFormats::DateTime : XlsxFormats::Date)));
                        continue;
                    }
                    break;
                }
                case ListTable::Kind::Text:
                    break;
                }
                // A cell holds at most 32,767 characters; a longer value is cut rather than failing the file.
                keep(xlsx.worksheetWriteString(sheet, r + 1, c, utf8(QStringView(text).left(32767)),
                                               formats.cell(row.fill, XlsxFormats::Text)));
            }
        }
        if (columns > 0) {
            xlsx.worksheetFreezePanes(sheet, 1, 0);
            keep(xlsx.worksheetAutofilter(sheet, 0, 0, rows, columns - 1));
        }
        lxw_workbook* book = closer.book;
        closer.book = nullptr;
        keep(xlsx.workbookClose(book));
    }
    if (failure != LXW_NO_ERROR) {
        throw Error(fileError(fileName, QString::fromUtf8(xlsx.strerror(failure))));
    }
    QFile built(workFile);
    if (!built.open(QIODevice::ReadOnly)) {
        throw Error(fileError(fileName, built.errorString()));
    }
    saveWholeFile(fileName, built.readAll());
}

} // namespace ruduzav
