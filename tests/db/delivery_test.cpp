#include "common/error.h"
#include "db/delivery.h"
#include "db/reportquery.h"
#include "db/search.h"
#include "db/udm.h"
#include "tests/db/reportfixture.h"
#include "tests/support/readonlylock.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace ruduzav;

class DeliveryTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TempDatabase> m_db;
    std::unique_ptr<Tdm> m_dm;
    std::unique_ptr<ReportQuery> m_query;

    void setServerClock(const QString& time)
    {
        // The server's clock is the connection's view dual; the workstation's clock plays no part.
        QSqlQuery q(m_dm->baglan.database());
        QVERIFY2(q.exec("DROP VIEW temp.dual"), qPrintable(q.lastError().text()));
        QVERIFY2(q.exec(QStringLiteral("CREATE TEMP VIEW dual AS SELECT '%1' AS sysdate").arg(time)),
                 qPrintable(q.lastError().text()));
    }

    void search(int delivery = 2)
    {
        SearchCriteria c;
        c.userName = QStringLiteral("sgk");
        c.password = QStringLiteral("pw1");
        c.rangeStart = QString::fromLatin1(test::fixtureRangeStart());
        c.rangeEnd = QString::fromLatin1(test::fixtureRangeEnd());
        c.delivery = delivery;
        runSearch(m_dm->baglan, *m_query, c);
    }

    int rowOf(int reportKey) const
    {
        for (int i = 0; i < m_query->rowCount(); ++i) {
            if (m_query->row(i).RAPORKODU == std::optional<double>(reportKey)) {
                return i;
            }
        }
        return -1;
    }

    // Every column of every report row, to see that nothing else changed.
    QStringList reportTable()
    {
        QStringList rows;
        QSqlQuery q(m_db->side());
        q.exec("SELECT * FROM ov.HBS_RAPOR ORDER BY KODU");
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i) {
                values << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
            }
            rows << values.join(u'|');
        }
        return rows;
    }

    QVariant reportValue(int key, const char* column)
    {
        return m_db->scalar(QStringLiteral("SELECT %1 FROM ov.HBS_RAPOR WHERE KODU = ?").arg(QLatin1String(column)),
                            {key});
    }

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<test::TempDatabase>();
        test::fillReportFixture(*m_db);
        m_dm = std::make_unique<Tdm>();
        m_dm->OpenConnection({}, {}, {}, m_db->path());
        m_query = std::make_unique<ReportQuery>();
        m_query->setObjectName(QStringLiteral("qrhasta"));
    }

    void cleanup()
    {
        m_query.reset();
        m_dm.reset();
        m_db.reset();
    }

    // A database file or folder that cannot be written is named at the connect (reading still works) and
    // when "Teslim Al" fails; the stored rows stay as they were.
    void readOnlyDatabaseIsNamed_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("read-only file") << false;
        QTest::newRow("read-only folder") << true;
    }

    void readOnlyDatabaseIsNamed()
    {
        QFETCH(bool, folder);
        m_dm.reset();
        const QString locked = folder ? m_db->folder() : m_db->path();
        const test::ReadOnlyLock lock(locked, folder);
        if (!lock.held()) {
            QSKIP("this system cannot make the database read-only for this user");
        }
        const QStringList before = reportTable();

        m_dm = std::make_unique<Tdm>();
        m_dm->OpenConnection({}, {}, {}, m_db->path());
        const QString consequence = QStringLiteral("raporlar listelenir ve yazdırılır ama Teslim Al kaydedilemez!");
        QCOMPARE(
            m_dm->baglan.readOnlyWarning(),
            folder
                ? QStringLiteral("Veritabanı dosyasının klasörüne yazılamıyor (%1): ")
                          .arg(QDir::toNativeSeparators(m_db->folder())) +
                      consequence
                : QStringLiteral("Veritabanı dosyası salt okunur (%1): ").arg(QDir::toNativeSeparators(m_db->path())) +
                      consequence);
        search();
        QVERIFY(m_query->rowCount() > 0);
        m_query->setCurrent(rowOf(501));
        QString message;
        try {
            markDelivered(*m_dm, *m_query);
        } catch (const Failure& error) {
            message = error.message();
        }
        QCOMPARE(message, QStringLiteral("Veritabanına yazılamıyor, dosya ya da klasörü salt okunur (%1): değişiklik "
                                         "kaydedilmedi!")
                              .arg(QDir::toNativeSeparators(m_db->path())));
        QCOMPARE(reportTable(), before);
    }

    void updateStatementAsHeld()
    {
        QCOMPARE(m_query->SQLUpdate.text(), QStringLiteral("UPDATE OV.HBS_RAPOR\nSET\n  TESLIMDURUMU = :TESLIMDURUMU, "
                                                           "TESLIMTARIHI = :TESLIMTARIHI\nWHERE\n  KODU = :raporkodu"));
    }

    void marksTheCurrentRowWithTheServerTime()
    {
        search();
        const int index = rowOf(502);
        QVERIFY(index >= 0);
        m_query->setCurrent(index);
        const ReportRow before = m_query->row(index);
        const QStringList tableBefore = reportTable();
        QSignalSpy changed(m_query.get(), &ReportQuery::rowChanged);
        QSignalSpy reset(m_query.get(), &ReportQuery::rowsReset);

        setServerClock(QStringLiteral("2030-01-02 03:04:05"));
        markDelivered(*m_dm, *m_query);

        QCOMPARE(reportValue(502, "TESLIMDURUMU").toString(), QStringLiteral("A"));
        QCOMPARE(reportValue(502, "TESLIMTARIHI").toString(), QStringLiteral("2030-01-02 03:04:05"));
        // Only the two columns of that one report changed.
        QStringList tableAfter = reportTable();
        QCOMPARE(tableAfter.size(), tableBefore.size());
        int differing = 0;
        for (int i = 0; i < tableAfter.size(); ++i) {
            if (tableAfter[i] != tableBefore[i]) {
                ++differing;
                QVERIFY(tableAfter[i].startsWith(QStringLiteral("502|")));
                QCOMPARE(tableAfter[i], QString(tableBefore[i])
                                            .replace(QStringLiteral("|<null>|<null>|makro"),
                                                     QStringLiteral("|A|2030-01-02 03:04:05|makro")));
            }
        }
        QCOMPARE(differing, 1);

        // The row changed in place, without a new search.
        QCOMPARE(reset.count(), 0);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toInt(), index);
        QCOMPARE(m_query->currentIndex(), index);
        const ReportRow& after = m_query->row(index);
        QCOMPARE(after.TESLIMDURUMU, QStringLiteral("A"));
        QCOMPARE(after.TESLIMTARIHI, QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5)));
        QCOMPARE(after.ADISOYADI, before.ADISOYADI);
        QCOMPARE(after.RAPOR, before.RAPOR);
    }

    void markingTwiceMovesTheTime()
    {
        search();
        m_query->setCurrent(rowOf(501));
        setServerClock(QStringLiteral("2030-01-02 03:04:05"));
        markDelivered(*m_dm, *m_query);
        setServerClock(QStringLiteral("2030-01-02 03:09:00"));
        markDelivered(*m_dm, *m_query);
        QCOMPARE(reportValue(501, "TESLIMDURUMU").toString(), QStringLiteral("A"));
        QCOMPARE(reportValue(501, "TESLIMTARIHI").toString(), QStringLiteral("2030-01-02 03:09:00"));
        QCOMPARE(m_query->currentRow()->TESLIMTARIHI, QDateTime(QDate(2030, 1, 2), QTime(3, 9)));
    }

    void closedQueryIsTheDataLayersError()
    {
        const QStringList before = reportTable();
        try {
            markDelivered(*m_dm, *m_query);
            QFAIL("a closed query was edited");
        } catch (const LayerError& error) {
            QVERIFY2(error.message().startsWith(QStringLiteral("qrhasta: ")), qPrintable(error.message()));
            QVERIFY(!error.message().endsWith(u'!'));
        }
        QCOMPARE(reportTable(), before);
    }

    void emptyResultStoresNothing()
    {
        SearchCriteria c;
        c.userName = QStringLiteral("sgk");
        c.password = QStringLiteral("wrong");
        c.rangeStart = QString::fromLatin1(test::fixtureRangeStart());
        c.rangeEnd = QString::fromLatin1(test::fixtureRangeEnd());
        runSearch(m_dm->baglan, *m_query, c);
        QVERIFY(m_query->isOpen());
        const QStringList before = reportTable();
        const int islemCount = m_db->scalar("SELECT count(*) FROM ov.STS_ISLEM").toInt();
        try {
            markDelivered(*m_dm, *m_query);
            QFAIL("delivery on an empty result went through");
        } catch (const Error& error) {
            QCOMPARE(error.message(), QStringLiteral("Listede teslim alınacak rapor yok!"));
        }
        QCOMPARE(reportTable(), before);
        QCOMPARE(m_db->scalar("SELECT count(*) FROM ov.STS_ISLEM").toInt(), islemCount);
        QCOMPARE(m_query->rowCount(), 0);
    }

    void deletedReportRaisesTheCount()
    {
        search();
        const int index = rowOf(502);
        m_query->setCurrent(index);
        m_db->exec("DELETE FROM ov.HBS_RAPOR WHERE KODU = 502");
        const QStringList before = reportTable();
        try {
            markDelivered(*m_dm, *m_query);
            QFAIL("an update of no row went through");
        } catch (const LayerError& error) {
            QCOMPARE(error.message(), QStringLiteral("Güncelleme 0 kayıt buldu, 1 bekleniyordu"));
        }
        QCOMPARE(reportTable(), before);
        QVERIFY(m_query->row(index).TESLIMDURUMU.isEmpty());
        QVERIFY(!m_query->row(index).TESLIMTARIHI.isValid());
    }

    void updateOfSeveralRowsIsUndone()
    {
        // A report table without its key, holding the same report number twice.
        m_db->exec("CREATE TABLE ov.RAPOR_COPY AS SELECT * FROM ov.HBS_RAPOR");
        m_db->exec("DROP TABLE ov.HBS_RAPOR");
        m_db->exec("CREATE TABLE ov.HBS_RAPOR AS SELECT * FROM ov.RAPOR_COPY");
        m_db->exec("INSERT INTO ov.HBS_RAPOR SELECT * FROM ov.RAPOR_COPY WHERE KODU = 502");
        m_dm->OpenConnection({}, {}, {}, m_db->path());
        search();
        const int index = rowOf(502);
        QVERIFY(index >= 0);
        m_query->setCurrent(index);
        const QStringList before = reportTable();
        try {
            markDelivered(*m_dm, *m_query);
            QFAIL("an update of two rows went through");
        } catch (const LayerError& error) {
            QCOMPARE(error.message(), QStringLiteral("Güncelleme 2 kayıt buldu, 1 bekleniyordu"));
        }
        QCOMPARE(reportTable(), before);
        QCOMPARE(m_db->scalar("SELECT count(*) FROM ov.HBS_RAPOR WHERE KODU = 502 AND TESLIMDURUMU IS NULL").toInt(),
                 2);
        QVERIFY(m_query->row(index).TESLIMDURUMU.isEmpty());
    }

    void databaseErrorLeavesDatabaseAndRow()
    {
        search();
        const int index = rowOf(503);
        m_query->setCurrent(index);
        m_db->exec("CREATE TRIGGER ov.RAPOR_LOCK BEFORE UPDATE ON HBS_RAPOR "
                   "BEGIN SELECT RAISE(ABORT, 'rapor kilitli'); END");
        const QStringList before = reportTable();
        try {
            markDelivered(*m_dm, *m_query);
            QFAIL("the trigger's refusal was ignored");
        } catch (const LayerError& error) {
            QVERIFY2(error.message().contains(QStringLiteral("rapor kilitli")), qPrintable(error.message()));
        }
        QCOMPARE(reportTable(), before);
        QVERIFY(m_query->row(index).TESLIMDURUMU.isEmpty());
        // The connection is usable afterwards.
        m_db->exec("DROP TRIGGER ov.RAPOR_LOCK");
        markDelivered(*m_dm, *m_query);
        QCOMPARE(reportValue(503, "TESLIMDURUMU").toString(), QStringLiteral("A"));
    }
};

QTEST_GUILESS_MAIN(DeliveryTest)
#include "delivery_test.moc"
