/*
 * Turns the database settings into a Route and derives everything that differs between engines
 * from it: the Qt driver name, the default ODBC driver, the ODBC connection strings and how dates
 * are bound. choose takes DRIVER, the embedded file and whether QOCI loaded. The two setting
 * checks return a Turkish message naming ov.ini when a value is not recognised, and an empty
 * string otherwise.
 */
#include "db/route.h"

#include "db/fieldvalue.h"

namespace ruduzav::route {
namespace {

// A value inside braces may hold the characters that separate attributes; a closing brace is doubled.
QString braced(const QString& value)
{
    // For example, a driver name "x}y" becomes "{x}}y}".
    QString escaped = value;
    escaped.replace(QStringLiteral("}"), QStringLiteral("}}"));
    return u'{' + escaped + u'}';
}

} // namespace

Route choose(const DatabaseAddress& address, bool ociAvailable)
{
    // Settings are compared trimmed and in upper case, so " qodbc " counts as QODBC; an
    // unrecognised value falls through to the automatic choice at the end.
    const QString driver = address.driver.trimmed().toUpper();
    // A set embedded file wins over DRIVER, so an embedded file with DRIVER QOCI still gives
    // Embedded.
    if (!address.embeddedFile.isEmpty()) {
        return driver == QLatin1String("QODBC") ? Route::EmbeddedOdbc : Route::Embedded;
    }
    if (driver == QLatin1String("QODBC")) {
        return Route::OracleOdbc;
    }
    if (driver == QLatin1String("QOCI")) {
        return Route::OracleOci;
    }
    // Reached for an empty or unrecognised DRIVER.
    return ociAvailable ? Route::OracleOci : Route::OracleOdbc;
}

QString driverSettingProblem(const QString& driver)
{
    const QString name = driver.trimmed().toUpper();
    if (name.isEmpty() || name == QLatin1String("QOCI") || name == QLatin1String("QODBC")) {
        return {};
    }
    return QStringLiteral("ov.ini dosyasındaki DRIVER değeri (%1) tanınmıyor; geçerli değerler: QOCI, QODBC ya da "
                          "boş (sürücü kendiliğinden seçilir)!")
        .arg(driver.trimmed());
}

bool isEmbedded(Route route)
{
    return route == Route::Embedded || route == Route::EmbeddedOdbc;
}

bool isOdbc(Route route)
{
    return route == Route::OracleOdbc || route == Route::EmbeddedOdbc;
}

QString qtDriver(Route route)
{
    switch (route) {
    case Route::OracleOci:
        return QStringLiteral("QOCI");
    case Route::OracleOdbc:
    case Route::EmbeddedOdbc:
        return QStringLiteral("QODBC");
    case Route::Embedded:
        break;
    }
    // Embedded breaks out of the switch and lands here, as does a value outside the enum.
    return QStringLiteral("QSQLITE");
}

QString defaultOdbcDriver(Route route)
{
    if (route == Route::EmbeddedOdbc) {
        return QStringLiteral("SQLite3");
    }
    // The names Oracle's Instant Client installers register.
#ifdef Q_OS_WIN
    return QStringLiteral("Oracle in instantclient_21_13");
#else
    return QStringLiteral("Oracle 21 ODBC driver");
#endif
}

QString protocolSettingProblem(const QString& protocol)
{
    const QString name = protocol.trimmed().toUpper();
    if (name.isEmpty() || name == QLatin1String("TCP") || name == QLatin1String("TCPS")) {
        return {};
    }
    return QStringLiteral("ov.ini dosyasındaki PROTOCOL değeri (%1) tanınmıyor; geçerli değerler: TCP, TCPS ya da boş "
                          "(TCP)!")
        .arg(protocol.trimmed());
}

QString listenerProtocol(const QString& protocol)
{
    // Any value other than TCPS, in any case and including unknown ones, gives TCP.
    return protocol.trimmed().compare(QLatin1String("TCPS"), Qt::CaseInsensitive) == 0 ? QStringLiteral("TCPS")
                                                                                       : QStringLiteral("TCP");
}

QString oracleDescriptor(const QString& host, const QString& port, const QString& sid, const QString& protocol)
{
    // An empty port gives 1521, and " 1522 " gives 1522.
    const QString listenerPort = port.trimmed().isEmpty() ? QStringLiteral("1521") : port.trimmed();
    return QStringLiteral("(DESCRIPTION=(ADDRESS=(PROTOCOL=%1)(HOST=%2)(PORT=%3))(CONNECT_DATA=(SID=%4)))")
        .arg(listenerProtocol(protocol), host.trimmed(), listenerPort, sid.trimmed());
}

QString oracleConnectionString(const QString& odbcDriver, const QString& host, const QString& port, const QString& sid,
                               const QString& protocol)
{
    // With host "db", empty port and SID "ORCL" this gives
    // DRIVER={name};DBQ={(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=db)(PORT=1521))(CONNECT_DATA=(SID=ORCL)))}.
    return QStringLiteral("DRIVER=") + braced(odbcDriver) + QStringLiteral(";DBQ=") +
           braced(oracleDescriptor(host, port, sid, protocol));
}

QString embeddedConnectionString(const QString& odbcDriver, const QString& extensionPath)
{
    return QStringLiteral("DRIVER=") + braced(odbcDriver) + QStringLiteral(";Database=:memory:;LoadExt=") +
           extensionPath + QStringLiteral(";Timeout=5000;NoTXN=0;StepAPI=0");
}

QVariant dateParameter(Route route, const QDateTime& value)
{
    if (isEmbedded(route)) {
        // Both embedded routes, EmbeddedOdbc included, bind the stored text form that
        // field::toStorage gives.
        return field::toStorage(value);
    }
    return value;
}

} // namespace ruduzav::route
