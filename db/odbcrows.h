#pragma once

#include "db/reportrow.h"
#include "db/route.h"

#include <QByteArray>
#include <QDateTime>
#include <memory>
#include <optional>

class QSqlQuery;

namespace ruduzav {

/// Reads the current row of a query that Qt's QODBC driver runs straight from its ODBC statement, each
/// value once. Qt's driver asks for every text's length and then for the text, and the SQLite ODBC driver
/// converts the whole text for each call; on large results with report texts that doubles the search.
/// Columns must be read in increasing order, as ODBC hands them out, and not through the query as well.
/// What differs between the ODBC drivers is decided here: the SQLite ODBC driver hands out its stored UTF-8
/// text (every value is read as text and converted as the embedded engine's own reader does); Oracle's
/// driver gives narrow text in the client's code page, so texts are read as UTF-16, numbers as doubles and
/// dates as timestamps.
class OdbcRowReader
{
public:
    /// Nothing when the query does not run on an ODBC statement or the ODBC library is not at hand.
    static std::unique_ptr<OdbcRowReader> forQuery(const QSqlQuery& query, Route route);

    /// A column (0-based) of the current row as UTF-8 text; a null QByteArray for a null value.
    QByteArray text(int column);
    std::optional<double> number(int column);
    /// An invalid QDateTime for a null value or one that is no date.
    QDateTime dateTime(int column);
    /// True when the driver hands dates out as the engine's stored text (read them with text()).
    bool datesAsText() const { return m_sqlite; }
    /// Short texts that repeat over the rows of the result share one copy.
    ReportRow::TextPool& pool() { return m_pool; }

    /// Longest text value read (a report's RTF with its pictures stays far below); a longer one fails with
    /// LayerError rather than taking whatever length the driver reports.
    static constexpr qint64 kMaxValueBytes = 64LL * 1024 * 1024;

private:
    OdbcRowReader(void* statement, void* getData, bool sqlite)
        : m_statement(statement), m_getData(getData), m_sqlite(sqlite)
    {
    }
    QByteArray read(int column, bool wide);

    void* m_statement;
    void* m_getData;
    bool m_sqlite;
    ReportRow::TextPool m_pool;
};

} // namespace ruduzav
