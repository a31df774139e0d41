/*
 * Exercises the database connection layer. It covers how descriptors and ODBC connection strings
 * are built, and how route::choose picks among the OCI, ODBC and embedded-file routes from the
 * settings. It also covers how bad settings, missing ODBC drivers and unusable or vanished
 * database files become readable errors, with the connection left closed. Many tests open an
 * embedded file through Tdm::OpenConnection and run Oracle-style SQL (to_date, upper, lower, dual)
 * to check the functions that route provides. Others check reconnects: a dropped or failed
 * connection is opened by the next command, and the role statement runs once per connection.
 */
#include "common/error.h"
#include "db/connection.h"
#include "db/oraclefunctions.h"
#include "db/udm.h"
#include "tests/support/tempdatabase.h"

#include "db/delivery.h"
#include "db/reportquery.h"
#include "db/search.h"
#include "tests/db/reportfixture.h"
#include "tests/support/driverroute.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTest>

using namespace ruduzav;

class ConnectionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void descriptorCarriesTheServerAddress()
    {
        // The descriptor is the fixed prefix joined to address, port and SID with "@", ":" and
        // ":". Empty parts still leave both colons.
        QCOMPARE(Connection::descriptorFor(QStringLiteral("10.0.0.5"), QStringLiteral("1521"), QStringLiteral("XE")),
                 QStringLiteral("WEB/J586@10.0.0.5:1521:XE"));
        QCOMPARE(Connection::descriptorFor({}, {}, {}), QStringLiteral("WEB/J586@::"));
    }

    void emptySettingsGiveAConnectError()
    {
        Tdm dm;
        try {
            dm.OpenConnection({}, {}, {});
            QFAIL("connect with an empty address succeeded");
        } catch (const LayerError& error) {
            QVERIFY(!error.message().isEmpty());
        }
        // Even a failed connect keeps the descriptor built from the empty settings, and the
        // connection stays closed.
        QCOMPARE(dm.baglan.descriptor(), QStringLiteral("WEB/J586@::"));
        QVERIFY(!dm.baglan.isConnected());
    }

    void missingEmbeddedFileIsAnErrorAndNotCreated()
    {
        test::TempDatabase db;
        const QString absent = db.folder() + QStringLiteral("/absent.db");
        Tdm dm;
        QVERIFY_THROWS_EXCEPTION(LayerError, dm.OpenConnection({}, {}, {}, absent));
        // Opening a missing path must not leave a new empty database behind, so a wrong path is
        // reported instead of producing a new file.
        QVERIFY(!QFile::exists(absent));
    }

    void fileThatIsNoDatabaseIsRefused()
    {
        test::TempDatabase db;
        const QString junk = db.folder() + QStringLiteral("/junk.db");
        QFile file(junk);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 4096 bytes of 'j' carry no database header, so the open must fail rather than take the
        // file as an empty database.
        file.write(QByteArray(4096, 'j'));
        file.close();
        Tdm dm;
        QVERIFY_THROWS_EXCEPTION(LayerError, dm.OpenConnection({}, {}, {}, junk));
        QVERIFY(!dm.baglan.isConnected());
    }

    void routeFollowsTheSettings_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("ociLoads");
        QTest::addColumn<Route>("expected");
        // Without a file, an empty DRIVER takes OCI when it loads and ODBC when it does not. A
        // named driver is kept even when it fails to load, matched trimmed and in any case. With a
        // file, only QODBC moves the embedded file to the ODBC route.
        QTest::newRow("QOCI loads") << ""
                                    << "" << true << Route::OracleOci;
        QTest::newRow("QOCI missing") << ""
                                      << "" << false << Route::OracleOdbc;
        QTest::newRow("QODBC named") << ""
                                     << "qodbc" << true << Route::OracleOdbc;
        QTest::newRow("QOCI named, missing") << ""
                                             << " QOCI " << false << Route::OracleOci;
        QTest::newRow("unknown name") << ""
                                      << "QMYSQL" << false << Route::OracleOdbc;
        QTest::newRow("file") << "/x/ov.db"
                              << "" << false << Route::Embedded;
        QTest::newRow("file through ODBC") << "/x/ov.db"
                                           << "QODBC" << true << Route::EmbeddedOdbc;
        QTest::newRow("file, QOCI named") << "/x/ov.db"
                                          << "QOCI" << true << Route::Embedded;
    }

    void routeFollowsTheSettings()
    {
        QFETCH(QString, file);
        QFETCH(QString, driver);
        QFETCH(bool, ociLoads);
        QFETCH(Route, expected);
        DatabaseAddress address;
        address.ip = QStringLiteral("10.0.0.5");
        address.sid = QStringLiteral("XE");
        address.embeddedFile = file;
        address.driver = driver;
        // Whether OCI loads is passed in, so each row fixes that outcome instead of depending on
        // the drivers installed on the machine.
        QCOMPARE(route::choose(address, ociLoads), expected);
    }

    void oracleOdbcConnectionString()
    {
        // The Oracle descriptor is wrapped in braces as DBQ, so its parentheses and equals signs
        // reach the driver as a single value.
        QCOMPARE(route::oracleConnectionString(QStringLiteral("Oracle 21 ODBC driver"), QStringLiteral("10.0.0.5"),
                                               QStringLiteral("1522"), QStringLiteral("XE")),
                 QStringLiteral("DRIVER={Oracle 21 ODBC driver};DBQ={(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)"
                                "(HOST=10.0.0.5)(PORT=1522))(CONNECT_DATA=(SID=XE)))}"));
        // No port: the listener's usual one; a brace in a name is doubled inside the braces.
        QCOMPARE(
            route::oracleConnectionString(QStringLiteral("a}b"), QStringLiteral("h"), QString(), QStringLiteral("s")),
            QStringLiteral("DRIVER={a}}b};DBQ={(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=h)(PORT=1521))"
                           "(CONNECT_DATA=(SID=s)))}"));
    }

    // PROTOCOL=TCPS asks the listener for TLS on both routes (the wallet is the Oracle client's own setting).
    void listenerProtocolFollowsTheSettings_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("descriptor");
        const QString tcp = QStringLiteral("(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=10.0.0.5)(PORT=2484))"
                                           "(CONNECT_DATA=(SID=XE)))");
        const QString tcps = QStringLiteral("(DESCRIPTION=(ADDRESS=(PROTOCOL=TCPS)(HOST=10.0.0.5)(PORT=2484))"
                                            "(CONNECT_DATA=(SID=XE)))");
        // Empty and TCP give the same descriptor. The value is trimmed and compared without case,
        // so " tcps " selects TCPS.
        QTest::newRow("empty") << "" << tcp;
        QTest::newRow("TCP") << "TCP" << tcp;
        QTest::newRow("TCPS") << "TCPS" << tcps;
        QTest::newRow("tcps with blanks") << " tcps " << tcps;
    }

    void listenerProtocolFollowsTheSettings()
    {
        QFETCH(QString, protocol);
        QFETCH(QString, descriptor);
        // Every accepted value yields no problem text. The ODBC string embeds exactly the
        // descriptor built on the OCI side.
        QCOMPARE(route::protocolSettingProblem(protocol), QString());
        QCOMPARE(
            route::oracleDescriptor(QStringLiteral("10.0.0.5"), QStringLiteral("2484"), QStringLiteral("XE"), protocol),
            descriptor);
        QCOMPARE(route::oracleConnectionString(QStringLiteral("Oracle 21 ODBC driver"), QStringLiteral("10.0.0.5"),
                                               QStringLiteral("2484"), QStringLiteral("XE"), protocol),
                 QStringLiteral("DRIVER={Oracle 21 ODBC driver};DBQ={") + descriptor + u'}');
    }

    void unknownProtocolSettingIsRefused()
    {
        DatabaseAddress address;
        address.ip = QStringLiteral("127.0.0.1");
        address.sid = QStringLiteral("XE");
        address.protocol = QStringLiteral(" SSL ");
        Connection connection;
        connection.setAddress(address);
        try {
            // The unknown value makes connect throw. Its message shows the trimmed value and the
            // accepted list, and the connection stays closed.
            connection.connect();
            QFAIL("an unknown PROTOCOL was taken");
        } catch (const Error& error) {
            QCOMPARE(error.message(), QStringLiteral("ov.ini dosyasındaki PROTOCOL değeri (SSL) tanınmıyor; geçerli "
                                                     "değerler: TCP, TCPS ya da boş (TCP)!"));
        }
        QVERIFY(!connection.isConnected());
    }

    // A driver the driver manager does not know is named with where its name came from: ODBCDRIVER in
    // ov.ini, or the default when that is empty. The driver manager's own text follows without its prefix.
    void missingOdbcDriverIsNamed_data()
    {
        QTest::addColumn<bool>("embedded");
        QTest::addColumn<QString>("odbcDriver");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("origin");
        const QString fromSetting = QStringLiteral("ov.ini içindeki ODBCDRIVER değeri");
        QTest::newRow("Oracle, named in ov.ini") << false << "No Such Oracle Driver"
                                                 << "No Such Oracle Driver" << fromSetting;
        QTest::newRow("Oracle, default name")
            << false << "" << route::defaultOdbcDriver(Route::OracleOdbc)
            << QStringLiteral("ov.ini içinde ODBCDRIVER verilmediği için varsayılan ad");
        QTest::newRow("database file, named in ov.ini") << true << "SQLite9"
                                                        << "SQLite9" << fromSetting;
    }

    void missingOdbcDriverIsNamed()
    {
        QFETCH(bool, embedded);
        QFETCH(QString, odbcDriver);
        QFETCH(QString, named);
        QFETCH(QString, origin);
        test::TempDatabase db;
        DatabaseAddress address;
        address.ip = QStringLiteral("127.0.0.1");
        // Loopback and port 1 keep any real server out of the test, so the error met is the
        // missing driver's.
        address.port = QStringLiteral("1");
        address.sid = QStringLiteral("XE");
        address.driver = QStringLiteral("QODBC");
        address.odbcDriver = odbcDriver;
        if (embedded) {
            address.embeddedFile = db.path();
            // The embedded rows point the route at the database file and at the build's Oracle
            // extension, so the only thing absent is the ODBC driver.
            Connection::setOracleExtensionPath(QStringLiteral(RUDUZAV_ORACLE_EXTENSION));
        }
        Connection connection;
        connection.setAddress(address);
        // QODBC is named explicitly, so both the server and the file rows must take their ODBC
        // route before connecting.
        QCOMPARE(connection.route(), embedded ? Route::EmbeddedOdbc : Route::OracleOdbc);
        QString message;
        try {
            connection.connect();
            QFAIL("connected through a driver that is not there");
        } catch (const LayerError& error) {
            message = error.message();
        }
        // The message must begin with the driver name and where it came from. It must hold the
        // driver manager's reply after a fixed separator, show no "[unixODBC]" prefix and end with
        // '!'.
        const QString lead =
            QStringLiteral("ODBC sürücüsü \"%1\" bu bilgisayarda kurulu değil (%2); ").arg(named, origin);
        QVERIFY2(message.startsWith(lead), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral(". Sürücü yöneticisinin yanıtı: ")), qPrintable(message));
        QVERIFY2(!message.contains(QLatin1String("[unixODBC]")), qPrintable(message));
        QVERIFY(message.endsWith(u'!'));
        QVERIFY(!connection.isConnected());
    }

    // A DRIVER value the program does not know is refused, naming ov.ini, the value and the accepted ones.
    void unknownDriverSettingIsRefused_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::newRow("another Qt driver") << "QMYSQL";
        QTest::newRow("product name") << "ORACLE";
        QTest::newRow("typo") << " QODCB ";
        QTest::newRow("embedded engine's driver") << "QSQLITE";
    }

    void unknownDriverSettingIsRefused()
    {
        QFETCH(QString, driver);
        test::TempDatabase db;
        // The same unknown values are refused without a file and with one, so the embedded route
        // gives QSQLITE no exception.
        for (const QString& file : {QString(), db.path()}) {
            DatabaseAddress address;
            address.ip = QStringLiteral("127.0.0.1");
            address.sid = QStringLiteral("XE");
            address.driver = driver;
            address.embeddedFile = file;
            Connection connection;
            connection.setAddress(address);
            try {
                connection.connect();
                QFAIL("an unknown DRIVER was taken");
            } catch (const Error& error) {
                // The value appears trimmed, so " QODCB " is shown as QODCB.
                QCOMPARE(error.message(), QStringLiteral("ov.ini dosyasındaki DRIVER değeri (%1) tanınmıyor; geçerli "
                                                         "değerler: QOCI, QODBC ya da boş (sürücü kendiliğinden "
                                                         "seçilir)!")
                                              .arg(driver.trimmed()));
            }
            QVERIFY(!connection.isConnected());
        }
        // The accepted values in any case and with blanks around.
        for (const char* accepted : {"qodbc", " QOCI ", "QODBC", ""}) {
            QCOMPARE(route::driverSettingProblem(QLatin1String(accepted)), QString());
        }
    }

    // An embedded file that is no usable database gets a message that says so and names the file; the
    // connection stays closed and no internal address of the file is shown.
    void unusableEmbeddedFileIsNamed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty file, no tables") << "empty"
                                               << "Veritabanı dosyası boş, içinde tablo yok: ";
        QTest::newRow("database without tables") << "tableless"
                                                 << "Veritabanı dosyası boş, içinde tablo yok: ";
        QTest::newRow("text file") << "text"
                                   << "Dosya bir veritabanı değil: ";
        QTest::newRow("cut off") << "truncated"
                                 << "Veritabanı dosyası bozuk (eksik yazılmış): ";
        QTest::newRow("schema page overwritten") << "schema"
                                                 << "Veritabanı dosyası bozuk: ";
    }

    void unusableEmbeddedFileIsNamed()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        test::TempDatabase db;
        test::fillReportFixture(db);
        db.side().close();
        const QString path = db.folder() + QStringLiteral("/bad.db");
        QByteArray bytes;
        {
            QFile good(db.path());
            QVERIFY(good.open(QIODevice::ReadOnly));
            bytes = good.readAll();
        }
        // The fixture spans more than 8192 bytes, so halving it still leaves more than a full
        // first page for the truncated case.
        QVERIFY(bytes.size() > 8192);
        if (kind == QLatin1String("empty")) {
            bytes.clear();
        } else if (kind == QLatin1String("tableless")) {
            // A file holding only user_version is a valid database with no tables. It is written
            // through the driver, so the byte copy below skips this case.
            QSqlDatabase side = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tableless"));
            side.setDatabaseName(path);
            QVERIFY(side.open());
            QVERIFY(QSqlQuery(side).exec(QStringLiteral("PRAGMA user_version = 7")));
            side.close();
            side = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("tableless"));
        } else if (kind == QLatin1String("text")) {
            // The repeated settings text is long enough to pass for a real file but has no
            // database header.
            bytes = QByteArray("[ov]\nIP=10.0.0.5\n").repeated(300);
        } else if (kind == QLatin1String("truncated")) {
            bytes.truncate(bytes.size() / 2);
        } else if (kind == QLatin1String("schema")) {
            // Page 1 after the header holds the table list.
            for (int i = 100; i < 4096; ++i) {
                // Bytes from 100 to the end of the first 4096-byte page are overwritten. The
                // header stays whole, so the file still looks like a database whose schema cannot
                // be read.
                bytes[i] = char(0xA5);
            }
        }
        if (kind != QLatin1String("tableless")) {
            QFile bad(path);
            QVERIFY(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(bad.write(bytes), bytes.size());
        }

        Tdm dm;
        QString message;
        try {
            dm.OpenConnection({}, {}, {}, path);
            QFAIL("an unusable file was opened");
        } catch (const Failure& error) {
            message = error.message();
        }
        // The path is shown with native separators and the message ends with '!', with no driver
        // text added.
        QCOMPARE(message, expected + QDir::toNativeSeparators(path) + u'!');
        QVERIFY(!dm.baglan.isConnected());
    }

    // The file under the running program is deleted or replaced: the next command says so instead of
    // showing the old file's rows or failing to write to it.
    void embeddedFileGoneWhileRunning_data()
    {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("deleted") << false;
        QTest::newRow("replaced by another file") << true;
    }

    void embeddedFileGoneWhileRunning()
    {
        QFETCH(bool, replaced);
        test::TempDatabase db;
        test::fillReportFixture(db);
        test::TempDatabase other;
        // other is an empty database, copied over the first file in the replaced case.
        other.side().close();
        Tdm dm;
        dm.OpenConnection({}, {}, {}, db.path());
        dm.ActivateRole();
        ReportQuery query;
        SearchCriteria criteria;
        criteria.userName = QStringLiteral("sgk");
        criteria.password = QStringLiteral("pw1");
        criteria.rangeStart = QString::fromLatin1(test::fixtureRangeStart());
        criteria.rangeEnd = QString::fromLatin1(test::fixtureRangeEnd());
        // A search first proves that the connection reads the original file before it goes away.
        runSearch(dm.baglan, query, criteria);
        QVERIFY(query.rowCount() > 0);

#ifdef Q_OS_WIN
        // Windows refuses to remove a file the program holds open, so this cannot happen there.
        QVERIFY(!QFile::remove(db.path()));
        QSKIP("Windows keeps an open database file from being removed or replaced");
#endif
        // Outside Windows, removing the open file succeeds. Copying the empty database to the same
        // path then makes the path name another file.
        QVERIFY(QFile::remove(db.path()));
        if (replaced) {
            QVERIFY(QFile::copy(other.path(), db.path()));
        }
        const QString file = QDir::toNativeSeparators(db.path());
        const QString expected = replaced ? QStringLiteral("Veritabanı dosyası program çalışırken değiştirilmiş: ")
                                          : QStringLiteral("Veritabanı dosyası program çalışırken silinmiş: ");
        try {
            // markDelivered is the first command after the change. It must fail with the message
            // for deletion or replacement and close the connection.
            markDelivered(dm, query);
            QFAIL("delivery marked on a file that is gone");
        } catch (const Failure& error) {
            QVERIFY2(error.message().startsWith(expected + file + u'!'), qPrintable(error.message()));
        }
        QVERIFY(!dm.baglan.isConnected());
        if (!replaced) {
            // The next command connects anew and finds no file.
            QVERIFY_THROWS_EXCEPTION(Failure, runSearch(dm.baglan, query, criteria));
            QVERIFY(!query.isOpen());
            return;
        }
        // The next command works on the new file (which has no reports).
        runSearch(dm.baglan, query, criteria);
        QCOMPARE(query.rowCount(), 0);
    }

    // A named parameter is replaced by the driver's positional one where the driver has no names; a colon
    // inside a text literal ("hh24:mi") is no parameter on any route.
    void colonInsideTextIsNoParameter()
    {
        test::TempDatabase db;
        Tdm dm;
        dm.OpenConnection({}, {}, {}, db.path());
        // The statement spans two lines. The quoted ':mi' and the masks' 'hh24:mi' must pass
        // untouched while :tar1 and :tar2 are bound.
        QSqlQuery query = dm.baglan.execute(
            Statement(QStringList{QStringLiteral("select to_date(:tar1,'dd.mm.yyyy hh24:mi') a, ':mi' b,"),
                                  QStringLiteral("to_date(:tar2,'dd.mm.yyyy hh24:mi') c from dual")}),
            {{QStringLiteral("tar1"), QStringLiteral("05.06.2016 10:07")},
             {QStringLiteral("tar2"), QStringLiteral("06.06.2016 23:59")}});
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("2016-06-05 10:07:00"));
        QCOMPARE(query.value(1).toString(), QStringLiteral(":mi"));
        QCOMPARE(query.value(2).toString(), QStringLiteral("2016-06-06 23:59:00"));
        // Which embedded route is taken depends on how the test run was configured, so the
        // expected route follows test::onDriverRoute.
        QCOMPARE(dm.baglan.route(), test::onDriverRoute() ? Route::EmbeddedOdbc : Route::Embedded);
    }

    void serverNowComesFromTheDatabase()
    {
        test::TempDatabase db;
        Tdm dm;
        dm.OpenConnection(QStringLiteral("10.0.0.5"), QStringLiteral("1521"), QStringLiteral("XE"), db.path());
        dm.ActivateRole();
        const QDateTime live = dm.ServerNow();
        // The built-in dual view first gives the current time, so ServerNow must be within five
        // seconds of the workstation clock.
        QVERIFY(qAbs(live.secsTo(QDateTime::currentDateTime())) < 5);

        // The server's clock, not the workstation's: move the database's clock and read it twice.
        QSqlQuery query(dm.baglan.database());
        // Swapping the temporary dual view for fixed sysdate values shows that ServerNow reads the
        // database. Two different values rule out a reading kept from the first call.
        QVERIFY(query.exec(QStringLiteral("DROP VIEW temp.dual")));
        QVERIFY(query.exec(QStringLiteral("CREATE TEMP VIEW dual AS SELECT '2016-06-20 09:15:00' AS sysdate")));
        QCOMPARE(dm.ServerNow(), QDateTime(QDate(2016, 6, 20), QTime(9, 15)));
        QVERIFY(query.exec(QStringLiteral("DROP VIEW temp.dual")));
        QVERIFY(query.exec(QStringLiteral("CREATE TEMP VIEW dual AS SELECT '2016-06-20 09:16:30' AS sysdate")));
        QCOMPARE(dm.ServerNow(), QDateTime(QDate(2016, 6, 20), QTime(9, 16, 30)));
    }

    // A departure kept on purpose (README, "Beyond the described behaviour"): the role runs again after a
    // reconnect.
    void departureReconnectRunsTheRole()
    {
        test::TempDatabase db;
        Tdm dm;
        dm.OpenConnection({}, {}, {}, db.path());
        dm.ActivateRole();
        // roleRuns counts the times the role statement has run on this Tdm.
        QCOMPARE(dm.roleRuns(), 1);

        // The connection drops; the next command connects by itself and the role comes back with it.
        dm.baglan.disconnect();
        QVERIFY(!dm.baglan.isConnected());
        // ServerNow is the next command: it reconnects and runs the role a second time. A further
        // call on the open connection leaves the count at two.
        dm.ServerNow();
        QVERIFY(dm.baglan.isConnected());
        QCOMPARE(dm.roleRuns(), 2);
        dm.ServerNow();
        QCOMPARE(dm.roleRuns(), 2);
    }

    void failedStartUpConnectIsRetriedByTheNextCommand()
    {
        test::TempDatabase db;
        const QString later = db.folder() + QStringLiteral("/later.db");
        Tdm dm;
        QVERIFY_THROWS_EXCEPTION(LayerError, dm.OpenConnection({}, {}, {}, later));
        // A failed start-up connect runs no role. Once the file exists, the next command connects
        // and runs it once.
        QCOMPARE(dm.roleRuns(), 0);
        QVERIFY(QFile::copy(db.path(), later));
        dm.ServerNow();
        QCOMPARE(dm.roleRuns(), 1);
    }

    void roleStatementOnlyAcceptedAsARole()
    {
        test::TempDatabase db;
        Tdm dm;
        dm.OpenConnection({}, {}, {}, db.path());
        // qrrole is replaced by a statement that drops a table. ActivateRole must refuse it, and
        // the table must still be there afterwards.
        dm.qrrole = Statement(QStringList{QStringLiteral("drop table ov.HBS_RAPOR")});
        QVERIFY_THROWS_EXCEPTION(LayerError, dm.ActivateRole());
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM ov.sqlite_master WHERE name = 'HBS_RAPOR'")).toInt(),
                 1);
    }

    void toDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // empty: refused

        // Rows follow the 'dd.mm.yyyy hh24:mi' mask: a blank may replace a leading zero in the
        // day. Unfilled or half-typed masks are refused, as are impossible dates and times such as
        // 31 June, month 13, hour 24 or minute 60, instead of rolling over.
        QTest::newRow("full") << "20.06.2016 23:59"
                              << "2016-06-20 23:59:00";
        QTest::newRow("midnight") << "06.06.2016 00:00"
                                  << "2016-06-06 00:00:00";
        QTest::newRow("one-digit day, blank in the mask") << " 6.06.2016 00:00"
                                                          << "2016-06-06 00:00:00";
        QTest::newRow("empty mask") << "  .  .       :  "
                                    << "";
        QTest::newRow("year only half typed") << "20.06.20   :  "
                                              << "";
        QTest::newRow("day 31 in June") << "31.06.2016 10:00"
                                        << "";
        // 29 February is accepted only in a leap year: 2016 passes and 2015 is refused.
        QTest::newRow("29 February in a leap year") << "29.02.2016 10:00"
                                                    << "2016-02-29 10:00:00";
        QTest::newRow("29 February otherwise") << "29.02.2015 10:00"
                                               << "";
        QTest::newRow("month 13") << "01.13.2016 10:00"
                                  << "";
        QTest::newRow("hour 24") << "01.01.2016 24:00"
                                 << "";
        QTest::newRow("minute 60") << "01.01.2016 10:60"
                                   << "";
        QTest::newRow("letters") << "ab.cd.efgh ij:kl"
                                 << "";
        QTest::newRow("trailing text") << "01.01.2016 10:00 x"
                                       << "";
    }

    void toDate()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        test::TempDatabase db;
        Tdm dm;
        dm.OpenConnection({}, {}, {}, db.path());
        try {
            QSqlQuery query = dm.baglan.execute(
                Statement(QStringList{QStringLiteral("select to_date(:t,'dd.mm.yyyy hh24:mi') from dual")}),
                {{QStringLiteral("t"), text}});
            QVERIFY(query.next());
            QCOMPARE(query.value(0).toString(), expected);
        } catch (const LayerError& error) {
            // A refused text that comes back as an error must carry an ORA- style message, as on
            // the server route.
            QVERIFY2(expected.isEmpty(), qPrintable(error.message()));
            QVERIFY2(error.message().startsWith(QLatin1String("ORA-")), qPrintable(error.message()));
        }
    }

    void upperAndLowerKnowTurkishLetters()
    {
        test::TempDatabase db;
        Tdm dm;
        dm.OpenConnection({}, {}, {}, db.path());
        QSqlQuery query = dm.baglan.execute(Statement(QStringList{
            QStringLiteral("select upper('şığüöçi'), lower('ŞĞÜÖÇ'), upper('ayşe') like upper('%Şe%') from dual")}));
        QVERIFY(query.next());
        // upper maps both ı and plain i to I, not İ. lower turns the capitals into ş ğ ü ö ç, and
        // the LIKE test yields 1 for a match.
        QCOMPARE(query.value(0).toString(), QString::fromUtf8("ŞIĞÜÖÇI"));
        QCOMPARE(query.value(1).toString(), QString::fromUtf8("şğüöç"));
        QCOMPARE(query.value(2).toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(ConnectionTest)
#include "connection_test.moc"
