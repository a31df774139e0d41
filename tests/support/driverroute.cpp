#include "tests/support/driverroute.h"

#include "common/error.h"
#include "db/connection.h"

#include <QFile>
#include <QTemporaryDir>

namespace ruduzav::test {
namespace {

const QString kOdbcDriverName = QStringLiteral("RUduzav SQLite3");

QString setUp()
{
    if (qEnvironmentVariable("RUDUZAV_TEST_ROUTE") != QLatin1String("odbc")) {
        return QStringLiteral("direct");
    }
    // The driver list lives as long as the process; nothing system-wide is read or changed.
    static QTemporaryDir folder;
    if (!folder.isValid()) {
        throw LayerError(QStringLiteral("ODBC sürücü listesi için geçici klasör açılamadı"));
    }
    QFile list(folder.filePath(QStringLiteral("odbcinst.ini")));
    if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw LayerError(list.errorString());
    }
    list.write("[" + kOdbcDriverName.toUtf8() + "]\nDescription=SQLite3 ODBC driver for the tests\nDriver=" +
               QByteArray(RUDUZAV_SQLITE_ODBC_DRIVER) + "\nThreading=2\n");
    list.close();
    qputenv("ODBCSYSINI", QFile::encodeName(folder.path()));
    qputenv("ODBCINSTINI", "odbcinst.ini");
    Connection::setEmbeddedDriverDefault(QStringLiteral("QODBC"), kOdbcDriverName);
    Connection::setOracleExtensionPath(QStringLiteral(RUDUZAV_ORACLE_EXTENSION));
    return QStringLiteral("odbc");
}

} // namespace

QString applyDriverRoute()
{
    static const QString route = setUp();
    return route;
}

bool onDriverRoute()
{
    return applyDriverRoute() == QLatin1String("odbc");
}

} // namespace ruduzav::test

namespace {
// Before main: the driver manager reads its driver list once, at the first ODBC call of the process.
const QString s_routeAtStart = ruduzav::test::applyDriverRoute();
} // namespace
