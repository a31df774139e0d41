#include "common/error.h"
#include "db/odbcrows.h"
#include "db/reportquery.h"
#include "db/search.h"
#include "db/udm.h"
#include "tests/db/reportfixture.h"
#include "tests/support/driverroute.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <algorithm>

using namespace ruduzav;

namespace {

SearchCriteria criteria(const QString& user = QStringLiteral("sgk"), const QString& password = QStringLiteral("pw1"))
{
    SearchCriteria c;
    c.userName = user;
    c.password = password;
    c.rangeStart = QString::fromLatin1(test::fixtureRangeStart());
    c.rangeEnd = QString::fromLatin1(test::fixtureRangeEnd());
    return c;
}

QList<int> reportKeys(const ReportQuery& query)
{
    QList<int> keys;
    for (int i = 0; i < query.rowCount(); ++i) {
        keys << static_cast<int>(query.row(i).RAPORKODU.value_or(-1));
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

} // namespace

class SearchTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TempDatabase> m_db;
    std::unique_ptr<Tdm> m_dm;

private Q_SLOTS:
    // The search only reads: one database serves every case.
    void initTestCase()
    {
        m_db = std::make_unique<test::TempDatabase>();
        test::fillReportFixture(*m_db);
        m_dm = std::make_unique<Tdm>();
        m_dm->OpenConnection({}, {}, {}, m_db->path());
    }

    void cleanupTestCase()
    {
        m_dm.reset();
        m_db.reset();
    }

    void statementAtRest()
    {
        const QStringList lines = searchStatementLines();
        QCOMPARE(lines.size(), 34);
        QCOMPARE(lines[8], QStringLiteral("FROM  ov.sts_islem pr "));
        QCOMPARE(lines[17], QStringLiteral("where pr.sigortakurum_kodu in (select kodu from ov.gnl_firma where "
                                           "webkullaniciadi=:hsno) "));
        QCOMPARE(lines[19], QStringLiteral("and kr.websifresi=:wsif"));
        for (int i = 20; i <= 32; ++i) {
            QCOMPARE(lines[i], QString());
        }
        QCOMPARE(lines[33], QStringLiteral("order by DS.ADI,DS.SOYADI"));
    }

    void slotLines_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("patient");
        QTest::addColumn<QString>("systemNo");
        QTest::addColumn<int>("delivery");
        QTest::addColumn<QStringList>("slots");

        const QString range = QStringLiteral(" and pr.islem_tarihi between to_date(:tar1,'dd.mm.yyyy hh24:mi') and "
                                             "to_date(:tar2,'dd.mm.yyyy hh24:mi') ");
        const QString proto = QStringLiteral("and pr.h_protokol=:Hpro");
        const QString name = QStringLiteral("and upper(ds.adi||' '||ds.soyadi) like upper(:adi)");
        const QString kd = QStringLiteral("and pr.kodu=:kd");
        QTest::newRow("credentials only, Tümü") << ""
                                                << ""
                                                << "" << 2 << QStringList{"", "", "", range, " "};
        QTest::newRow("Edildi") << ""
                                << ""
                                << "" << 0 << QStringList{"", "", "", range, "and rp.TESLIMDURUMU='A'"};
        QTest::newRow("Bekliyor") << ""
                                  << ""
                                  << "" << 1 << QStringList{"", "", "", range, "and rp.TESLIMDURUMU IS NULL"};
        QTest::newRow("no item") << ""
                                 << ""
                                 << "" << -1 << QStringList{"", "", "", range, " "};
        QTest::newRow("protocol") << "P1"
                                  << ""
                                  << "" << 2 << QStringList{proto, "", "", range, " "};
        QTest::newRow("patient") << ""
                                 << "ali"
                                 << "" << 2 << QStringList{"", name, "", range, " "};
        QTest::newRow("system no") << ""
                                   << ""
                                   << "12a" << 2 << QStringList{"", "", kd, range, " "};
        QTest::newRow("blank counts as text")
            << " "
            << " "
            << " " << 0 << QStringList{proto, name, kd, range, "and rp.TESLIMDURUMU='A'"};
    }

