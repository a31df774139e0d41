/*
 * Reads one text column of a QODBC query's current row by calling the driver manager's SQLGetData
 * directly on the statement handle that Qt's result exposes. forQuery checks the route, the
 * driver, the result and the handle's type, and looks up SQLGetData; if any of these fails it
 * gives no reader. read then pulls the column in pieces through the reader's 64 KiB buffer and
 * returns it as UTF-8. Whether narrow or wide text is asked for is fixed at construction by the
 * route.
 */
#include "db/odbctext.h"

#include "common/error.h"

#include <sql.h>
#include <sqlext.h>

#include <QLibrary>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <QVariant>

namespace ruduzav {
namespace {

using GetDataFunction = SQLRETURN(SQL_API*)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*);

// The driver manager the QODBC plugin has loaded already; resolved once.
GetDataFunction getDataFunction()
{
    // A function-local static is initialised once, even across threads; a failed lookup stays
    // null, so every later call also returns null.
    static const GetDataFunction function = [] {
#ifdef Q_OS_WIN
        QLibrary library(QStringLiteral("odbc32"));
#else
        QLibrary library(QStringLiteral("odbc"), 2);
#endif
        // resolve loads the library only if needed, and QLibrary does not unload it when
        // destroyed, so the pointer outlives the local object.
        return reinterpret_cast<GetDataFunction>(library.resolve("SQLGetData"));
    }();
    return function;
}

} // namespace

std::unique_ptr<OdbcTextReader> OdbcTextReader::forQuery(const QSqlQuery& query, Route route)
{
    if (!route::isOdbc(route) || !query.driver() || !query.result()) {
        return nullptr;
    }
    const QVariant handle = query.result()->handle();
    // The statement handle arrives either as a plain void* or as the registered SQLHANDLE type;
    // any other type is not an ODBC statement.
    if (!handle.isValid() || (handle.typeId() != QMetaType::VoidStar && qstrcmp(handle.typeName(), "SQLHANDLE") != 0)) {
        return nullptr;
    }
    const GetDataFunction getData = getDataFunction();
    if (!getData) {
        return nullptr;
    }
    // The SQLite ODBC driver hands out the stored UTF-8 as it is; Oracle's gives the client's code page as
    // narrow text, so it is asked for wide text.
    return std::unique_ptr<OdbcTextReader>(new OdbcTextReader(*static_cast<void* const*>(handle.constData()),
                                                              reinterpret_cast<GetData>(getData),
                                                              route == Route::EmbeddedOdbc));
}

QByteArray OdbcTextReader::read(int column)
{
    const auto getData = reinterpret_cast<GetDataFunction>(m_getData);
    const SQLSMALLINT type = m_utf8 ? SQL_C_CHAR : SQL_C_WCHAR;
    // ODBC ends each piece with a terminator of this many bytes, and the terminator takes up room
    // in the buffer.
    const SQLLEN terminator = m_utf8 ? 1 : SQLLEN(sizeof(SQLWCHAR));
    const SQLLEN size = SQLLEN(m_buffer.size());
    // Starts empty but not null, so an empty text comes back non-null and stays distinct from the
    // null returned for SQL NULL.
    QByteArray bytes("");
    bool any = false;
    while (true) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = getData(static_cast<SQLHSTMT>(m_statement), SQLUSMALLINT(column + 1), type,
                                     m_buffer.data(), size, &indicator);
        // SQL_NO_DATA on the very first call leaves any false, so a column that was already read
        // comes back null.
        if (rc == SQL_NO_DATA) {
            break;
        }
        if (!SQL_SUCCEEDED(rc)) {
            throw LayerError(QStringLiteral("ODBC: %1. sütunun metni okunamadı").arg(column + 1));
        }
        if (indicator == SQL_NULL_DATA) {
            return {};
        }
        any = true;
        const bool whole = rc == SQL_SUCCESS;
        // A truncated piece fills the buffer minus its terminator, rounded down to whole
        // characters: 65535 bytes when narrow, (65536 - 2) / 2 * 2 = 65534 when wide. A final
        // piece holds exactly indicator bytes.
        const SQLLEN piece = !whole || indicator == SQL_NO_TOTAL || indicator > size - terminator
                                 ? (size - terminator) / terminator * terminator
                                 : indicator;
        // On the first piece the indicator gives the full remaining length, so the whole text is
        // reserved once instead of growing piece by piece.
        if (bytes.isEmpty() && indicator > piece && indicator != SQL_NO_TOTAL) {
            bytes.reserve(qsizetype(indicator) + 1);
        }
        bytes.append(m_buffer.data(), qsizetype(piece));
        if (whole) {
            break;
        }
    }
    if (!any) {
        return {};
    }
    if (m_utf8) {
        return bytes;
    }
    // The wide bytes are UTF-16 code units, two bytes each, converted to UTF-8 here.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2).toUtf8();
}

} // namespace ruduzav
