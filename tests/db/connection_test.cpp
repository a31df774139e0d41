#include "common/error.h"
#include "db/connection.h"
#include "db/oraclefunctions.h"
#include "db/udm.h"
#include "tests/support/tempdatabase.h"

#include <QSqlQuery>
#include <QTest>

using namespace ruduzav;

class ConnectionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void descriptorCarriesTheServerAddress()
    {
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
        QCOMPARE(dm.baglan.descriptor(), QStringLiteral("WEB/J586@::"));
        QVERIFY(!dm.baglan.isConnected());
    }

    void missingEmbeddedFileIsAnErrorAndNotCreated()
    {
        test::TempDatabase db;
        const QString absent = db.folder() + QStringLiteral("/absent.db");
        Tdm dm;
        QVERIFY_THROWS_EXCEPTION(LayerError, dm.OpenConnection({}, {}, {}, absent));
        QVERIFY(!QFile::exists(absent));
    }

    void fileThatIsNoDatabaseIsRefused()
    {
        test::TempDatabase db;
        const QString junk = db.folder() + QStringLiteral("/junk.db");
        QFile file(junk);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'j'));
        file.close();
        Tdm dm;
        QVERIFY_THROWS_EXCEPTION(LayerError, dm.OpenConnection({}, {}, {}, junk));
        QVERIFY(!dm.baglan.isConnected());
    }

    void serverNowComesFromTheDatabase()
    {
        test::TempDatabase db;
        Tdm dm;
        dm.OpenConnection(QStringLiteral("10.0.0.5"), QStringLiteral("1521"), QStringLiteral("XE"), db.path());
        dm.ActivateRole();
        const QDateTime live = dm.ServerNow();
        QVERIFY(qAbs(live.secsTo(QDateTime::currentDateTime())) < 5);

        // The server's clock, not the workstation's: move the database's clock and read it twice.
        QSqlQuery query(dm.baglan.database());
        QVERIFY(query.exec(QStringLiteral("DROP VIEW temp.dual")));
        QVERIFY(query.exec(QStringLiteral("CREATE TEMP VIEW dual AS SELECT '2016-06-20 09:15:00' AS sysdate")));
        QCOMPARE(dm.ServerNow(), QDateTime(QDate(2016, 6, 20), QTime(9, 15)));
        QVERIFY(query.exec(QStringLiteral("DROP VIEW temp.dual")));
        QVERIFY(query.exec(QStringLiteral("CREATE TEMP VIEW dual AS SELECT '2016-06-20 09:16:30' AS sysdate")));
        QCOMPARE(dm.ServerNow(), QDateTime(QDate(2016, 6, 20), QTime(9, 16, 30)));
    }

    void reconnectRunsTheRole()
    {
        test::TempDatabase db;
        Tdm dm;
        dm.OpenConnection({}, {}, {}, db.path());
        dm.ActivateRole();
        QCOMPARE(dm.roleRuns(), 1);

        // The connection drops; the next command connects by itself and the role comes back with it.
        dm.baglan.disconnect();
        QVERIFY(!dm.baglan.isConnected());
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
        dm.qrrole = Statement(QStringList{QStringLiteral("drop table ov.HBS_RAPOR")});
        QVERIFY_THROWS_EXCEPTION(LayerError, dm.ActivateRole());
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM ov.sqlite_master WHERE name = 'HBS_RAPOR'")).toInt(),
                 1);
    }

    void toDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // empty: refused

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
        QCOMPARE(query.value(0).toString(), QString::fromUtf8("ŞIĞÜÖÇI"));
        QCOMPARE(query.value(1).toString(), QString::fromUtf8("şğüöç"));
        QCOMPARE(query.value(2).toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(ConnectionTest)
#include "connection_test.moc"
