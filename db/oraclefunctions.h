#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

struct sqlite3;

namespace ruduzav {

/// What the program's statements need of Oracle, on an SQLite connection: to_date that refuses text that is
/// not a date, Unicode-aware upper and lower, and a temporary view dual whose sysdate is the local time.
/// Returns an error text, empty on success.
QString registerOracleFunctions(sqlite3* handle);

/// Parses text with an Oracle date format ("dd.mm.yyyy hh24:mi" and its shorter forms) as Oracle's to_date
/// does; on failure errorText receives the Oracle-worded reason.
std::optional<QDateTime> parseOracleDate(const QString& text, const QString& format, QString* errorText);

} // namespace ruduzav
