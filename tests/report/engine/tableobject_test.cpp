#include "enginefixture.h"

#include "report/engine/pdfexport.h"
#include "report/engine/textblock.h"
#include "tests/support/hostprogram.h"

#include <QTemporaryDir>

using namespace ruduzav;
using namespace ruduzav::report;
using ruduzav::test::listDataset;
using ruduzav::test::near;
using ruduzav::test::prepare;

namespace {

const PageItem* textItem(const RenderedPage& page, const QString& text)
{
    const auto found = test::itemsWithText(page, text);
    return found.size() == 1 ? found.front() : nullptr;
}

constexpr double kMm = 1 / kPxPerMm;

} // namespace

class TableObjectTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsColumnsRowsAndMergedCells()
    {
        ReportEngine engine;
        engine.loadFromBytes(test::templateBytes(QStringLiteral("table_merged.fr3")));
        QVERIFY2(engine.definition().warnings.isEmpty(), qPrintable(engine.definition().warnings.join(u'\n')));
        const View& view = engine.definition().pages.at(0).bands.at(0).views.at(1);
        QCOMPARE(view.kind, ViewKind::Table);
        QVERIFY(view.table);
        const TableSpec& table = *view.table;
        QCOMPARE(table.columnWidths, (std::vector<double>{120, 200, 140, 140}));
        QCOMPARE(table.rowHeights, (std::vector<double>{24, 20, 20, 20}));
        QCOMPARE(table.rowAutoSize, (std::vector<bool>{false, false, true, false}));
        QCOMPARE(table.cells.size(), size_t(16));
        QCOMPARE(table.cell(0, 0)->rowSpan, 2);
        QCOMPARE(table.cell(0, 1)->colSpan, 3);
        QCOMPARE(table.cell(3, 0)->colSpan, 4);
        QCOMPARE(table.cell(0, 1)->view.hAlign, HAlign::Center);
        QVERIFY(table.cell(0, 1)->view.font.bold);
        QCOMPARE(table.cell(1, 3)->view.text, QStringLiteral("Kıvam"));
        QCOMPARE(view.geometry.size(), QSizeF(600, 84));

        // Spans beyond the table, rows short of cells, a table without columns: read without harm.
        engine.loadFromBytes(
            "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><TfrxReport><TfrxReportPage Name=\"P\">"
            "<TfrxTableObject Name=\"T1\"><TfrxTableColumn Width=\"50\"/><TfrxTableColumn Width=\"-5\"/>"
            "<TfrxTableRow Height=\"10\"><TfrxTableCell ColSpan=\"9\" RowSpan=\"7\" Text=\"a\"/>"
            "<TfrxTableCell Text=\"b\"/><TfrxTableCell Text=\"fazla\"/></TfrxTableRow>"
            "<TfrxTableRow Height=\"1e9\"/></TfrxTableObject>"
            "<TfrxTableObject Name=\"T2\"><TfrxTableRow Height=\"10\"><TfrxTableCell Text=\"x\"/></TfrxTableRow>"
            "</TfrxTableObject></TfrxReportPage></TfrxReport>");
        const std::vector<View>& free = engine.definition().pages.at(0).freeViews;
        QCOMPARE(free.size(), size_t(2));
        const TableSpec& odd = *free.at(0).table;
        QCOMPARE(odd.columnWidths, (std::vector<double>{50, 0}));
        QCOMPARE(odd.rowHeights, (std::vector<double>{10, 10000}));
        QCOMPARE(odd.cells.size(), size_t(4));
        QCOMPARE(odd.cell(0, 0)->colSpan, 2);
        QCOMPARE(odd.cell(0, 0)->rowSpan, 2);
        QCOMPARE(odd.cell(0, 1)->view.text, QStringLiteral("b"));
        QVERIFY(odd.cell(1, 1)->view.text.isEmpty());
        QVERIFY(free.at(1).table->cells.empty());
        const PreparedReport report = engine.prepare();
        QCOMPARE(report.pages.size(), size_t(1));
    }

    void laysOutCellsAsFramedTexts()
    {
        const auto source = listDataset({QStringLiteral("ŞÜKRÜ ÖĞÜT"), QStringLiteral("AYŞE GÜL")});
        const PreparedReport report = prepare(QStringLiteral("table_merged.fr3"), source.get());
        QVERIFY2(report.warnings.isEmpty(), qPrintable(report.warnings.join(u'\n')));
        QCOMPARE(report.pages.size(), size_t(1));
        const RenderedPage& page = report.pages.front();
        const double left = 10;
        const double top = 10 + 30.23624 * kMm;

        // The merged header covers columns 2..4, the first column's header covers two rows.
        const PageItem* header = textItem(page, QStringLiteral("Makroskopi ve mikroskopi"));
        QVERIFY(header);
        QVERIFY(near(header->rect.left(), left + 120 * kMm));
        QVERIFY(near(header->rect.width(), 480 * kMm));
        QVERIFY(near(header->rect.height(), 24 * kMm));
        QCOMPARE(header->frameSides, 15);
        QCOMPARE(header->fill, QColor(0xD8, 0xD8, 0xD8));
        QCOMPARE(header->style.hAlign, HAlign::Center);
        QVERIFY(header->style.font.bold);
        const PageItem* section = textItem(page, QStringLiteral("Bölüm"));
        QVERIFY(section);
        QVERIFY(near(section->rect.top(), top));
        QVERIFY(near(section->rect.height(), 44 * kMm));
        QCOMPARE(section->style.vAlign, VAlign::Center);
        QVERIFY(near(textItem(page, QStringLiteral("Kıvam"))->rect.left(), left + 460 * kMm));
        // Covered cells are not drawn: 4 + 4 + 1 + ... one item per visible cell of the first table.
        int titleCells = 0;
        for (const PageItem& item : page.items) {
            titleCells +=
                item.kind == PageItem::Kind::Text && item.frameSides == 15 && item.rect.top() < top + 40 ? 1 : 0;
        }
        QCOMPARE(titleCells, 2 + 3 + 4 + 1);

        // The row that sizes itself grows to its long text; the rows and the memo below move down with it.
        const PageItem* longText = nullptr;
        for (const PageItem& item : page.items) {
            if (item.text.startsWith(QStringLiteral("3 x 2 x 1 cm"))) {
                longText = &item;
            }
        }
        QVERIFY(longText);
        const TextBlock block(longText->text, longText->style, longText->rect.width() - 2 * longText->style.gapXMm);
        QVERIFY(block.lineCount() >= 3);
        QVERIFY(longText->rect.height() >= block.heightMm() + 2 * longText->style.gapYMm - 0.01);
        const double grown = longText->rect.height() - 20 * kMm;
        QVERIFY(grown > 3);
        QVERIFY(near(textItem(page, QStringLiteral("Sert"))->rect.height(), longText->rect.height()));
        const PageItem* total = textItem(page, QStringLiteral("Parça sayısı: 3"));
        QVERIFY(total);
        QVERIFY(near(total->rect.top(), longText->rect.bottom()));
        QVERIFY(near(total->rect.width(), 600 * kMm));
        QCOMPARE(total->style.hAlign, HAlign::Right);
        const PageItem* below = textItem(page, QStringLiteral("Tablonun altındaki yazı"));
        QVERIFY(below);
        QVERIFY(near(below->rect.top(), 10 + 117.16543 * kMm + grown));
        QVERIFY(below->rect.top() >= total->rect.bottom());

        // One table row per record, from expressions and the data field.
        const PageItem* first = textItem(page, QStringLiteral("ŞÜKRÜ ÖĞÜT"));
        const PageItem* second = textItem(page, QStringLiteral("AYŞE GÜL"));
        QVERIFY(first && second);
        QVERIFY(near(second->rect.top() - first->rect.top(), 22.67718 * kMm));
        QVERIFY(textItem(page, QStringLiteral("2.")));
        QVERIFY(textItem(page, QStringLiteral("2 adet")));
        QVERIFY2(first->rect.top() >= below->rect.bottom() - 0.01,
                 qPrintable(QStringLiteral("%1 %2").arg(first->rect.top()).arg(below->rect.bottom())));

        QTemporaryDir dir;
        PdfExport::write(report, dir.filePath(QStringLiteral("tablo.pdf")));
        const test::HostRun pdftotext =
            test::runHost(QStringLiteral("pdftotext"),
                          {QStringLiteral("-layout"), dir.filePath(QStringLiteral("tablo.pdf")), QStringLiteral("-")});
        QVERIFY2(pdftotext.ok(), pdftotext.err.constData());
        const QString text = QString::fromUtf8(pdftotext.out);
        QVERIFY2(text.contains(QStringLiteral("Makroskopi ve mikroskopi")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("kesit yüzü")));
        QVERIFY(text.contains(QStringLiteral("AYŞE GÜL")));
    }
};

QTEST_MAIN(TableObjectTest)
#include "tableobject_test.moc"
