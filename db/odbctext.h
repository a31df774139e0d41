#pragma once

#include "db/route.h"

#include <QByteArray>
#include <memory>
#include <vector>

class QSqlQuery;

namespace ruduzav {

/// Reads long text columns (the report texts) of the current row straight from the ODBC statement that Qt's
/// QODBC driver runs, in one pass. Qt's driver asks for a text's length and then for the text, and the SQLite
/// ODBC driver converts the whole text for each; on large results that doubles the cost of the search.
/// Columns must be read in increasing order, as ODBC hands them out; a column read here and asked of the
/// query afterwards comes back empty.
class OdbcTextReader
{
public:
    /// Nothing when the query does not run on an ODBC statement or the ODBC library is not at hand.
    static std::unique_ptr<OdbcTextReader> forQuery(const QSqlQuery& query, Route route);

    /// The column (0-based) of the current row as UTF-8; a null QByteArray for a null value. Throws
    /// LayerError when the driver fails.
    QByteArray read(int column);

private:
    using GetData = short (*)(void*, unsigned short, short, void*, long, long*);
    OdbcTextReader(void* statement, GetData getData, bool utf8)
        : m_statement(statement), m_getData(getData), m_utf8(utf8)
    {
    }

    void* m_statement;
    GetData m_getData;
    bool m_utf8;
    std::vector<char> m_buffer = std::vector<char>(1 << 16);
};

} // namespace ruduzav
