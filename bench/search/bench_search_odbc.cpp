// The search of 20k report rows with their texts through the driver path (Qt's QODBC, unixODBC and the SQLite
// ODBC driver with our Oracle functions as its extension), beside its floor: the same statement through the
// bare ODBC C API on the same driver, every column of every row read once.

#include "bench/search/benchdata.h"
#include "db/connection.h"
#include "db/reportquery.h"
#include "db/route.h"
#include "db/udm.h"

#include <benchmark/benchmark.h>

#include <sql.h>
#include <sqlext.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>
#include <vector>

using namespace ruduzav;

namespace {

constexpr int kSearchRows = 20000;
// Must match the section name written into odbcinst.ini and the driver name given to the
// connection defaults and the connection string.
const QString kOdbcDriver = QStringLiteral("RUduzav SQLite3");

// A driver list of our own in a temporary folder; nothing system-wide is read or changed.
void registerDriver()
{
    // Static, so the folder and its file remain until program exit. The driver manager reads the
    // file whenever a connection is made.
    static QTemporaryDir folder;
    QFile list(folder.filePath(QStringLiteral("odbcinst.ini")));
    if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw std::runtime_error("cannot write odbcinst.ini");
    }
    list.write("[" + kOdbcDriver.toUtf8() + "]\nDriver=" + QByteArray(RUDUZAV_SQLITE_ODBC_DRIVER) + "\n");
    list.close();
    // unixODBC looks for the file named by ODBCINSTINI in the ODBCSYSINI folder. Both variables
    // must be set before the first ODBC environment is made, so main calls this before anything
    // else.
    qputenv("ODBCSYSINI", QFile::encodeName(folder.path()));
    qputenv("ODBCINSTINI", "odbcinst.ini");
    // Routes embedded database files through QODBC with this driver, loading the extension from
    // the given path.
    Connection::setEmbeddedDriverDefault(QStringLiteral("QODBC"), kOdbcDriver);
    Connection::setOracleExtensionPath(QStringLiteral(RUDUZAV_ORACLE_EXTENSION));
}

void BM_SearchThroughQodbc(benchmark::State& state)
{
    Tdm dm;
    dm.OpenConnection({}, {}, {}, bench::searchDatabase(kSearchRows));
    // If the defaults did not put the connection on the driver route, the run is skipped before
    // anything is timed.
    if (dm.baglan.route() != Route::EmbeddedOdbc) {
        state.SkipWithError("not on the driver route");
        return;
    }
    ReportQuery query;
    const SearchCriteria criteria = bench::searchCriteria();
    for (auto _ : state) {
        runSearch(dm.baglan, query, criteria);
        benchmark::DoNotOptimize(query.rowCount());
    }
    if (query.rowCount() != kSearchRows) {
        state.SkipWithError("wrong row count");
    }
    state.counters["rows"] = query.rowCount();
}

// SQL_NO_DATA counts as success, as at the end of a fetch. On failure, only the first diagnostic
// record is read, its message cut to 511 characters, and thrown with the step name.
void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const char* what)
{
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA) {
        return;
    }
    SQLCHAR state[8] = {};
    SQLCHAR text[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length);
    throw std::runtime_error(std::string(what) + ": " + reinterpret_cast<const char*>(text));
}