    void slotLines()
    {
        QFETCH(QString, protocol);
        QFETCH(QString, patient);
        QFETCH(QString, systemNo);
        QFETCH(int, delivery);
        QFETCH(QStringList, slots);

        Statement statement(searchStatementLines());
        // A filled protocol from the run before must not stay behind.
        SearchCriteria before = criteria();
        before.protocolNo = QStringLiteral("old");
        before.patientName = QStringLiteral("old");
        before.systemNo = QStringLiteral("1");
        before.delivery = 0;
        writeSearchSlots(statement, before);

        SearchCriteria c = criteria();
        c.protocolNo = protocol;
        c.patientName = patient;
        c.systemNo = systemNo;
        c.delivery = delivery;
        const Bindings bindings = writeSearchSlots(statement, c);

        const QStringList atRest = searchStatementLines();
        QCOMPARE(statement.lines().size(), 34);
        for (int i = 0; i < 34; ++i) {
            if (i >= kProtocolLine && i <= kDeliveryLine) {
                QCOMPARE(statement.lines()[i], slots[i - kProtocolLine]);
            } else {
                QCOMPARE(statement.lines()[i], atRest[i]);
            }
        }
        QMap<QString, QVariant> bound;
        for (const auto& [key, value] : bindings) {
            QVERIFY2(!bound.contains(key), qPrintable(key));
            bound[key] = value;
            QCOMPARE(value.typeId(), int(QMetaType::QString));
        }
        QCOMPARE(bound.value("hsno").toString(), c.userName);
        QCOMPARE(bound.value("wsif").toString(), c.password);
        QCOMPARE(bound.value("tar1").toString(), c.rangeStart);
        QCOMPARE(bound.value("tar2").toString(), c.rangeEnd);
        QCOMPARE(bound.contains("Hpro"), !protocol.isEmpty());
        QCOMPARE(bound.contains("adi"), !patient.isEmpty());
        QCOMPARE(bound.contains("kd"), !systemNo.isEmpty());
        if (!patient.isEmpty()) {
            QCOMPARE(bound.value("adi").toString(), u'%' + patient + u'%');
        }
        if (!protocol.isEmpty()) {
            QCOMPARE(bound.value("Hpro").toString(), protocol);
        }
        if (!systemNo.isEmpty()) {
            QCOMPARE(bound.value("kd").toString(), systemNo);
        }
    }

    void userTextNeverEntersTheStatement()
    {
        Statement statement(searchStatementLines());
        SearchCriteria c = criteria(QStringLiteral("u'--x"), QStringLiteral("p%'; drop table x--"));
        c.protocolNo = QStringLiteral("PROTO'--");
        c.patientName = QStringLiteral("NAME%'");
        c.systemNo = QStringLiteral("1 or 1=1");
        writeSearchSlots(statement, c);
        for (const QString& text : {c.userName, c.password, c.protocolNo, c.patientName, c.systemNo}) {
            QVERIFY2(!statement.text().contains(text), qPrintable(text));
        }
    }

    void filters_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("patient");
        QTest::addColumn<QString>("systemNo");
        QTest::addColumn<int>("delivery");
        QTest::addColumn<QList<int>>("reports");

