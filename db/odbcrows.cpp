#include "db/odbcrows.h"

#include "db/fieldvalue.h"

#include "common/error.h"

#ifdef _WIN32
// The ODBC headers of Windows take their types from windows.h.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include <QLibrary>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <QVariant>
#include <algorithm>
#include <charconv>

namespace ruduzav {
namespace {

using GetDataFunction = SQLRETURN(SQL_API*)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*);

// The driver manager the QODBC plugin has loaded already; resolved once.
GetDataFunction getDataFunction()
{
    static const GetDataFunction function = [] {
#ifdef Q_OS_WIN
        QLibrary library(QStringLiteral("odbc32"));
#else
        QLibrary library(QStringLiteral("odbc"), 2);
#endif
        return reinterpret_cast<GetDataFunction>(library.resolve("SQLGetData"));
    }();
    return function;
}

} // namespace

std::unique_ptr<OdbcRowReader> OdbcRowReader::forQuery(const QSqlQuery& query, Route route)
{
    if (!route::isOdbc(route) || !query.driver() || !query.result()) {
        return nullptr;
    }
    const QVariant handle = query.result()->handle();
    if (!handle.isValid() || (handle.typeId() != QMetaType::VoidStar && qstrcmp(handle.typeName(), "SQLHANDLE") != 0)) {
        return nullptr;
    }
    const GetDataFunction getData = getDataFunction();
    if (!getData) {
        return nullptr;
    }
    return std::unique_ptr<OdbcRowReader>(new OdbcRowReader(*static_cast<void* const*>(handle.constData()),
                                                            reinterpret_cast<void*>(getData),
                                                            route == Route::EmbeddedOdbc));
}

QByteArray OdbcRowReader::read(int column, bool wide)
{
    const auto getData = reinterpret_cast<GetDataFunction>(m_getData);
    const SQLSMALLINT type = wide ? SQL_C_WCHAR : SQL_C_CHAR;
    const SQLLEN unit = wide ? SQLLEN(sizeof(SQLWCHAR)) : 1;
    // A driver may fill the whole buffer it is given (the SQLite ODBC driver pads with zeros), so short values
    // are asked for with a small one; a longer value's rest goes with one call into a buffer of its size.
    constexpr SQLLEN kFirstPiece = 256;
    const auto tooLong = [column] {
        return LayerError(QStringLiteral("ODBC: %1. sütunun değeri çok uzun (en çok %2 MB okunur)")
                              .arg(column + 1)
                              .arg(kMaxValueBytes >> 20));
    };
    // What a piece holds when the driver names no length: up to its terminator.
    const auto terminated = [&](const char* piece, SQLLEN size) {
        SQLLEN at = 0;
        while (at + unit <= size && !std::all_of(piece + at, piece + at + unit, [](char c) { return c == 0; })) {
            at += unit;
        }
        return at;
    };
    // The first piece goes to the stack: most values fit, and they are then copied once at their size.
    char first[kFirstPiece];
    QByteArray bytes;
    SQLLEN offset = 0;
    SQLLEN room = kFirstPiece;
    while (true) {
        char* target = bytes.isNull() ? first : bytes.data() + offset;
        SQLLEN indicator = 0;
        const SQLRETURN rc =
            getData(static_cast<SQLHSTMT>(m_statement), SQLUSMALLINT(column + 1), type, target, room, &indicator);
        if (rc == SQL_NO_DATA) {
            if (offset == 0) {
                return {};
            }
            break;
        }
        if (!SQL_SUCCEEDED(rc)) {
            throw LayerError(QStringLiteral("ODBC: %1. sütunun değeri okunamadı").arg(column + 1));
        }
        if (indicator == SQL_NULL_DATA) {
            return {};
        }
        if (indicator < 0 && indicator != SQL_NO_TOTAL) {
            throw LayerError(QStringLiteral("ODBC: %1. sütunun değeri okunamadı").arg(column + 1));
        }
        // Never more than the driver wrote: the room less its terminator, and no further than a terminator
        // when the length is not known.
        const SQLLEN filled = (room - unit) / unit * unit;
        if (rc == SQL_SUCCESS) {
            const SQLLEN got =
                indicator == SQL_NO_TOTAL ? terminated(target, room) : std::min(indicator / unit * unit, filled);
            if (bytes.isNull()) {
                bytes = QByteArray(first, qsizetype(got));
            }
            offset += got;
            break;
        }
        // Truncated: the piece filled the room less its terminator.
        if (bytes.isNull()) {
            bytes = QByteArray(first, qsizetype(filled));
        }
        offset += filled;
        const SQLLEN rest = indicator == SQL_NO_TOTAL ? SQLLEN(1) << 16 : std::max(indicator - filled, unit);
        if (rest > kMaxValueBytes - offset) {
            throw tooLong();
        }
        room = rest + unit;
        bytes.resize(qsizetype(offset + room));
    }
    bytes.resize(qsizetype(offset));
    if (!wide) {
        return bytes;
    }
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2).toUtf8();
}

QByteArray OdbcRowReader::text(int column)
{
    return read(column, !m_sqlite);
}

std::optional<double> OdbcRowReader::number(int column)
{
    if (m_sqlite) {
        // The driver hands a stored number out as its text. A plain decimal is converted straight from the
        // bytes: the general conversion through a QString cost as much as the engine's own work on the
        // search. Anything else (spaces, a leading "+", another spelling) goes the general way.
        const QByteArray value = read(column, false);
        if (value.isNull()) {
            return std::nullopt;
        }
        double parsed = 0;
        const char* end = value.constData() + value.size();
        const auto [at, error] = std::from_chars(value.constData(), end, parsed);
        if (error == std::errc() && at == end && value.size() > 0) {
            return parsed;
        }
        return field::toNumber(QString::fromUtf8(value));
    }
    double value = 0;
    SQLLEN indicator = 0;
    const SQLRETURN rc = reinterpret_cast<GetDataFunction>(m_getData)(
        static_cast<SQLHSTMT>(m_statement), SQLUSMALLINT(column + 1), SQL_C_DOUBLE, &value, sizeof value, &indicator);
    if (!SQL_SUCCEEDED(rc)) {
        throw LayerError(QStringLiteral("ODBC: %1. sütunun sayısı okunamadı").arg(column + 1));
    }
    return indicator == SQL_NULL_DATA ? std::nullopt : std::optional<double>(value);
}

QDateTime OdbcRowReader::dateTime(int column)
{
    if (m_sqlite) {
        const QByteArray value = read(column, false);
        return value.isNull() ? QDateTime() : field::toDateTime(QString::fromUtf8(value));
    }
    SQL_TIMESTAMP_STRUCT value{};
    SQLLEN indicator = 0;
    const SQLRETURN rc =
        reinterpret_cast<GetDataFunction>(m_getData)(static_cast<SQLHSTMT>(m_statement), SQLUSMALLINT(column + 1),
                                                     SQL_C_TYPE_TIMESTAMP, &value, sizeof value, &indicator);
    if (!SQL_SUCCEEDED(rc)) {
        throw LayerError(QStringLiteral("ODBC: %1. sütunun tarihi okunamadı").arg(column + 1));
    }
    if (indicator == SQL_NULL_DATA) {
        return {};
    }
    return QDateTime(QDate(value.year, value.month, value.day), QTime(value.hour, value.minute, value.second));
}

} // namespace ruduzav
