#include "app/reportlistmodel.h"
#include "app/rowfilter.h"

#include <QTest>
#include <algorithm>

using namespace ruduzav;

class RowFilterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void folding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::newRow("dotted capital") << "İSTANBUL"
                                        << "istanbul";
        QTest::newRow("dotless capital") << "IĞDIR"
                                         << "ığdır";
        QTest::newRow("Turkish capitals") << "ŞÇÖÜĞ"
                                          << "şçöüğ";
        QTest::newRow("small letters stay") << "ıişçöüğ"
                                            << "ıişçöüğ";
        QTest::newRow("digits and signs") << "P-12/2016 %_"
                                          << "p-12/2016 %_";
    }

    void folding()
    {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(foldTurkish(text), folded);
    }

    void matching_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<bool>("matches");
        QTest::newRow("empty filter") << ""
                                      << "anything" << false << true;
        QTest::newRow("exact") << "Ali Veli"
                               << "Ali Veli" << false << true;
        QTest::newRow("exact ignores case") << "ali veli"
                                            << "ALI VELI" << false << false;
        QTest::newRow("I goes with ı") << "alı velı"
                                       << "ALI VELI" << false << true;
        QTest::newRow("İ goes with i") << "İSMAİL"
                                       << "ismail" << false << true;
        QTest::newRow("I is not i") << "ISMAIL"
                                    << "İsmail" << false << false;
        QTest::newRow("Ş and ş") << "ayşe işik"
                                 << "AYŞE İŞİK" << false << true;
        QTest::newRow("no substring without pattern") << "Ali"
                                                      << "Ali Veli" << false << false;
        QTest::newRow("percent") << "ali%"
                                 << "Ali Veli" << false << true;
        QTest::newRow("percent inside") << "%ış%"
                                        << "Ayşe Işık" << false << true;
        QTest::newRow("percent no match") << "%xyz%"
                                          << "Ayşe Işık" << false << false;
        QTest::newRow("underscore one character") << "al_ vel_"
                                                  << "Ali Veli" << false << true;
        QTest::newRow("underscore not two") << "a_ veli"
                                            << "Ali Veli" << false << false;
        QTest::newRow("only percent") << "%"
                                      << "" << false << true;
        QTest::newRow("backtracking") << "%a%b"
                                      << "aaaaab" << false << true;
        QTest::newRow("backtracking fails") << "%a%b"
                                            << "aaaaac" << false << false;
        QTest::newRow("picked value with percent is no pattern") << "Zeynep %--"
                                                                 << "Zeynep x--" << true << false;
        QTest::newRow("picked value with percent matches itself") << "Zeynep %--"
                                                                  << "zeynep %--" << true << true;
        QTest::newRow("typed value with percent is a pattern") << "Zeynep %--"
                                                               << "Zeynep x--" << false << true;
        QTest::newRow("date shown") << "05.06.2016 10:00"
                                    << "05.06.2016 10:00" << false << true;
        QTest::newRow("date pattern") << "%.06.2016%"
                                      << "05.06.2016 10:00" << false << true;
        QTest::newRow("day of a date") << "05.06.2016%"
                                       << "05.06.2016" << false << true;
        QTest::newRow("(Boş) keeps empty") << "(Boş)"
                                           << "" << true << true;
        QTest::newRow("(Boş) drops filled") << "(Boş)"
                                            << "A" << true << false;
        QTest::newRow("(Boş) typed") << "(Boş)"
                                     << "" << false << true;
        QTest::newRow("(Dolu) keeps filled") << "(Dolu)"
                                             << "A" << true << true;
        QTest::newRow("(Dolu) drops empty") << "(Dolu)"
                                            << "" << true << false;
    }

    void turkishAlphabeticalOrder()
    {
        // Each text sorts strictly before the next one.
        const QStringList ordered{"",  " Z",    "-a", "1", "10", "9",    "a", "ab", "Abc",  "b", "c",    "Cz",
                                  "ç", "Çağrı", "d",  "e", "g",  "ğ",    "h", "ı",  "Işık", "i", "İnci", "izmir",
                                  "o", "ö",     "Öz", "s", "ş",  "Şule", "u", "ü",  "Ümit", "v", "y",    "z"};
        for (int i = 1; i < ordered.size(); ++i) {
            QVERIFY2(turkishSortKey(ordered[i - 1]) < turkishSortKey(ordered[i]),
                     qPrintable(ordered[i - 1] + QStringLiteral(" < ") + ordered[i]));
        }
        QStringList shuffled = ordered;
        std::reverse(shuffled.begin(), shuffled.end());
        std::sort(shuffled.begin(), shuffled.end(),
                  [](const QString& a, const QString& b) { return turkishSortKey(a) < turkishSortKey(b); });
        QCOMPARE(shuffled, ordered);
        // Case and marks aside: I goes with ı, İ with i, â with a.
        QCOMPARE(turkishSortKey(foldTurkish(QStringLiteral("IŞIK"))), turkishSortKey(QStringLiteral("ışık")));
        QCOMPARE(turkishSortKey(QStringLiteral("İZMİR")), turkishSortKey(QStringLiteral("izmir")));
        QCOMPARE(turkishSortKey(QStringLiteral("Hâkim")), turkishSortKey(QStringLiteral("hakim")));
        QVERIFY(turkishSortKey(QStringLiteral("ISPARTA")) < turkishSortKey(QStringLiteral("İSTANBUL")));
    }

    void matching()
    {
        QFETCH(QString, filter);
        QFETCH(QString, value);
        QFETCH(bool, exact);
        QFETCH(bool, matches);
        const ColumnFilter f(filter, exact);
        QCOMPARE(f.matchesFolded(foldTurkish(value)), matches);
    }

    void listDates_data()
    {
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("null") << QDateTime() << "";
        QTest::newRow("midnight shows its time") << QDateTime(QDate(2016, 6, 1), QTime(0, 0)) << "01.06.2016 00:00";
        QTest::newRow("time") << QDateTime(QDate(2016, 6, 18), QTime(23, 59, 30)) << "18.06.2016 23:59";
        QTest::newRow("seconds only") << QDateTime(QDate(2030, 1, 2), QTime(0, 0, 5)) << "02.01.2030 00:00";
    }

    void listDates()
    {
        QFETCH(QDateTime, value);
        QFETCH(QString, shown);
        QCOMPARE(listDateText(value), shown);
    }
};

QTEST_GUILESS_MAIN(RowFilterTest)
#include "rowfilter_test.moc"