        const QString u = QStringLiteral("sgk");
        const QString p = QStringLiteral("pw1");
        QTest::newRow("credentials only") << u << p << ""
                                          << ""
                                          << "" << 2 << QList<int>{501, 502, 503, 505, 508, 511};
        QTest::newRow("Edildi") << u << p << ""
                                << ""
                                << "" << 0 << QList<int>{501, 505};
        QTest::newRow("Bekliyor") << u << p << ""
                                  << ""
                                  << "" << 1 << QList<int>{502, 503, 508, 511};
        QTest::newRow("protocol") << u << p << "P2"
                                  << ""
                                  << "" << 2 << QList<int>{502};
        QTest::newRow("protocol is no pattern") << u << p << "P%"
                                                << ""
                                                << "" << 2 << QList<int>{};
        QTest::newRow("protocol with quote, % and --") << u << p << "x'%--"
                                                       << ""
                                                       << "" << 2 << QList<int>{503};
        QTest::newRow("patient, any case") << u << p << ""
                                           << "aLi"
                                           << "" << 2 << QList<int>{501};
        QTest::newRow("patient with quote") << u << p << ""
                                            << "o'brien"
                                            << "" << 2 << QList<int>{503};
        QTest::newRow("patient with % and --") << u << p << ""
                                               << "%--"
                                               << "" << 2 << QList<int>{505, 508};
        QTest::newRow("patient Turkish letters") << u << p << ""
                                                 << "IŞIK"
                                                 << "" << 2 << QList<int>{502};
        QTest::newRow("system no") << u << p << ""
                                   << ""
                                   << "1005" << 2 << QList<int>{505, 508};
        QTest::newRow("system no of another institution") << u << p << ""
                                                          << ""
                                                          << "1007" << 2 << QList<int>{};
        QTest::newRow("system no as SQL") << u << p << ""
                                          << ""
                                          << "1001 or 1=1" << 2 << QList<int>{};
        QTest::newRow("all filters") << u << p << "P1"
                                     << "ali"
                                     << "1001" << 0 << QList<int>{501};
        QTest::newRow("all filters, waiting") << u << p << "P1"
                                              << "ali"
                                              << "1001" << 1 << QList<int>{};
        QTest::newRow("name and delivery") << u << p << ""
                                           << "zeynep"
                                           << "" << 1 << QList<int>{508};
        QTest::newRow("wrong password") << u << "pw2"
                                        << ""
                                        << ""
                                        << "" << 2 << QList<int>{};
        QTest::newRow("password as SQL") << u << "' or '1'='1"
                                         << ""
                                         << ""
                                         << "" << 2 << QList<int>{};
        QTest::newRow("user with a trailing blank") << "sgk " << p << ""
                                                    << ""
                                                    << "" << 2 << QList<int>{};
        QTest::newRow("password of another institution") << u << "an'a%--"
                                                         << ""
                                                         << ""
                                                         << "" << 2 << QList<int>{};
        QTest::newRow("password with quote, % and --") << "anadolu"
                                                       << "an'a%--"
                                                       << ""
                                                       << ""
                                                       << "" << 2 << QList<int>{510};
        QTest::newRow("user as pattern") << "%"
                                         << "pw1"
                                         << ""
                                         << ""
                                         << "" << 2 << QList<int>{};
        QTest::newRow("user with quote and --") << "sgk'--"
                                                << "pw1"
                                                << ""
                                                << ""
                                                << "" << 2 << QList<int>{};
        QTest::newRow("user closing the statement") << "sgk') or 1=1 --"
                                                    << "pw1"
                                                    << ""
                                                    << ""
                                                    << "" << 2 << QList<int>{};
        QTest::newRow("system no with quote and --") << u << p << ""
                                                     << ""
                                                     << "1001'--" << 2 << QList<int>{};
        QTest::newRow("protocol with quote only") << u << p << "x'"
                                                  << ""
                                                  << "" << 2 << QList<int>{};
    }

    void filters()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, protocol);
        QFETCH(QString, patient);
        QFETCH(QString, systemNo);
        QFETCH(int, delivery);
        QFETCH(QList<int>, reports);

        ReportQuery query;
        SearchCriteria c = criteria(user, password);
        c.protocolNo = protocol;
        c.patientName = patient;
        c.systemNo = systemNo;
        c.delivery = delivery;
        runSearch(m_dm->baglan, query, c);
        QVERIFY(query.isOpen());
        QCOMPARE(reportKeys(query), reports);
        QCOMPARE(query.currentIndex(), reports.isEmpty() ? -1 : 0);
        // The tables hold what they held.
        QCOMPARE(m_db->scalar("SELECT count(*) FROM ov.HBS_RAPOR").toInt(), 12);
        QCOMPARE(m_db->scalar("SELECT count(*) FROM ov.HBS_RAPOR WHERE TESLIMDURUMU = 'A'").toInt(), 2);
    }

    void rangeEndsAreInclusiveToTheMinute()
    {
        ReportQuery query;
        SearchCriteria c = criteria();
        c.rangeStart = QStringLiteral("18.06.2016 23:59");
        c.rangeEnd = QStringLiteral("18.06.2016 23:59");
        runSearch(m_dm->baglan, query, c);
        QCOMPARE(reportKeys(query), QList<int>{503});
        // One-digit day and month as the mask allows them.
        c.rangeStart = QStringLiteral(" 1. 6.2016 00:00");
        c.rangeEnd = QStringLiteral(" 1. 6.2016 00:00");
        runSearch(m_dm->baglan, query, c);
        QCOMPARE(reportKeys(query), (QList<int>{505, 508}));
    }

    void rowsComeOrderedByPatientNameAndFirstIsCurrent()
    {
        ReportQuery query;
        QSignalSpy changed(&query, &ReportQuery::dataChange);
        runSearch(m_dm->baglan, query, criteria());
        QStringList names;
        for (int i = 0; i < query.rowCount(); ++i) {
            names << query.row(i).ADISOYADI;
        }
        // Binary order of the embedded engine: "İ" sorts after the ASCII letters.
        QCOMPARE(names,
                 (QStringList{"Ali Veli", "Ayşe Işık", "Can Öztürk", "Zeynep %--", "Zeynep %--", "İsmail O'Brien"}));
        QCOMPARE(query.currentIndex(), 0);
        QCOMPARE(query.currentRow()->ADISOYADI, QStringLiteral("Ali Veli"));
        QVERIFY(changed.count() >= 1);
    }

    void rowFieldsAreTypedWhicheverEngineAnswered()
    {
        ReportQuery query;
        SearchCriteria c = criteria();
        c.systemNo = QStringLiteral("1001");
        runSearch(m_dm->baglan, query, c);
        QCOMPARE(query.rowCount(), 1);
        const ReportRow& r = query.row(0);
        QCOMPARE(r.KODU, std::optional<double>(1001));
        QCOMPARE(r.ADI, QStringLiteral("Ali"));
        QCOMPARE(r.ADISOYADI, QStringLiteral("Ali Veli"));
        QCOMPARE(r.DOGUM_TARIHI, QDateTime(QDate(1970, 3, 4), QTime(0, 0)));
        QCOMPARE(r.TCKIMLIK_NO, std::optional<double>(12345678901.0));
        QCOMPARE(r.ISLEM_TARIHI, QDateTime(QDate(2016, 6, 5), QTime(10, 0)));
        QCOMPARE(r.KULLANICIADISOYADI, QStringLiteral("Gül Kaya"));
        QCOMPARE(r.KURUMTURU, QStringLiteral("Kamu"));
        QVERIFY(r.RAPORADI.isEmpty());
        QCOMPARE(r.KURUMADI, QStringLiteral("Sosyal Güvenlik Kurumu"));
        QCOMPARE(r.DOKTORADISOYADI, QStringLiteral("Murat Işık"));
        QCOMPARE(r.DOKTORTCNO, std::optional<double>(33345678901.0));
        QCOMPARE(r.SERVIS, QStringLiteral("Genel Cerrahi"));
        QCOMPARE(r.POLIKLINIK, QStringLiteral("Dermatoloji Polk."));
        QCOMPARE(r.DOKTOR_KODU, std::optional<double>(12));
        QCOMPARE(r.KULLANICI_KODU, std::optional<double>(1));
        QCOMPARE(r.DURUMU, QStringLiteral("K"));
        QCOMPARE(r.RAPORKODU, std::optional<double>(501));
        QCOMPARE(r.ISLEM_KODU, std::optional<double>(1001));
        QCOMPARE(r.TARIH, QDateTime(QDate(2016, 6, 6), QTime(11, 0)));
        QCOMPARE(r.raporText(), QStringLiteral("rapor metni 501"));
        QCOMPARE(r.raporwebText(), QStringLiteral("web metni 501"));
        QCOMPARE(r.KULLANICI_KODU_1, std::optional<double>(2));
        QCOMPARE(r.TESLIMDURUMU, QStringLiteral("A"));
        QCOMPARE(r.TESLIMTARIHI, QDateTime(QDate(2016, 6, 7), QTime(9, 30)));
        QCOMPARE(r.DOKTOR_KODU_1, std::optional<double>(13));
        QCOMPARE(r.DURUMU_1, QStringLiteral("A"));
        QCOMPARE(r.ARSIVDURUM, QStringLiteral("A"));
        QCOMPARE(r.H_PROTOKOL, QStringLiteral("P1"));

        // By name, without regard to case, typed.
        QCOMPARE(r.value("kodu").toDouble(), 1001.0);
        QCOMPARE(r.value("teslimtarihi").toDateTime(), r.TESLIMTARIHI);
        QCOMPARE(r.text("KODU"), QStringLiteral("1001"));
        QCOMPARE(r.text("RAPORWEB"), QStringLiteral("web metni 501"));
        QCOMPARE(ReportRow::fieldIndex("nope"), -1);

        // Nulls stay null, of the field's type.
        c.systemNo = QStringLiteral("1005");
        runSearch(m_dm->baglan, query, c);
        const ReportRow& n = query.row(0);
        QVERIFY(!n.MALIYIL_KODU.has_value());
        QVERIFY(!n.DOGUM_TARIHI.isValid());
        QVERIFY(n.isNull(ReportRow::fieldIndex("MALIYIL_KODU")));
        QVERIFY(n.value("MALIYIL_KODU").isNull());
        QCOMPARE(n.value("MALIYIL_KODU").typeId(), int(QMetaType::Double));
        QVERIFY(n.DOKTORADISOYADI.isEmpty());
        QVERIFY(n.KURUMTURU == QStringLiteral("Kamu"));
    }

    void fieldsFollowTheSelectList()
    {
        // The names the database gives the columns, with "_1" on a repeat, are the row's field names in order.
        Statement statement(searchStatementLines());
        const Bindings bindings = writeSearchSlots(statement, criteria());
        QSqlQuery result = m_dm->baglan.execute(statement, bindings);
        QVERIFY(result.next());
        const QSqlRecord record = result.record();
        QCOMPARE(record.count(), ReportRow::kFieldCount);
        QStringList seen;
        for (int i = 0; i < record.count(); ++i) {
            QString name = record.fieldName(i).toUpper();
            if (seen.contains(name)) {
                name += QStringLiteral("_1");
            }
            seen << record.fieldName(i).toUpper();
            QCOMPARE(QString::fromLatin1(ReportRow::fields()[static_cast<size_t>(i)].name), name);
            QCOMPARE(ReportRow::fieldIndex(name), i);
        }
    }

    // A number column holding text the engine could not make a number of, or a fraction, an exponent: each
    // reader gives the number the general conversion gives, or none.
    void storedNumbersReadAsTheirValue_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<std::optional<double>>("expected");
        QTest::newRow("fraction") << QVariant(QStringLiteral("12.5")) << std::optional<double>(12.5);
        QTest::newRow("negative") << QVariant(QStringLiteral("-0.25")) << std::optional<double>(-0.25);
        QTest::newRow("exponent") << QVariant(QStringLiteral("1e3")) << std::optional<double>(1000);
        QTest::newRow("large") << QVariant(QStringLiteral("98765432109")) << std::optional<double>(98765432109.0);
        QTest::newRow("spaces") << QVariant(QStringLiteral(" 7 ")) << std::optional<double>(7);
        QTest::newRow("trailing letters") << QVariant(QStringLiteral("12abc")) << std::optional<double>();
        QTest::newRow("hexadecimal") << QVariant(QStringLiteral("0x10")) << std::optional<double>();
        QTest::newRow("word") << QVariant(QStringLiteral("abc")) << std::optional<double>();
        QTest::newRow("null") << QVariant() << std::optional<double>();
    }

    void storedNumbersReadAsTheirValue()
    {
        QFETCH(QVariant, stored);
        QFETCH(std::optional<double>, expected);
        test::TempDatabase db;
        test::fillReportFixture(db);
        Tdm dm;
        dm.OpenConnection({}, {}, {}, db.path());
        db.exec(QStringLiteral("UPDATE ov.HBS_RAPOR SET DOKTOR_KODU = ? WHERE KODU = 501"), {stored});
        ReportQuery query;
        SearchCriteria c = criteria();
        c.systemNo = QStringLiteral("1001");
        runSearch(dm.baglan, query, c);
        QCOMPARE(query.rowCount(), 1);
        QCOMPARE(query.row(0).DOKTOR_KODU_1, expected);
    }

    void bothReadersGiveTheSameRows()
    {
        // The embedded engine is read through its own interface; the driver's reader (Oracle's road) must
        // give the same typed rows.
        ReportQuery query;
        runSearch(m_dm->baglan, query, criteria());
        Statement statement(searchStatementLines());
        const Bindings bindings = writeSearchSlots(statement, criteria());
        QSqlQuery result = m_dm->baglan.execute(statement, bindings);
        int n = 0;
        while (result.next()) {
            const ReportRow viaDriver = ReportRow::fromQuery(result);
            const ReportRow& direct = query.row(n++);
            for (int i = 0; i < ReportRow::kFieldCount; ++i) {
                QCOMPARE(direct.value(i), viaDriver.value(i));
                QCOMPARE(direct.isNull(i), viaDriver.isNull(i));
            }
        }
        QCOMPARE(n, query.rowCount());
    }

    void rowsReadInPartsEndInTheStatementsOrder()
    {
        // One row a part, as a busy window would take them: after every part the list is in order, and
        // the whole equals the engine's own "order by" over the same statement.
        ReportQuery query;
        SearchReader reader(m_dm->baglan, query, criteria());
        std::vector<ReportRow> first;
        bool done = reader.read(first, 1000, 1);
        QCOMPARE(first.size(), size_t(1));
        query.openLoading(std::move(first), reader.rowOrder());
        int parts = 1;
        while (!done) {
            std::vector<ReportRow> more;
            done = reader.read(more, 1000, 1);
            query.append(std::move(more));
            ++parts;
            for (int i = 1; i < query.rowCount(); ++i) {
                QVERIFY(!searchRowLess(query.row(i), query.row(i - 1)));
            }
        }
        query.finishLoading();
        QVERIFY(parts >= 6);

        QStringList engineOrder;
        QList<int> engineKeys;
        QSqlQuery ordered = m_dm->baglan.execute(query.SQL, writeSearchSlots(query.SQL, criteria()));
        while (ordered.next()) {
            engineOrder << ordered.value(QStringLiteral("ADISOYADI")).toString();
            engineKeys << ordered.value(QStringLiteral("RAPORKODU")).toInt();
        }
        QStringList names;
        for (int i = 0; i < query.rowCount(); ++i) {
            names << query.row(i).ADISOYADI;
        }
        QCOMPARE(names, engineOrder);
        std::sort(engineKeys.begin(), engineKeys.end());
        QCOMPARE(reportKeys(query), engineKeys);
    }

    void aReaderLeftHalfWayStopsCleanly()
    {
        // Dropped with rows still unread (a new search, a cancel): nothing hangs, and the next search works.
        for (int taken : {0, 1, 3}) {
            ReportQuery query;
            auto reader = std::make_unique<SearchReader>(m_dm->baglan, query, criteria());
            std::vector<ReportRow> rows;
            if (taken > 0) {
                QVERIFY(!reader->read(rows, 1000, taken));
                QCOMPARE(static_cast<int>(rows.size()), taken);
            }
            reader.reset();
        }
        ReportQuery query;
        runSearch(m_dm->baglan, query, criteria());
        QCOMPARE(query.rowCount(), 6);
    }

    void missingCredentialsChangeNothing_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("no user") << ""
                                 << "pw1"
                                 << "Kullanıcı Adını Giriniz!";
        QTest::newRow("no password") << "sgk"
                                     << ""
                                     << "Şifreyi Giriniz!";
        QTest::newRow("neither") << ""
                                 << ""
                                 << "Kullanıcı Adını Giriniz!";
    }

    void missingCredentialsChangeNothing()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, message);
        ReportQuery query;
        runSearch(m_dm->baglan, query, criteria());
        QCOMPARE(query.rowCount(), 6);
        query.setCurrent(2);
        const QString before = query.SQL.text();
        SearchCriteria c = criteria(user, password);
        c.protocolNo = QStringLiteral("P1");
        try {
            runSearch(m_dm->baglan, query, c);
            QFAIL("search ran without credentials");
        } catch (const Error& error) {
            QCOMPARE(error.message(), message);
        }
        // Not even closed: rows, current row and statement stay.
        QVERIFY(query.isOpen());
        QCOMPARE(query.rowCount(), 6);
        QCOMPARE(query.currentIndex(), 2);
        QCOMPARE(query.SQL.text(), before);
    }

    void blankCredentialsCountAsFilled()
    {
        ReportQuery query;
        runSearch(m_dm->baglan, query, criteria(QStringLiteral(" "), QStringLiteral(" ")));
        QVERIFY(query.isOpen());
        QCOMPARE(query.rowCount(), 0);
        QCOMPARE(query.currentRow(), nullptr);
    }

    // A report text comes whole however many pieces the driver hands it in; past the reader's cap it is an error
    // rather than an allocation of whatever length the driver reports.
    void longTextsReadWholeUpToTheCap()
    {
        test::TempDatabase db;
        test::fillReportFixture(db);
        Tdm dm;
        dm.OpenConnection({}, {}, {}, db.path());
        const QString longText = QString(300000, u'ş') + QStringLiteral("son");
        db.exec(QStringLiteral("UPDATE ov.HBS_RAPOR SET RAPOR = ? WHERE KODU = 501"), {longText});
        ReportQuery query;
        SearchCriteria c = criteria();
        c.systemNo = QStringLiteral("1001");
        runSearch(dm.baglan, query, c);
        QCOMPARE(query.rowCount(), 1);
        QCOMPARE(query.row(0).raporText(), longText);
        if (!test::onDriverRoute()) {
            return; // the cap is the ODBC reader's
        }
        // Two bytes of UTF-8 a character: just past the cap.
        db.exec(QStringLiteral("UPDATE ov.HBS_RAPOR SET RAPOR = ? WHERE KODU = 501"),
                {QString(qsizetype(OdbcRowReader::kMaxValueBytes / 2 + 1), u'ş')});
        try {
            runSearch(dm.baglan, query, c);
            QFAIL("a text past the cap was read");
        } catch (const LayerError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("çok uzun")), qPrintable(e.message()));
        }
    }

    void badTimeFieldShowsTheDatabaseText_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty mask") << "  .  .       :  "
                                    << "ORA-01858";
        QTest::newRow("month 13") << "01.13.2016 00:00"
                                  << "ORA-01843";
        QTest::newRow("hour 24") << "01.06.2016 24:00"
                                 << "ORA-01850";
        QTest::newRow("letters") << "ab.06.2016 00:00"
                                 << "ORA-01858";
        QTest::newRow("quote and -- after the time") << "01.06.2016 00:00'--"
                                                     << "ORA-01830";
    }

    void badTimeFieldShowsTheDatabaseText()
    {
        QFETCH(QString, start);
        QFETCH(QString, error);
        ReportQuery query;
        runSearch(m_dm->baglan, query, criteria());
        QVERIFY(query.rowCount() > 0);
        SearchCriteria c = criteria();
        c.rangeStart = start;
        try {
            runSearch(m_dm->baglan, query, c);
            QFAIL("a bad time field was accepted");
        } catch (const LayerError& e) {
            QVERIFY2(e.message().contains(error), qPrintable(e.message()));
        }
        QVERIFY(!query.isOpen());
        QCOMPARE(query.rowCount(), 0);
        QCOMPARE(query.currentRow(), nullptr);
    }

    void systemNumberWithLettersMatchesNothingOnTheEmbeddedEngine()
    {
        // Oracle refuses "12a" with ORA-01722; the embedded engine compares it as text and finds no row.
        ReportQuery query;
        SearchCriteria c = criteria();
        c.systemNo = QStringLiteral("1001a");
        runSearch(m_dm->baglan, query, c);
        QVERIFY(query.isOpen());
        QCOMPARE(query.rowCount(), 0);
    }

    void searchReconnectsAClosedConnection()
    {
        m_dm->baglan.disconnect();
        ReportQuery query;
        runSearch(m_dm->baglan, query, criteria());
        QCOMPARE(query.rowCount(), 6);
        QVERIFY(m_dm->baglan.isConnected());
    }
};

QTEST_GUILESS_MAIN(SearchTest)
#include "search_test.moc"
