// The search query's rows while a result is read: rows that arrive unordered are put in the result's order,
// the current row stays the row it was, and a result handed over comes back whole.
#include "db/reportquery.h"
#include "db/search.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <algorithm>

using namespace ruduzav;

namespace {

ReportRow patient(int key, const QString& adi, const QString& soyadi)
{
    ReportRow row;
    row.RAPORKODU = key;
    row.ADI = adi;
    row.SOYADI = soyadi;
    row.ADISOYADI = adi + u' ' + soyadi;
    return row;
}

std::vector<ReportRow> rows(std::initializer_list<std::tuple<int, const char*, const char*>> list)
{
    std::vector<ReportRow> out;
    for (const auto& [key, adi, soyadi] : list) {
        out.push_back(patient(key, QString::fromUtf8(adi), QString::fromUtf8(soyadi)));
    }
    return out;
}

QList<int> keys(const ReportQuery& query)
{
    QList<int> out;
    for (int i = 0; i < query.rowCount(); ++i) {
        out << static_cast<int>(query.row(i).RAPORKODU.value_or(-1));
    }
    return out;
}

int currentKey(const ReportQuery& query)
{
    return query.currentRow() ? static_cast<int>(query.currentRow()->RAPORKODU.value_or(-1)) : -1;
}

} // namespace

class ReportQueryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The embedded engine's order of "order by DS.ADI,DS.SOYADI": null first, then by code point (the
    // byte order of UTF-8), the surname where the names are equal.
    void searchOrder_data()
    {
        QTest::addColumn<QString>("adiA");
        QTest::addColumn<QString>("soyadiA");
        QTest::addColumn<QString>("adiB");
        QTest::addColumn<QString>("soyadiB");
        QTest::addColumn<bool>("less");
        QTest::addColumn<bool>("greater");
        const QString null;
        QTest::newRow("name decides") << "Ali"
                                      << "Zorlu"
                                      << "Ayşe"
                                      << "Acar" << true << false;
        QTest::newRow("surname on equal names") << "Ali"
                                                << "Veli"
                                                << "Ali"
                                                << "Acar" << false << true;
        QTest::newRow("equal") << "Ali"
                               << "Veli"
                               << "Ali"
                               << "Veli" << false << false;
        QTest::newRow("shorter first") << "Al"
                                       << "Z"
                                       << "Ali"
                                       << "A" << true << false;
        QTest::newRow("null name first") << null << "Z"
                                         << ""
                                         << "A" << true << false;
        QTest::newRow("null surname first") << "Ali" << null << "Ali"
                                            << "" << true << false;
        QTest::newRow("capitals before small letters") << "Zeynep"
                                                       << ""
                                                       << "ali"
                                                       << "" << true << false;
        QTest::newRow("İ after every ASCII letter") << "İsmail"
                                                    << ""
                                                    << "Zeynep"
                                                    << "" << false << true;
        QTest::newRow("Ç after Z") << "Çiğdem"
                                   << ""
                                   << "Zeynep"
                                   << "" << false << true;
        QTest::newRow("past the key's length") << "Abdurrahman"
                                               << "Zeki"
                                               << "Abdurrahmanoğlu"
                                               << "A" << true << false;
        QTest::newRow("surname past the key") << "Ali"
                                              << "Karabulutoğlu"
                                              << "Ali"
                                              << "Karabulut" << false << true;
        QTest::newRow("U+DFFF and U+DFFE")
            << QString::fromUtf8("A\U0001F7FF") << "" << QString::fromUtf8("A\U0001F7FE") << "" << false << true;
        // UTF-16 would put the surrogate pair of U+1F600 before U+FB01; the engine puts it after.
        QTest::newRow("beyond U+FFFF after U+FB01")
            << QString::fromUtf8("A\U0001F600") << "" << QString::fromUtf8("A\uFB01") << "" << false << true;
    }

    void searchOrder()
    {
        QFETCH(QString, adiA);
        QFETCH(QString, soyadiA);
        QFETCH(QString, adiB);
        QFETCH(QString, soyadiB);
        QFETCH(bool, less);
        QFETCH(bool, greater);
        const ReportRow a = patient(1, adiA, soyadiA);
        const ReportRow b = patient(2, adiB, soyadiB);
        QCOMPARE(searchRowLess(a, b), less);
        QCOMPARE(searchRowLess(b, a), greater);
        // The short key never orders the pair against the full comparison.
        const ReportQuery::OrderKey ka = searchRowKey(a);
        const ReportQuery::OrderKey kb = searchRowKey(b);
        QVERIFY(!(ka < kb) || less);
        QVERIFY(!(kb < ka) || greater);

        // The engine itself orders the pair the same way.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("order"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(db.open());
        {
            QSqlQuery q(db);
            QVERIFY(q.prepare(QStringLiteral("SELECT k FROM (SELECT 1 k, ? a, ? b UNION ALL SELECT 2, ?, ?) "
                                             "ORDER BY a, b, k DESC")));
            for (const QString& v : {adiA, soyadiA, adiB, soyadiB}) {
                q.addBindValue(v.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(v));
            }
            QVERIFY(q.exec());
            QVERIFY(q.next());
            const int first = q.value(0).toInt();
            // With k descending, an equal pair puts 2 first.
            QCOMPARE(first, less ? 1 : 2);
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("order"));
    }

    void rowsArrivingUnorderedTakeTheirPlaces()
    {
        ReportQuery query;
        QSignalSpy added(&query, &ReportQuery::rowsAdded);
        query.openLoading(rows({{1, "Zeynep", "Kaya"}, {2, "Ali", "Veli"}}), searchRowOrder());
        QVERIFY(query.isLoading());
        QCOMPARE(keys(query), (QList<int>{2, 1}));
        QCOMPARE(currentKey(query), 2);

        query.append(rows({{3, "Can", "Öztürk"}, {4, "Ali", "Acar"}, {5, "Zeynep", "Kaya"}}));
        // Equal rows keep their arrival order: 5 after 1.
        QCOMPARE(keys(query), (QList<int>{4, 2, 3, 1, 5}));
        QCOMPARE(added.count(), 1);
        QCOMPARE(added.at(0).at(0).value<std::vector<int>>(), (std::vector<int>{0, 2, 4}));
        // Nobody chose a row: the first row of the result is current, whichever it is now.
        QCOMPARE(query.currentIndex(), 0);
        QCOMPARE(currentKey(query), 4);

        // A row chosen while the rest arrives stays current, at its new index.
        query.setCurrent(2); // Can
        QSignalSpy current(&query, &ReportQuery::currentChanged);
        QSignalSpy data(&query, &ReportQuery::dataChange);
        query.append(rows({{6, "Ayşe", "Işık"}, {7, "Ahmet", "Er"}}));
        QCOMPARE(keys(query), (QList<int>{7, 4, 2, 6, 3, 1, 5}));
        QCOMPARE(currentKey(query), 3);
        QCOMPARE(query.currentIndex(), 4);
        QCOMPARE(current.count(), 1);
        QCOMPARE(current.at(0).at(0).toInt(), 4);
        QCOMPARE(data.count(), 0); // the same row: the viewer need not read it again

        query.finishLoading();
        QVERIFY(!query.isLoading());
        // Once read, a result orders nothing more: a row added now goes at the end.
        query.append(rows({{8, "Aaron", "A"}}));
        QCOMPARE(keys(query).last(), 8);
    }

    void aChosenFirstRowStaysCurrent()
    {
        // Chosen while it was current already (the clerk clicked the only row shown): it does not give way.
        ReportQuery query;
        query.openLoading(rows({{1, "Zeynep", ""}}), searchRowOrder());
        query.keepCurrent();
        QSignalSpy data(&query, &ReportQuery::dataChange);
        query.append(rows({{2, "Ali", ""}}));
        QCOMPARE(currentKey(query), 1);
        QCOMPARE(query.currentIndex(), 1);
        QCOMPARE(data.count(), 0);
    }

    void partsOfAnyShapeEndInTheOrderOfOneSort()
    {
        // Names that share long beginnings, repeat, are null or empty, and go past U+FFFF, in parts of
        // random sizes: the result is the one stable sort of all rows in arrival order.
        const QStringList names{QString(),
                                "",
                                "A",
                                "Ab",
                                "Abdurrahman",
                                "Abdurrahmanoğlu",
                                "Ali",
                                "ali",
                                "Çağrı",
                                "İsmail",
                                "Işıl",
                                "Zeynep",
                                QString::fromUtf8("Z\U0001F600"),
                                QString::fromUtf8("Z\uFB01")};
        QRandomGenerator random(20261213);
        std::vector<ReportRow> all;
        for (int i = 0; i < 3000; ++i) {
            all.push_back(patient(i, names[random.bounded(names.size())], names[random.bounded(names.size())]));
        }
        std::vector<ReportRow> expected = all;
        std::stable_sort(expected.begin(), expected.end(), searchRowLess);

        ReportQuery query;
        size_t at = 0;
        auto part = [&] {
            const size_t n = std::min(all.size() - at, static_cast<size_t>(1 + random.bounded(400)));
            std::vector<ReportRow> rows(all.begin() + static_cast<std::ptrdiff_t>(at),
                                        all.begin() + static_cast<std::ptrdiff_t>(at + n));
            at += n;
            return rows;
        };
        query.openLoading(part(), searchRowOrder());
        while (at < all.size()) {
            query.append(part());
        }
        query.finishLoading();
        QCOMPARE(query.rowCount(), static_cast<int>(expected.size()));
        for (int i = 0; i < query.rowCount(); ++i) {
            QCOMPARE(query.row(i).RAPORKODU, expected[static_cast<size_t>(i)].RAPORKODU);
        }
    }

    void rowsInTheResultsOrderGoAtTheEnd()
    {
        ReportQuery query;
        QSignalSpy added(&query, &ReportQuery::rowsAdded);
        query.openLoading(rows({{1, "Zeynep", ""}}));
        query.append(rows({{2, "Ali", ""}, {3, "Can", ""}}));
        QCOMPARE(keys(query), (QList<int>{1, 2, 3}));
        QCOMPARE(added.at(0).at(0).value<std::vector<int>>(), (std::vector<int>{1, 2}));
        QCOMPARE(currentKey(query), 1);
    }

    void openWithAnOrderSortsOnce()
    {
        ReportQuery query;
        query.open(rows({{1, "Zeynep", ""}, {2, "Ali", "B"}, {3, "Ali", "A"}, {4, "Ali", "B"}}), searchRowOrder());
        QCOMPARE(keys(query), (QList<int>{3, 2, 4, 1}));
        QCOMPARE(currentKey(query), 3);
        QVERIFY(!query.isLoading());
    }

    void aResultHandedOverComesBackWhole()
    {
        ReportQuery query;
        query.open(rows({{1, "Ali", ""}, {2, "Can", ""}, {3, "Zeynep", ""}}));
        query.setCurrent(1);
        const ReportRow* address = query.currentRow();
        ReportQuery::Result result = query.takeResult();
        QVERIFY(!query.isOpen());
        QCOMPARE(query.rowCount(), 0);

        query.openLoading(rows({{9, "Nuri", ""}}), searchRowOrder());
        query.close();
        query.restore(std::move(result));
        QVERIFY(query.isOpen());
        QCOMPARE(keys(query), (QList<int>{1, 2, 3}));
        QCOMPARE(currentKey(query), 2);
        // Handed over and back without moving a row.
        QCOMPARE(query.currentRow(), address);

        // A closed result comes back closed.
        query.close();
        ReportQuery::Result closed = query.takeResult();
        query.open(rows({{4, "Ali", ""}}));
        query.restore(std::move(closed));
        QVERIFY(!query.isOpen());
    }

    void setRowChangesTheRowWhereverItStands()
    {
        ReportQuery query;
        query.openLoading(rows({{1, "Zeynep", ""}}), searchRowOrder());
        query.append(rows({{2, "Ali", ""}}));
        ReportRow changed = query.row(1);
        changed.TESLIMDURUMU = QStringLiteral("A");
        QSignalSpy rowChanged(&query, &ReportQuery::rowChanged);
        query.setRow(1, changed);
        QCOMPARE(query.row(1).TESLIMDURUMU, QStringLiteral("A"));
        QCOMPARE(query.row(0).TESLIMDURUMU, QString());
        QCOMPARE(rowChanged.count(), 1);
    }
};

QTEST_GUILESS_MAIN(ReportQueryTest)
#include "reportquery_test.moc"
