// The search's feed without the window: rows arrive in parts on the event loop, a cancel brings back what was
// shown before, a failed search leaves the list closed.

#include "app/searchfeed.h"
#include "common/error.h"
#include "tests/app/listparts.h"

#include <QApplication>
#include <QSignalSpy>

using namespace ruduzav;

class SearchFeedTest : public QObject
{
    Q_OBJECT

private:
    QStringList m_errors;

    std::unique_ptr<SearchFeed> feedOf(ReportQuery& query)
    {
        return std::make_unique<SearchFeed>(query, [this](const std::function<void()>& step) {
            try {
                step();
            } catch (const Failure& failure) {
                m_errors << failure.message();
            }
        });
    }

    /// One row a part, every 5 ms: a search of the fixture takes several turns of the event loop.
    static SearchFeed::Pace slow() { return {1, 25, 5, 2000, 1}; }

    /// Report keys of the query in its order, and the current one.
    static QString state(const ReportQuery& query)
    {
        QStringList keys;
        for (int i = 0; i < query.rowCount(); ++i) {
            keys << QString::number(query.row(i).RAPORKODU.value_or(-1));
        }
        const ReportRow* current = query.currentRow();
        return keys.join(u',') + QStringLiteral(" @") +
               (current ? QString::number(current->RAPORKODU.value_or(-1)) : QStringLiteral("-"));
    }

private Q_SLOTS:
    void init() { m_errors.clear(); }

    void partsArriveInTheSearchsOrder()
    {
        // Read in parts, the list ends as the whole search gives it at once.
        test::ListParts parts;
        ReportQuery whole;
        runSearch(parts.dm.baglan, whole, test::ListParts::criteria());
        auto feed = feedOf(parts.query);
        QSignalSpy reading(feed.get(), &SearchFeed::readingChanged);
        feed->setPace(slow());
        feed->start(parts.dm.baglan, test::ListParts::criteria());
        QVERIFY(feed->isReading());
        QVERIFY(parts.query.isLoading());
        QVERIFY(parts.query.rowCount() < whole.rowCount());
        QVERIFY(QApplication::overrideCursor());
        QTRY_VERIFY(!feed->isReading());
        QVERIFY(m_errors.isEmpty());
        QCOMPARE(state(parts.query), state(whole));
        QVERIFY(!parts.query.isLoading());
        QCOMPARE(reading.size(), 2);
        QCOMPARE(reading.at(0).at(0).toBool(), true);
        QCOMPARE(reading.at(1).at(0).toBool(), false);
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!feed->cancel());

        // A search that reads at once sends nothing.
        feed->setPace({});
        feed->start(parts.dm.baglan, test::ListParts::criteria(1));
        QVERIFY(!feed->isReading());
        QCOMPARE(reading.size(), 2);
        QVERIFY(parts.query.rowCount() > 0);
    }

    void cancelBringsBackWhatWasShownBefore()
    {
        // Shown: the waiting reports, the third one current. Two more searches start, the second while the
        // first still reads; the cancel brings back the waiting reports with their current row.
        test::ListParts parts;
        auto feed = feedOf(parts.query);
        feed->start(parts.dm.baglan, test::ListParts::criteria(1));
        QVERIFY(!feed->isReading());
        parts.query.setCurrent(2);
        const QString before = state(parts.query);
        QVERIFY2(before.endsWith(QStringLiteral("@") + QString::number(parts.query.row(2).RAPORKODU.value_or(-1))),
                 qPrintable(before));

        feed->setPace(slow());
        feed->start(parts.dm.baglan, test::ListParts::criteria(2));
        QVERIFY(feed->isReading());
        feed->start(parts.dm.baglan, test::ListParts::criteria(0));
        QVERIFY(feed->isReading());
        QVERIFY(feed->cancel());
        QVERIFY(!feed->isReading());
        QCOMPARE(state(parts.query), before);
        QVERIFY(!parts.query.isLoading());
        QVERIFY(!QApplication::overrideCursor());
        // Nothing of the dropped searches arrives later.
        QTest::qWait(100);
        QCOMPARE(state(parts.query), before);
        QVERIFY(m_errors.isEmpty());
    }

    void failedSearchLeavesTheListClosed()
    {
        test::ListParts parts;
        parts.search();
        auto feed = feedOf(parts.query);
        QSignalSpy reading(feed.get(), &SearchFeed::readingChanged);
        SearchCriteria bad = test::ListParts::criteria();
        bad.rangeStart = QStringLiteral("31.02.2016 00:00");
        bool threw = false;
        try {
            feed->start(parts.dm.baglan, bad);
        } catch (const LayerError&) {
            threw = true;
        }
        QVERIFY(threw);
        QVERIFY(!feed->isReading());
        QVERIFY(!parts.query.isOpen());
        QCOMPARE(parts.query.rowCount(), 0);
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(reading.size(), 0);
    }
};

QTEST_MAIN(SearchFeedTest)
#include "searchfeed_test.moc"