// The floor: the statement as the Qt driver sends it (named parameters turned into "?"), bound and fetched
// through the ODBC C API; text columns read as the driver's own UTF-8 (a short piece first, then the rest at
// once), numbers as doubles, dates as timestamps.
class BareOdbcSearch
{
public:
    explicit BareOdbcSearch(const QString& file)
    {
        check(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env), SQL_HANDLE_ENV, m_env, "env");
        // The ODBC version must be set on the environment before a connection handle is allocated
        // from it.
        SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        check(SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc), SQL_HANDLE_ENV, m_env, "dbc");
        const QByteArray connect =
            route::embeddedConnectionString(kOdbcDriver, QStringLiteral(RUDUZAV_ORACLE_EXTENSION)).toUtf8();
        check(SQLDriverConnect(m_dbc, nullptr, (SQLCHAR*)connect.constData(), SQL_NTS, nullptr, 0, nullptr,
                               SQL_DRIVER_NOPROMPT),
              SQL_HANDLE_DBC, m_dbc, "connect");
        check(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &m_stmt), SQL_HANDLE_DBC, m_dbc, "stmt");
        // The benchmark file is attached as schema ov. Closing the cursor afterwards lets the same
        // statement handle be prepared.
        const QByteArray attach = "ATTACH DATABASE '" + file.toUtf8() + "' AS ov";
        check(SQLExecDirect(m_stmt, (SQLCHAR*)attach.constData(), SQL_NTS), SQL_HANDLE_STMT, m_stmt, "attach");
        SQLFreeStmt(m_stmt, SQL_CLOSE);

        Statement statement(searchStatementLines());
        const Bindings bindings = writeSearchSlots(statement, bench::searchCriteria());
        // Named parameters become "?" as the Qt driver turns them; a colon inside quotes ("hh24:mi") stays.
        const QString source = statement.text();
        QString text;
        QStringList order;
        bool quoted = false;
        // Example: "a = :bas and t = 'hh24:mi'" becomes "a = ? and t = 'hh24:mi'" with order
        // [bas]. Each apostrophe toggles quoted, so a doubled '' leaves it unchanged. A colon not
        // followed by a letter stays as it is. A name runs over letters, digits and underscores,
        // and i is set to end - 1 because the loop adds one.
        for (qsizetype i = 0; i < source.size(); ++i) {
            const QChar c = source.at(i);
            if (c == u'\'') {
                quoted = !quoted;
            }
            if (!quoted && c == u':' && i + 1 < source.size() && source.at(i + 1).isLetter()) {
                qsizetype end = i + 1;
                while (end < source.size() && (source.at(end).isLetterOrNumber() || source.at(end) == u'_')) {
                    ++end;
                }
                // Every occurrence is recorded, so a name used twice is bound twice, in the order
                // its "?" appear.
                order << source.mid(i + 1, end - i - 1);
                text += u'?';
                i = end - 1;
                continue;
            }
            text += c;
        }
        const QByteArray sql = text.toUtf8();
        check(SQLPrepare(m_stmt, (SQLCHAR*)sql.constData(), SQL_NTS), SQL_HANDLE_STMT, m_stmt, "prepare");
        for (const QString& name : order) {
            for (const auto& [key, value] : bindings) {
                if (key == name) {
                    // Values are kept in the member vector because ODBC reads bound buffers at
                    // SQLExecute, not at binding. m_values must not grow after this loop, or the
                    // bound pointers would no longer point at its data.
                    m_values.push_back(value.toString().toUtf8());
                }
            }
        }
        // SQL_NTS works because QByteArray data is NUL-terminated.
        m_lengths.assign(m_values.size(), SQL_NTS);
        for (size_t i = 0; i < m_values.size(); ++i) {
            // Every parameter is sent as UTF-8 text, with the value's byte length as its column
            // size.
            check(SQLBindParameter(m_stmt, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                   SQLULEN(m_values[i].size()), 0, m_values[i].data(), 0, &m_lengths[i]),
                  SQL_HANDLE_STMT, m_stmt, "bind");
        }
    }

    ~BareOdbcSearch()
    {
        // Handles are freed child before parent: the statement, then the connection (disconnected
        // first), then the environment.
        SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
        SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }

    // Each call re-executes the prepared statement with the same bound values. Column types are
    // described on the first call only and reused, which holds as long as the statement does not
    // change.
    bench::FloorResult run()
    {
        bench::FloorResult result;
        check(SQLExecute(m_stmt), SQL_HANDLE_STMT, m_stmt, "execute");
        SQLSMALLINT columns = 0;
        SQLNumResultCols(m_stmt, &columns);
        if (m_types.empty()) {
            for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(columns); ++c) {
                SQLCHAR name[128];
                SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
                SQLULEN size = 0;
                SQLDescribeCol(m_stmt, c, name, sizeof name, &nameLength, &type, &size, &digits, &nullable);
                m_types.push_back(type);
            }
        }
        // One buffer serves all text columns of all rows, and it only grows.
        std::vector<char> buffer(1024);
        while (true) {
            const SQLRETURN rc = SQLFetch(m_stmt);
            if (rc == SQL_NO_DATA) {
                break;
            }
            check(rc, SQL_HANDLE_STMT, m_stmt, "fetch");
            ++result.rows;
            for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(columns); ++c) {
                SQLLEN indicator = 0;
                switch (m_types[c - 1]) {
                case SQL_INTEGER:
                case SQL_SMALLINT:
                case SQL_BIGINT:
                case SQL_DOUBLE:
                case SQL_FLOAT:
                case SQL_REAL:
                case SQL_NUMERIC:
                case SQL_DECIMAL: {
                    double value = 0;
                    SQLGetData(m_stmt, c, SQL_C_DOUBLE, &value, sizeof value, &indicator);
                    // Numbers and timestamps count 8 bytes each toward the raw size. NULL numbers
                    // add nothing to the checksum, and a NULL timestamp leaves the zeroed struct,
                    // adding day 0.
                    result.bytes += 8;
                    result.checksum += indicator == SQL_NULL_DATA ? 0 : qint64(value);
                    break;
                }
                case SQL_TYPE_TIMESTAMP:
                case SQL_TIMESTAMP: {
                    SQL_TIMESTAMP_STRUCT value{};
                    SQLGetData(m_stmt, c, SQL_C_TYPE_TIMESTAMP, &value, sizeof value, &indicator);
                    result.bytes += 8;
                    result.checksum += value.day;
                    break;
                }
                default: {
                    // A short first piece (the driver fills the whole buffer it gets), then the rest at once.
                    SQLLEN room = 256;
                    SQLLEN offset = 0;
                    // Trace for 600 bytes of text. The first call gets room 256, copies 255 bytes
                    // and a NUL, and returns SQL_SUCCESS_WITH_INFO with indicator 600. offset
                    // becomes 255 and room becomes 600 - 255 + 1 = 346, so the buffer grows to
                    // 601. The second call copies the remaining 345 bytes and returns SQL_SUCCESS
                    // with indicator 345, and offset ends at 600.
                    while (true) {
                        if (buffer.size() < size_t(offset + room)) {
                            buffer.resize(size_t(offset + room));
                        }
                        const SQLRETURN got =
                            SQLGetData(m_stmt, c, SQL_C_CHAR, buffer.data() + offset, room, &indicator);
                        // NULL, failure or no data ends the column at whatever offset was reached,
                        // so NULL text adds 0 bytes.
                        if (got == SQL_NO_DATA || indicator == SQL_NULL_DATA || !SQL_SUCCEEDED(got)) {
                            break;
                        }
                        if (got == SQL_SUCCESS) {
                            offset += indicator;
                            break;
                        }
                        offset += room - 1;
                        room = indicator - (room - 1) + 1;
                    }
                    result.bytes += offset;
                    // Adds the first byte of each nonempty text to the checksum.
                    result.checksum += offset > 0 ? buffer[0] : 0;
                    break;
                }
                }
            }
        }
        // Closing the cursor lets the next run execute the statement again.
        SQLFreeStmt(m_stmt, SQL_CLOSE);
        return result;
    }

private:
    SQLHENV m_env = SQL_NULL_HANDLE;
    SQLHDBC m_dbc = SQL_NULL_HANDLE;
    SQLHSTMT m_stmt = SQL_NULL_HANDLE;
    std::vector<QByteArray> m_values;
    std::vector<SQLLEN> m_lengths;
    // Filled once, by the first run.
    std::vector<SQLSMALLINT> m_types;
};

void BM_BareOdbcFloor(benchmark::State& state)
{
    BareOdbcSearch bare(bench::searchDatabase(kSearchRows));
    bench::FloorResult result;
    for (auto _ : state) {
        result = bare.run();
        benchmark::DoNotOptimize(result.checksum);
    }
    // A wrong row count flags the run rather than reporting a timing for the wrong data.
    if (result.rows != kSearchRows) {
        state.SkipWithError("wrong row count");
    }
    state.counters["rows"] = static_cast<double>(result.rows);
    state.counters["raw_MB"] = static_cast<double>(result.bytes) / 1e6;
}

} // namespace

BENCHMARK(BM_BareOdbcFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_SearchThroughQodbc)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

int main(int argc, char** argv)
{
    // Runs before anything else, so the ODBC environment variables are in place before the driver
    // manager first loads.
    registerDriver();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
