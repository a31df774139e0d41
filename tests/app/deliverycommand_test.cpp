// "Teslim Al" without the window: over a selection it asks first and keeps the dates of reports received
// already; one row is marked and the next waiting one in the list's order becomes current.

#include "app/deliverycommand.h"
#include "common/dialogs.h"
#include "common/error.h"
#include "tests/app/listparts.h"

using namespace ruduzav;

class DeliveryCommandTest : public QObject
{
    Q_OBJECT

private:
    QStringList m_told;

    std::unique_ptr<DeliveryCommand> commandOf(test::ListParts& parts)
    {
        return std::make_unique<DeliveryCommand>(&parts.window, parts.query, *parts.grid, nullptr,
                                                 [this](const QString& text) { m_told << text; });
    }

private Q_SLOTS:
    void init()
    {
        Dialogs::setRecording(true);
        Dialogs::clearShown();
        m_told.clear();
    }

    void severalRowsAskFirstAndKeepReceivedDates_data()
    {
        QTest::addColumn<QList<int>>("reports");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QList<int>>("marked");
        // 501 and 505 are received already (501 on 07.06.2016 09:30); 502 and 503 wait.
        QTest::newRow("all received") << QList<int>{501, 505} << true << QString() << "Teslim alınacak rapor yok"
                                      << QList<int>{};
        QTest::newRow("answered no") << QList<int>{501, 502, 503} << false
                                     << "Seçilen 2 rapor teslim alınacak.\n1 rapor zaten teslim alınmış; teslim "
                                        "tarihi değiştirilmeyecek.\n\nDevam edilsin mi?"
                                     << "Teslim alma iptal edildi" << QList<int>{};
        QTest::newRow("answered yes") << QList<int>{501, 502, 503} << true
                                      << "Seçilen 2 rapor teslim alınacak.\n1 rapor zaten teslim alınmış; teslim "
                                         "tarihi değiştirilmeyecek.\n\nDevam edilsin mi?"
                                      << "2 rapor teslim alındı, 1 zaten alınmıştı" << QList<int>{502, 503};
        QTest::newRow("two received") << QList<int>{501, 505, 502} << true
                                      << "Seçilen 1 rapor teslim alınacak.\n2 rapor zaten teslim alınmış; teslim "
                                         "tarihleri değiştirilmeyecek.\n\nDevam edilsin mi?"
                                      << "1 rapor teslim alındı, 2 zaten alınmıştı" << QList<int>{502};
        QTest::newRow("only waiting") << QList<int>{502, 508} << true
                                      << "Seçilen 2 rapor teslim alınacak.\n\nDevam edilsin mi?"
                                      << "2 rapor teslim alındı" << QList<int>{502, 508};
    }

    void severalRowsAskFirstAndKeepReceivedDates()
    {
        QFETCH(QList<int>, reports);
        QFETCH(bool, answer);
        QFETCH(QString, question);
        QFETCH(QString, told);
        QFETCH(QList<int>, marked);
        test::ListParts parts;
        parts.search();
        QVERIFY(parts.setServerClock(QStringLiteral("2030-01-02 03:04:05")));
        QMap<int, QString> before;
        for (const int key : {501, 502, 503, 505, 508, 511}) {
            before[key] = parts.delivery(key);
        }
        parts.clickRow(parts.viewRowOf(reports.first()));
        for (const int key : reports.mid(1)) {
            parts.clickRow(parts.viewRowOf(key), Qt::ControlModifier);
        }
        QCOMPARE(parts.grid->selectedQueryRows().size(), size_t(reports.size()));
        Dialogs::setNextAnswer(answer);
        auto command = commandOf(parts);
        command->run(parts.dm);

        QCOMPARE(Dialogs::shownQuestions(), question.isEmpty() ? QStringList() : QStringList{question});
        QCOMPARE(m_told, QStringList{told});
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            const QString now = parts.delivery(it.key());
            QCOMPARE(now, marked.contains(it.key()) ? QStringLiteral("A|2030-01-02 03:04:05") : it.value());
            // The list shows what is stored.
            const ReportRow& row = parts.query.row(parts.model.queryRow(parts.viewRowOf(it.key())));
            QCOMPARE(row.TESLIMDURUMU.isEmpty(), now.startsWith(u'|'));
        }
        QCOMPARE(before[501], QStringLiteral("A|2016-06-07 09:30:00"));
        // A summary ends every run that got past its question.
        const bool wentOn = answer || question.isEmpty();
        QCOMPARE(Dialogs::shownInformation().size(), wentOn ? 1 : 0);
    }

    void oneRowMovesToTheNextWaitingInTheListsOrder()
    {
        // Newest report first.
        test::ListParts parts;
        parts.search();
        QVERIFY(parts.setServerClock(QStringLiteral("2030-01-02 03:04:05")));
        parts.model.sort(6, Qt::DescendingOrder);
        const QList<int> order = parts.shownReports();
        QList<int> waiting;
        for (const int key : order) {
            if (parts.delivery(key).startsWith(u'|')) {
                waiting << key;
            }
        }
        QVERIFY2(waiting.size() >= 3, qPrintable(QString::number(waiting.size())));
        auto command = commandOf(parts);
        // From the second waiting one to the third, then past the last back to the first at the top.
        parts.clickRow(parts.viewRowOf(waiting[1]));
        command->run(parts.dm);
        QCOMPARE(parts.currentReport(), waiting[2]);
        parts.clickRow(parts.viewRowOf(waiting.last()));
        command->run(parts.dm);
        QCOMPARE(parts.currentReport(), waiting[0]);
        QVERIFY(parts.grid->viewport()->rect().intersects(
            parts.grid->visualRect(parts.model.index(parts.viewRowOf(waiting[0]), 1))));
        QCOMPARE(m_told,
                 QStringList({QStringLiteral("1 rapor teslim alındı"), QStringLiteral("1 rapor teslim alındı")}));
        QVERIFY(Dialogs::shownQuestions().isEmpty());

        // The last waiting report marked: it stays current, nothing else waits.
        for (const int key : waiting) {
            if (key != waiting[0] && parts.delivery(key).startsWith(u'|')) {
                parts.clickRow(parts.viewRowOf(key));
                command->run(parts.dm);
            }
        }
        parts.clickRow(parts.viewRowOf(waiting[0]));
        command->run(parts.dm);
        QCOMPARE(parts.currentReport(), waiting[0]);
        QCOMPARE(parts.model.waitingShown(), 0);
    }
};

QTEST_MAIN(DeliveryCommandTest)
#include "deliverycommand_test.moc"
