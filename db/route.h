#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace ruduzav {

/// Which engine answers and through which Qt driver. Everything that differs between them is decided here.
enum class Route {
    OracleOci,    ///< Oracle through Qt's QOCI driver
    OracleOdbc,   ///< Oracle through Qt's QODBC driver and Oracle's ODBC driver
    Embedded,     ///< the embedded SQLite engine on a file, read directly
    EmbeddedOdbc, ///< the same file through QODBC and the SQLite ODBC driver (the driver path in tests)
};

/// Where the database is and how it is reached, as the settings give it.
struct DatabaseAddress
{
    QString ip;
    QString port;
    QString sid;
    QString embeddedFile; ///< DBFILE as an absolute path; not empty means the embedded engine
    QString driver;       ///< DRIVER: "QOCI", "QODBC" or empty for the automatic choice
    QString odbcDriver;   ///< ODBCDRIVER: the ODBC driver's name; empty means the route's default
    QString protocol;     ///< PROTOCOL: "TCP" or "TCPS" (TLS) to the Oracle listener; empty means TCP
};

namespace route {

/// An embedded file goes through QODBC only when DRIVER says so. For Oracle, DRIVER picks the driver;
/// without it QOCI is taken when its plugin loads (ociAvailable), QODBC otherwise.
Route choose(const DatabaseAddress& address, bool ociAvailable);

/// The message for a PROTOCOL setting the program does not know (naming ov.ini, the value and the accepted
/// values); empty for TCP, TCPS (any case, blanks around ignored) and the empty value.
QString protocolSettingProblem(const QString& protocol);
/// The listener protocol a PROTOCOL setting stands for: "TCPS" or "TCP".
QString listenerProtocol(const QString& protocol);

/// The Oracle connect descriptor with the protocol, host, port (1521 when empty) and SID.
QString oracleDescriptor(const QString& host, const QString& port, const QString& sid,
                         const QString& protocol = QStringLiteral("TCP"));

/// The message for a DRIVER setting the program does not know (naming ov.ini, the value and the accepted
/// values); empty for QOCI, QODBC (any case, blanks around ignored) and the empty value.
QString driverSettingProblem(const QString& driver);

bool isEmbedded(Route route);
bool isOdbc(Route route);
/// The Qt driver's name: QOCI, QODBC or QSQLITE.
QString qtDriver(Route route);

/// The ODBC driver asked for when the settings name none.
QString defaultOdbcDriver(Route route);

/// The ODBC connection string for Oracle: the named driver and oracleDescriptor. The account is added by Qt
/// from the user name and password.
QString oracleConnectionString(const QString& odbcDriver, const QString& host, const QString& port, const QString& sid,
                               const QString& protocol = QStringLiteral("TCP"));
/// The ODBC connection string for the embedded engine through the SQLite ODBC driver: an in-memory main
/// database (the file is attached as "ov" afterwards) with our Oracle functions loaded as an extension.
QString embeddedConnectionString(const QString& odbcDriver, const QString& extensionPath);

/// A date-time as bound to a statement: Oracle takes a date, the embedded engine stores dates as text.
QVariant dateParameter(Route route, const QDateTime& value);

} // namespace route
} // namespace ruduzav
