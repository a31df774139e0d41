#include "db/odbcdrivers.h"

#ifdef _WIN32
#include <windows.h> // the ODBC headers' types
#endif

#include <sql.h>
#include <sqlext.h>

#include <QLibrary>

#include <iterator>

namespace ruduzav::odbc {

namespace {

using AllocHandle = SQLRETURN(SQL_API*)(SQLSMALLINT, SQLHANDLE, SQLHANDLE*);
using FreeHandle = SQLRETURN(SQL_API*)(SQLSMALLINT, SQLHANDLE);
using SetEnvAttr = SQLRETURN(SQL_API*)(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER);
using Drivers = SQLRETURN(SQL_API*)(SQLHENV, SQLUSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLWCHAR*, SQLSMALLINT,
                                    SQLSMALLINT*);

} // namespace

std::optional<QStringList> installedDrivers()
{
#ifdef Q_OS_WIN
    QLibrary library(QStringLiteral("odbc32"));
#else
    QLibrary library(QStringLiteral("odbc"), 2);
#endif
    const auto alloc = reinterpret_cast<AllocHandle>(library.resolve("SQLAllocHandle"));
    const auto release = reinterpret_cast<FreeHandle>(library.resolve("SQLFreeHandle"));
    const auto setAttr = reinterpret_cast<SetEnvAttr>(library.resolve("SQLSetEnvAttr"));
    const auto drivers = reinterpret_cast<Drivers>(library.resolve("SQLDriversW"));
    if (!alloc || !release || !setAttr || !drivers) {
        return std::nullopt;
    }
    SQLHANDLE environment = SQL_NULL_HANDLE;
    if (!SQL_SUCCEEDED(alloc(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment))) {
        return std::nullopt;
    }
    setAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(static_cast<quintptr>(SQL_OV_ODBC3)), 0);
    QStringList names;
    SQLWCHAR name[512];
    SQLWCHAR attributes[2048];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT attributesLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    bool listed = false;
    while (true) {
        const SQLRETURN rc = drivers(environment, direction, name, SQLSMALLINT(std::size(name)), &nameLength,
                                     attributes, SQLSMALLINT(std::size(attributes)), &attributesLength);
        if (rc == SQL_NO_DATA) {
            listed = true;
            break;
        }
        if (!SQL_SUCCEEDED(rc)) {
            break;
        }
        static_assert(sizeof(SQLWCHAR) == sizeof(char16_t));
        names << QString::fromUtf16(reinterpret_cast<const char16_t*>(name),
                                    qMin<qsizetype>(nameLength, qsizetype(std::size(name)) - 1));
        direction = SQL_FETCH_NEXT;
    }
    release(SQL_HANDLE_ENV, environment);
    if (!listed) {
        return std::nullopt;
    }
    return names;
}

} // namespace ruduzav::odbc
