#include "enginefixture.h"

#include <QRegularExpression>
#include <algorithm>

using namespace ruduzav;
using namespace ruduzav::report;
using ruduzav::test::itemsWithText;
using ruduzav::test::listDataset;
using ruduzav::test::near;
using ruduzav::test::prepare;

namespace {

// Texts of a page from top to bottom, left to right.
std::vector<const PageItem*> textItems(const RenderedPage& page)
{
    std::vector<const PageItem*> texts;
    for (const PageItem& item : page.items) {
        if (item.kind == PageItem::Kind::Text && !item.text.isEmpty()) {
            texts.push_back(&item);
        }
    }
    std::stable_sort(texts.begin(), texts.end(), [](const PageItem* a, const PageItem* b) {
        if (std::abs(a->rect.top() - b->rect.top()) > 0.01) {
            return a->rect.top() < b->rect.top();
        }
        return a->rect.left() < b->rect.left();
    });
    return texts;
}

QStringList texts(const RenderedPage& page)
{
    QStringList out;
    for (const PageItem* item : textItems(page)) {
        out << item->text;
    }
    return out;
}

const PageItem* single(const RenderedPage& page, const QString& text)
{
    const auto found = itemsWithText(page, text);
    return found.size() == 1 ? found.front() : nullptr;
}

std::unique_ptr<MemoryDataSource> rows(const std::vector<std::vector<QVariant>>& records)
{
    auto source = std::make_unique<MemoryDataSource>(
        QStringLiteral("liste"),
        QStringList{QStringLiteral("ADI"), QStringLiteral("GRUP"), QStringLiteral("METIN"), QStringLiteral("SAYI")});
    for (const auto& record : records) {
        source->addRecord(record);
    }
    return source;
}

QStringList names(int count, const QString& prefix = QStringLiteral("Hasta "))
{
    QStringList list;
    for (int i = 1; i <= count; ++i) {
        list << prefix + QString::number(i);
    }
    return list;
}

} // namespace

class CoverageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aggregatesInFootersAndSummaries()
    {
        const auto source = listDataset(names(5), {"A", "A", "B", "B", "B"});
        const PreparedReport report = prepare(QStringLiteral("aggregates.fr3"), source.get());
        QCOMPARE(report.pages.size(), size_t(1));
        const QStringList expected{"H:A", "K:1",  "Y:1", "K:2",  "Y:3",       "G:3/2/3", "H:B",      "K:3", "Y:6",
                                   "K:4", "Y:10", "K:5", "Y:15", "G:12/3/12", "F:3/1/5", "S:15/0/5", "P:15"};
        QCOMPARE(texts(report.pages[0]), expected);
        QVERIFY2(report.warnings.isEmpty(), qPrintable(report.warnings.join(u'\n')));
    }

    void pageFooterSumsItsOwnPage()
    {
        const auto source = listDataset(names(40), QStringList(40, QStringLiteral("A")));
        const PreparedReport report = prepare(QStringLiteral("aggregates.fr3"), source.get());
        QVERIFY(report.pages.size() >= 3);
        double total = 0;
        for (const RenderedPage& page : report.pages) {
            double onPage = 0;
            double footer = -1;
            for (const QString& text : texts(page)) {
                if (text.startsWith(QLatin1String("K:"))) {
                    onPage += text.mid(2).toDouble();
                } else if (text.startsWith(QLatin1String("P:"))) {
                    footer = text.mid(2).toDouble();
                }
            }
            QCOMPARE(footer, onPage);
            total += onPage;
        }
        QCOMPARE(total, 820.0);
        QVERIFY(texts(report.pages.back()).contains(QStringLiteral("F:20,5/1/40")));
    }

    void bandFilterLeavesRowsOut()
    {
        const auto source = rows({{"Bir", "A", "", 1.0},
                                  {"İki", "B", "", 2.0},
                                  {"Üç", "A", "P", 3.0},
                                  {"Dört", "A", "", 4.0},
                                  {"Beş", "B", "", 5.0},
                                  {"Altı", "A", QVariant(), 6.0}});
        const PreparedReport report = prepare(QStringLiteral("band_filter.fr3"), source.get());
        const QStringList all = texts(report.pages.at(0));
        QCOMPARE(all.mid(0, 3), (QStringList{"1. Bir", "2. Dört", "3. Altı"}));
        // A filter that cannot be evaluated prints every record and says so.
        QCOMPARE(all.filter(QRegularExpression(QStringLiteral("^B:"))).size(), 6);
        QVERIFY2(report.warnings.join(u'\n').contains(QStringLiteral("MasterData2")),
                 qPrintable(report.warnings.join(u'\n')));
        QCOMPARE(all.last(), QStringLiteral("S:3/11"));
    }

    void groupKeepsTogetherOnTheNextPage()
    {
        QStringList groups;
        for (const char* g : {"A", "B", "C"}) {
            for (int i = 1; i <= 6; ++i) {
                groups << QString::fromLatin1(g) + QString::number(i);
            }
        }
        const auto source = listDataset(names(18), groups);
        const PreparedReport report = prepare(QStringLiteral("group_keep.fr3"), source.get());
        QCOMPARE(report.pages.size(), size_t(2));
        const QStringList first = texts(report.pages[0]);
        const QStringList second = texts(report.pages[1]);
        QCOMPARE(first.filter(QRegularExpression(QStringLiteral("^H:"))), (QStringList{"H:A", "H:B"}));
        QCOMPARE(second.first(), QStringLiteral("H:C"));
        QCOMPARE(second.size(), 8);
        QCOMPARE(second.last(), QStringLiteral("G:6"));
    }

    void bandColumnsPutRecordsSideBySide()
    {
        const auto source = listDataset(names(7));
        const PreparedReport report = prepare(QStringLiteral("band_columns.fr3"), source.get());
        const RenderedPage& page = report.pages.at(0);
        // 60 mm columns with a 1 mm gap, three a row; each record 5 mm and its child 3 mm.
        const double left[] = {10, 71, 132};
        for (int i = 0; i < 7; ++i) {
            const PageItem* item = single(page, QStringLiteral("Hasta %1").arg(i + 1));
            QVERIFY2(item, qPrintable(QString::number(i)));
            QVERIFY2(near(item->rect.left(), left[i % 3]), qPrintable(QString::number(item->rect.left())));
            QVERIFY(near(item->rect.top(), 10 + 8 * (i / 3)));
            // The child band prints under its record, in the same column.
            const PageItem* child = single(page, QStringLiteral("#%1").arg(i + 1));
            QVERIFY(child && near(child->rect.left(), left[i % 3]) && near(child->rect.top(), 15 + 8 * (i / 3)));
        }
        const PageItem* summary = single(page, QStringLiteral("S:7"));
        QVERIFY(summary && near(summary->rect.top(), 34));
    }

    void pageColumnsFlowDownThenAcross()
    {
        const auto source = listDataset(names(40));
        const PreparedReport report = prepare(QStringLiteral("page_columns.fr3"), source.get());
        QCOMPARE(report.pages.size(), size_t(2));
        const RenderedPage& page = report.pages[0];
        const PageItem* first = single(page, QStringLiteral("Hasta 1"));
        const PageItem* lastOfColumn = single(page, QStringLiteral("Hasta 15"));
        const PageItem* secondColumn = single(page, QStringLiteral("Hasta 16"));
        QVERIFY(first && lastOfColumn && secondColumn);
        QVERIFY(near(first->rect.left(), 10) && near(first->rect.top(), 15));
        QVERIFY(near(lastOfColumn->rect.left(), 10) && near(lastOfColumn->rect.top(), 85));
        QVERIFY(near(secondColumn->rect.left(), 105) && near(secondColumn->rect.top(), 15));
        QVERIFY(single(report.pages[1], QStringLiteral("Hasta 31")));
        QVERIFY(near(single(report.pages[1], QStringLiteral("Hasta 31"))->rect.left(), 10));
        // The page header spans the page.
        const PageItem* header = single(report.pages[1], QStringLiteral("İKİ SÜTUNLU LİSTE"));
        QVERIFY(header && near(header->rect.left(), 10));
    }

    void subreportPlacesAnotherPage()
    {
        const auto source = listDataset({QStringLiteral("ALFA"), QStringLiteral("BETA"), QStringLiteral("GAMA")});
        const PreparedReport report = prepare(QStringLiteral("subreport.fr3"), source.get());
        QCOMPARE(report.pages.size(), size_t(1));
        const RenderedPage& page = report.pages[0];
        const char* expected[] = {"ALFA", "BETA", "GAMA", "Toplam 3"};
        for (int i = 0; i < 4; ++i) {
            const PageItem* item = single(page, QString::fromUtf8(expected[i]));
            QVERIFY2(item, expected[i]);
            QVERIFY(near(item->rect.left(), 110) && near(item->rect.top(), 20 + 5 * i));
        }
        // The object grew from 10 to 20 mm and pushed what lies below it.
        const PageItem* below = single(page, QStringLiteral("ALT SATIR"));
        QVERIFY(below && near(below->rect.top(), 45));
        QVERIFY2(report.warnings.isEmpty(), qPrintable(report.warnings.join(u'\n')));
    }

    void brokenAggregatesAndSubreportsWarn()
    {
        const auto source = listDataset({QStringLiteral("ALFA")});
        const PreparedReport report = prepare(QStringLiteral("subreport_faults.fr3"), source.get());
        // The pages place each other: both print, each placing the other until the nesting limit says so.
        QVERIFY(!report.pages.empty());
        const QString all = report.warnings.join(u'\n');
        QVERIFY2(all.contains(QStringLiteral("YokBand")), qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("SubYok (Page9)")), qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("Alt rapor kendini içeriyor")), qPrintable(all));
        QVERIFY(!itemsWithText(report.pages[0], QStringLiteral("İÇ SAYFA")).empty());
    }
};

QTEST_MAIN(CoverageTest)
#include "coverage_test.moc"
