/*
 * Exercises the report engine's layout. It covers item positions in millimetres, page breaks, band
 * stretching and splitting, per-expression formats, HTML tags and band order around groups. It
 * also covers header and footer reprint rules and edge cases such as empty, missing or oddly cased
 * datasets. Most tests prepare a named template with the fixture's prepare helper and a
 * listDataset, while a few build ReportEngine directly from inline template bytes. Assertions find
 * items by exact text through single, or by kind, and compare their rects in millimetres with
 * near.
 */
#include "enginefixture.h"

#include "report/engine/richtext.h"

#include <QBuffer>
#include <QImage>
#include <QTextDocument>
#include <algorithm>

using namespace ruduzav;
using namespace ruduzav::report;
using ruduzav::test::itemsWithText;
using ruduzav::test::listDataset;
using ruduzav::test::near;
using ruduzav::test::prepare;

namespace {

QStringList names(int count)
{
    // Produces "Hasta 1" through "Hasta count", or an empty list when count is zero or negative.
    QStringList list;
    for (int i = 1; i <= count; ++i) {
        list << QStringLiteral("Hasta %1").arg(i);
    }
    return list;
}

// Texts of a page from top to bottom.
QStringList textsInOrder(const RenderedPage& page)
{
    std::vector<const PageItem*> texts;
    for (const PageItem& item : page.items) {
        // Empty texts are dropped so blank memos do not show up in the expected lists.
        if (item.kind == PageItem::Kind::Text && !item.text.isEmpty()) {
            texts.push_back(&item);
        }
    }
    // Tops closer than 0.01 mm count as level, and stable_sort then keeps their page.items order.
    std::stable_sort(texts.begin(), texts.end(),
                     [](const PageItem* a, const PageItem* b) { return a->rect.top() < b->rect.top() - 0.01; });
    QStringList out;
    for (const PageItem* item : texts) {
        out << item->text;
    }
    return out;
}

const PageItem* single(const RenderedPage& page, const QString& text)
{
    const auto found = itemsWithText(page, text);
    // Returns nullptr both when the text is absent and when it appears more than once, so a
    // duplicated item also fails QVERIFY.
    return found.size() == 1 ? found.front() : nullptr;
}

} // namespace

class LayoutTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bandsInMillimetres()
    {
        const auto source = listDataset({QStringLiteral("AYŞE"), QStringLiteral("İSMAİL"), QStringLiteral("ÇAĞRI")});
        const PreparedReport report = prepare(QStringLiteral("layout_basic.fr3"), source.get());
        QCOMPARE(report.pages.size(), size_t(1));
        const RenderedPage& page = report.pages[0];
        QCOMPARE(page.paperMm, QSizeF(210, 297));

        const PageItem* title = single(page, QStringLiteral("LİSTE BAŞLIĞI"));
        QVERIFY(title);
        // The title is expected at the 10 mm margin with a 100 x 10 mm box.
        QVERIFY(near(title->rect.left(), 10) && near(title->rect.top(), 10));
        QVERIFY(near(title->rect.width(), 100) && near(title->rect.height(), 10));

        const QStringList expected{QStringLiteral("AYŞE"), QStringLiteral("İSMAİL"), QStringLiteral("ÇAĞRI")};
        for (int i = 0; i < expected.size(); ++i) {
            const PageItem* name = single(page, expected.at(i));
            QVERIFY2(name, qPrintable(expected.at(i)));
            QVERIFY(near(name->rect.left(), 11));
            // Records stack 5 mm apart from 20 mm, right under the 10 mm title: 20, 25, 30.
            QVERIFY2(near(name->rect.top(), 20 + 5 * i), qPrintable(QString::number(name->rect.top())));
            QVERIFY(near(name->rect.width(), 50) && near(name->rect.height(), 5));
            // frameSides is compared with 15 as a whole value.
            QCOMPARE(name->frameSides, 15);
            // The pen width is compared with 0.5 divided by kPxPerMm.
            QVERIFY(near(name->pen.widthMm, 0.5 / kPxPerMm));
            const PageItem* line = single(page, QStringLiteral("%1. kayıt").arg(i + 1));
            QVERIFY(line);
            // The record counter in the same band sits at x 160 and shares the record's top.
            QVERIFY(near(line->rect.left(), 160) && near(line->rect.top(), 20 + 5 * i));
        }
        // The page footer sits at the bottom of the printable area.
        const PageItem* footer = single(page, QStringLiteral("Sayfa 1 / 1"));
        QVERIFY(footer);
        // The expected top is 297 − 10 − 10 + 1 = 278 mm.
        QVERIFY2(near(footer->rect.top(), 297 - 10 - 10 + 1), qPrintable(QString::number(footer->rect.top())));
    }

    void recordsBreakOntoNewPages()
    {
        const auto source = listDataset(names(60));
        const PreparedReport report = prepare(QStringLiteral("layout_basic.fr3"), source.get());
        QCOMPARE(report.pages.size(), size_t(2));
        // 10 mm header, 5 mm per record, footer from 277 mm: 51 records fit on the first page.
        QVERIFY(single(report.pages[0], QStringLiteral("Hasta 51")));
        QVERIFY(!single(report.pages[0], QStringLiteral("Hasta 52")));
        const PageItem* first = single(report.pages[1], QStringLiteral("Hasta 52"));
        QVERIFY(first);
        // Page 2 repeats the title at 10 mm, so its first record again starts at 20.
        QVERIFY(near(first->rect.top(), 20));
        QVERIFY(single(report.pages[1], QStringLiteral("LİSTE BAŞLIĞI")));
        QVERIFY(single(report.pages[0], QStringLiteral("Sayfa 1 / 2")));
        QVERIFY(single(report.pages[1], QStringLiteral("Sayfa 2 / 2")));
        QVERIFY(single(report.pages[1], QStringLiteral("60. kayıt")));
        for (const RenderedPage& page : report.pages) {
            for (const PageItem& item : page.items) {
                // No item may pass 287 mm, the paper height 297 less 10, allowing 0.1 mm of
                // rounding.
                QVERIFY(item.rect.bottom() <= 287 + 0.1);
            }
        }
    }

    void stretchedTextMovesWhatFollows()
    {
        // Six repeats give a paragraph long enough to wrap over several lines.
        const QString text =
            QStringLiteral("Formalin içinde gönderilen doku parçası kesit yüzü homojen görünümde. ").repeated(6);
        const auto source = listDataset({QStringLiteral("AYŞE")}, {}, text);
        const PreparedReport report = prepare(QStringLiteral("stretch.fr3"), source.get());
        QCOMPARE(report.pages.size(), size_t(1));
        const RenderedPage& page = report.pages[0];
        const PageItem* memo = single(page, text);
        QVERIFY(memo);
        QVERIFY(near(memo->rect.top(), 10));
        // The memo must grow past 15 mm to hold the wrapped text.
        QVERIFY2(memo->rect.height() > 15, qPrintable(QString::number(memo->rect.height())));
        // Below the stretched memo and overlapping it: keeps its 2 mm distance.
        const PageItem* below = single(page, QStringLiteral("alt satır"));
        QVERIFY(below);
        QVERIFY(near(below->rect.top(), memo->rect.bottom() + 2));
        // Beside it: stays where it was designed.
        const PageItem* beside = single(page, QStringLiteral("yan satır"));
        QVERIFY(beside);
        // Its designed top of 17 is unchanged, even though the memo above it grew.
        QVERIFY(near(beside->rect.top(), 17));
        // The child band follows the grown band.
        const PageItem* child = single(page, QStringLiteral("çocuk bant AYŞE"));
        QVERIFY(child);
        // The child band starts exactly where the grown band's last object ends.
        QVERIFY(near(child->rect.top(), below->rect.bottom()));
    }

    void stretchedBandBreaksAcrossPages()
    {
        QStringList lines;
        // 150 one-line rows are far more than one page can hold.
        for (int i = 1; i <= 150; ++i) {
            lines << QStringLiteral("satır %1").arg(i);
        }
        const QString text = lines.join(u'\n');
        const auto source = listDataset({QStringLiteral("AYŞE")}, {}, text);
        const PreparedReport report = prepare(QStringLiteral("stretch.fr3"), source.get());
        QVERIFY(report.pages.size() >= 2);
        QStringList parts;
        for (size_t p = 0; p < report.pages.size(); ++p) {
            for (const PageItem& item : report.pages[p].items) {
                if (item.kind == PageItem::Kind::Text && item.text.startsWith(QStringLiteral("satır"))) {
                    parts << item.text;
                    // Every piece stays inside the printable area, and pieces after the first page
                    // start at the 10 mm top margin.
                    QVERIFY(item.rect.bottom() <= 287 + 0.1);
                    if (p > 0) {
                        QVERIFY(near(item.rect.top(), 10));
                    }
                }
            }
        }
        QVERIFY(parts.size() >= 2);
        // Joining the pieces with newlines must give back the text exactly, so every break falls
        // between lines and no line is lost or repeated.
        QCOMPARE(parts.join(u'\n'), text);
        // What followed the memo comes after its last part.
        const RenderedPage& last = report.pages.back();
        const PageItem* below = single(last, QStringLiteral("alt satır"));
        QVERIFY(below);
        // "alt satır" follows the memo's last piece, so it is not at the top of the last page.
        QVERIFY(below->rect.top() > 10);
        QVERIFY(single(last, QStringLiteral("çocuk bant AYŞE")));
    }

    void bandMovesWholeUnlessItMaySplit()
    {
        QStringList lines;
        // With 35 lines, the second record does not fit under the first on page 1, yet it fits on
        // a page of its own.
        for (int i = 1; i <= 35; ++i) {
            lines << QStringLiteral("satır %1").arg(i);
        }
        const QString text = lines.join(u'\n');
        // Two records share the same memo text, and both engine runs reuse this one source.
        const auto source = test::listDataset({QStringLiteral("a"), QStringLiteral("b")}, {}, text);
        for (const bool allowSplit : {false, true}) {
            QByteArray bytes = test::templateBytes(QStringLiteral("stretch.fr3"));
            if (allowSplit) {
                // Adds AllowSplit by editing the template bytes. This only works while stretch.fr3
                // contains that exact attribute text; otherwise the replace changes nothing and
                // the split branch fails.
                bytes.replace("Stretched=\"True\" Child", "Stretched=\"True\" AllowSplit=\"True\" Child");
            }
            ReportEngine engine;
            engine.loadFromBytes(bytes);
            engine.setDataSources({source.get()});
            const PreparedReport report = engine.prepare();
            QCOMPARE(report.pages.size(), size_t(2));
            const auto whole = itemsWithText(report.pages[1], text);
            if (allowSplit) {
                // The second record starts under the first one and goes on on the next page.
                QVERIFY(whole.empty());
                QCOMPARE(itemsWithText(report.pages[0], text).size(), size_t(1));
                bool continued = false;
                for (const PageItem& item : report.pages[1].items) {
                    // The continuation is a text ending with the last line, sitting at the 10 mm
                    // top of page 2.
                    continued = continued || (item.kind == PageItem::Kind::Text && item.text.endsWith(lines.last()) &&
                                              near(item.rect.top(), 10));
                }
                QVERIFY(continued);
            } else {
                QCOMPARE(whole.size(), size_t(1));
                // Without AllowSplit the second record moves whole to page 2 and starts at its top
                // margin.
                QVERIFY(near(whole.front()->rect.top(), 10));
            }
        }
    }

    void eachExpressionTakesItsOwnFormat()
    {
        // The memo holds three expressions and its Formats list holds three items, which apply by
        // position; the empty third item leaves the second SAYI in its default form.
        const QByteArray bytes =
            "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n<TfrxReport Version=\"6.9.14\">"
            "<Datasets><item DataSet=\"x\" DataSetName=\"liste\"/></Datasets>"
            "<TfrxReportPage Name=\"Page1\"><TfrxMasterData Name=\"M\" Height=\"20\" Top=\"20\" DataSetName=\"liste\">"
            "<TfrxMemoView Name=\"A\" Width=\"600\" Height=\"20\" Text=\"[liste.&#34;TARIH&#34;] / "
            "[liste.&#34;SAYI&#34;] / [liste.&#34;SAYI&#34;]\"><Formats><item FormatStr=\"dd.mm.yyyy\" "
            "Kind=\"fkDateTime\"/><item FormatStr=\"%2.2n\" Kind=\"fkNumeric\"/><item/></Formats></TfrxMemoView>"
            "</TfrxMasterData></TfrxReportPage></TfrxReport>";
        MemoryDataSource source(QStringLiteral("liste"), {QStringLiteral("TARIH"), QStringLiteral("SAYI")});
        source.addRecord({QDateTime(QDate(2024, 5, 6), QTime(9, 30)), 1234.5});
        ReportEngine engine;
        engine.loadFromBytes(bytes);
        engine.setDataSources({&source});
        const PreparedReport report = engine.prepare();
        // Expected: the date under dd.mm.yyyy, 1234.5 under %2.2n as 1.234,50, and 1234.5
        // unformatted as 1234,5.
        QVERIFY(single(report.pages.at(0), QStringLiteral("06.05.2024 / 1.234,50 / 1234,5")));
    }

    void htmlTagsFormatTheText()
    {
        // The escaping is two levels deep: &#60;b&#62; becomes the tag <b>, while &#38;lt;3
        // becomes &lt;3 after XML parsing and then the literal <3 after HTML processing.
        const QByteArray bytes =
            "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n<TfrxReport Version=\"6.9.14\">"
            "<TfrxReportPage Name=\"Page1\"><TfrxReportTitle Name=\"T\" Height=\"20\" Top=\"20\">"
            "<TfrxMemoView Name=\"A\" Width=\"600\" Height=\"20\" AllowHTMLTags=\"True\" "
            "Text=\"&#60;b&#62;Kalın&#60;/b&#62; ve &#60;font color=&#34;red&#34;&#62;kırmızı&#60;/font&#62; "
            "&#38;lt;3\"/>"
            "</TfrxReportTitle></TfrxReportPage></TfrxReport>";
        ReportEngine engine;
        engine.loadFromBytes(bytes);
        const PreparedReport report = engine.prepare();
        const PageItem* text = single(report.pages.at(0), QStringLiteral("Kalın ve kırmızı <3"));
        QVERIFY(text);
        // Two spans: bold over the first five characters, "Kalın", and red over the font-tagged
        // word.
        QCOMPARE(text->style.spans.size(), size_t(2));
        QVERIFY(text->style.spans[0].bold && text->style.spans[0].start == 0 && text->style.spans[0].length == 5);
        QCOMPARE(text->style.spans[1].color, QColor(Qt::red));
        // Tags the engine handles must not produce a warning mentioning HTML.
        QVERIFY(!report.warnings.join(u' ').contains(QStringLiteral("HTML")));
    }

    void headersFootersGroupsInDesignOrder()
    {
        // The second list gives each record's group value: a1 and a2 share A, while b1 is alone in
        // B.
        const auto source = listDataset({QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("b1")},
                                        {QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("B")});
        const PreparedReport report = prepare(QStringLiteral("groups.fr3"), source.get());
        QCOMPARE(report.pages.size(), size_t(1));
        const QStringList expected{
            QStringLiteral("BAŞLIK"),   QStringLiteral("ÜST"),      QStringLiteral("GRUP A"),
            QStringLiteral("KAYIT a1"), QStringLiteral("KAYIT a2"), QStringLiteral("GRUP SONU A"),
            QStringLiteral("GRUP B"),   QStringLiteral("KAYIT b1"), QStringLiteral("GRUP SONU B"),
            QStringLiteral("ALT"),      QStringLiteral("ÖZET")};
        // All eleven texts must come out in exactly this top-to-bottom order, each group wrapped
        // by its own header and footer.
        QCOMPARE(textsInOrder(report.pages[0]), expected);
        QVERIFY(report.warnings.isEmpty());
    }

    void headersReprintAndFirstLastPageRules()
    {
        // A5: 190 mm printable; the page footer takes 5 mm, the page header 10 mm from the second page on.
        MemoryDataSource source(QStringLiteral("liste"), {QStringLiteral("ADI"), QStringLiteral("RESIM")});
        // A 3 x 3 red PNG is built in memory to serve as the first record's picture.
        QImage picture(3, 3, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        // Database picture blobs may carry the legacy 8-byte header before the image.
        const QByteArray blob = QByteArray::fromHex("0100000001000000") + png;
        for (int i = 1; i <= 50; ++i) {
            // Only record 1 carries a picture; the others pass a null QVariant.
            source.addRecord({QStringLiteral("Kayıt %1").arg(i), i == 1 ? QVariant(blob) : QVariant()});
        }
        const PreparedReport report = prepare(QStringLiteral("reprint.fr3"), &source);
        QCOMPARE(report.pages.size(), size_t(2));
        QCOMPARE(report.pages[0].paperMm, QSizeF(148, 210));
        // "SAYFA ÜSTÜ" is absent from the first page, while "DEVAMI VAR" prints on the first page
        // but not the last.
        QVERIFY(!single(report.pages[0], QStringLiteral("SAYFA ÜSTÜ 1")));
        QVERIFY(single(report.pages[1], QStringLiteral("SAYFA ÜSTÜ 2")));
        QVERIFY(single(report.pages[0], QStringLiteral("DEVAMI VAR")));
        QVERIFY(!single(report.pages[1], QStringLiteral("DEVAMI VAR")));
        // The column header opens the list and comes back on the next page under the page header.
        const PageItem* first = single(report.pages[0], QStringLiteral("Adı"));
        // The column header sits at 10 mm on page 1 and at 20 on page 2, below the 10 mm page
        // header.
        QVERIFY(first && near(first->rect.top(), 10));
        const PageItem* again = single(report.pages[1], QStringLiteral("Adı"));
        QVERIFY(again && near(again->rect.top(), 20));
        // From 15 mm to the footer at 195 mm: 36 records on the first page.
        QVERIFY(single(report.pages[0], QStringLiteral("Kayıt 36")));
        QVERIFY(!single(report.pages[0], QStringLiteral("Kayıt 37")));
        const PageItem* next = single(report.pages[1], QStringLiteral("Kayıt 37"));
        // On page 2, the page header and the column header take 10 + 5 mm, which puts the first
        // record at 25.
        QVERIFY(next && near(next->rect.top(), 25));
        std::vector<const PageItem*> pictures;
        for (const PageItem& item : report.pages[0].items) {
            // Null images are skipped, so the empty picture objects of later records are not
            // counted.
            if (item.kind == PageItem::Kind::Picture && !item.image.isNull()) {
                pictures.push_back(&item);
            }
        }
        QCOMPARE(pictures.size(), size_t(1));
        QCOMPARE(pictures[0]->image.size(), QSize(3, 3));
        QCOMPARE(pictures[0]->image.pixelColor(1, 1), QColor(Qt::red));
        // The picture sits in the first record's row at 15 mm and is 5 mm wide, which shows the
        // prefixed blob still decoded.
        QVERIFY(near(pictures[0]->imageRect.top(), 15) && near(pictures[0]->imageRect.width(), 5));
    }

    void headerTallerThanThePageStillEnds()
    {
        // A page header longer than the paper leaves no room: records still print, one page each, no endless pages.
        const auto source =
            test::listDataset({QStringLiteral("a"), QStringLiteral("b")}, {}, QStringLiteral("satır\n").repeated(200));
        const PreparedReport report = prepare(QStringLiteral("tall_header.fr3"), source.get());
        // Three pages or fewer proves page generation ends; no exact count is asserted.
        QVERIFY2(report.pages.size() <= 3, qPrintable(QString::number(report.pages.size())));
    }

    void emptyDatasetPrintsNoDataBands()
    {
        const auto source = listDataset({});
        const PreparedReport report = prepare(QStringLiteral("groups.fr3"), source.get());
        // With no records, only BAŞLIK and ÖZET print, and no group or record band does.
        QCOMPARE(textsInOrder(report.pages.at(0)), (QStringList{QStringLiteral("BAŞLIK"), QStringLiteral("ÖZET")}));
    }

    void datasetAndFieldNamesIgnoreCase()
    {
        // An upper-case dataset name and lower-case field names must still bind to the template's
        // references.
        MemoryDataSource source(QStringLiteral("LISTE"), {QStringLiteral("adi"), QStringLiteral("grup")});
        source.addRecord({QStringLiteral("Işık"), QStringLiteral("X")});
        const PreparedReport report = prepare(QStringLiteral("groups.fr3"), &source);
        QVERIFY(single(report.pages.at(0), QStringLiteral("KAYIT Işık")));
    }

    void missingDatasetWarnsAndStillPrints()
    {
        MemoryDataSource other(QStringLiteral("baska"), {QStringLiteral("ADI")});
        // The dataset the template asks for is absent; static bands still print, and one warning
        // names the missing dataset.
        const PreparedReport report = prepare(QStringLiteral("layout_basic.fr3"), &other);
        QCOMPARE(report.pages.size(), size_t(1));
        QVERIFY(single(report.pages[0], QStringLiteral("LİSTE BAŞLIĞI")));
        QVERIFY(report.warnings.contains(QStringLiteral("Veri kümesi bulunamadı: liste")));
    }

    void unsupportedPartsAreSkippedWithWarnings()
    {
        const auto source = listDataset({QStringLiteral("AYŞE")});
        const PreparedReport report = prepare(QStringLiteral("unsupported.fr3"), source.get());
        QCOMPARE(report.pages.size(), size_t(1));
        // The aggregate in the data band itself is the current record's value.
        QVERIFY(single(report.pages[0], QStringLiteral("AYŞE  1")));
        const QString all = report.warnings.join(u'\n');
        QVERIFY2(all.contains(QStringLiteral("Ole1")), qPrintable(all));
        // The warnings name the skipped Ole1 object and the unknown field expression.
        QVERIFY2(all.contains(QStringLiteral("[liste.\"YOK\"]")), qPrintable(all));
    }

    void olderTemplateWithVariables()
    {
        const auto source = listDataset({QStringLiteral("ALİ")});
        const PreparedReport report = prepare(QStringLiteral("fr4_propdata.fr3"), source.get());
        // The expected text combines the record's name with "Ankara", which is not in the data.
        QVERIFY(single(report.pages.at(0), QStringLiteral("ALİ - Ankara")));
    }

    void richTextStoredInTemplateWithExpression()
    {
        const auto source = listDataset({QStringLiteral("AYŞE GÜL"), QStringLiteral("İSMAİL")});
        const PreparedReport report = prepare(QStringLiteral("richtext_stored.fr3"), source.get());
        std::vector<const PageItem*> rich;
        for (const PageItem& item : report.pages.at(0).items) {
            if (item.kind == PageItem::Kind::RichText) {
                rich.push_back(&item);
            }
        }
        QCOMPARE(rich.size(), size_t(2));
        // RichText::plainText drops formatting, so only the characters are compared.
        const QString first = RichText::plainText(rich[0]->document.get());
        QVERIFY2(first.contains(QStringLiteral("AYŞE GÜL")), qPrintable(first));
        // No unevaluated expression may remain in the first record's text.
        QVERIFY(!first.contains(QStringLiteral("[liste")));
        QVERIFY(RichText::plainText(rich[1]->document.get()).contains(QStringLiteral("İSMAİL")));
        QVERIFY(near(rich[0]->rect.left(), 10) && near(rich[0]->rect.top(), 10));
        // The second record starts below the first one's band.
        QVERIFY(rich[1]->rect.top() >= rich[0]->rect.bottom() - 0.1);
    }

    void picturesLinesAndShapes()
    {
        MemoryDataSource none(QStringLiteral("liste"), {});
        const PreparedReport report = prepare(QStringLiteral("pictures.fr3"), &none);
        const RenderedPage& page = report.pages.at(0);
        std::vector<const PageItem*> pictures;
        const PageItem* line = nullptr;
        const PageItem* ellipse = nullptr;
        // line and ellipse keep the last item of their kind found on the page.
        for (const PageItem& item : page.items) {
            if (item.kind == PageItem::Kind::Picture) {
                pictures.push_back(&item);
            } else if (item.kind == PageItem::Kind::Line) {
                line = &item;
            } else if (item.kind == PageItem::Kind::Shape) {
                ellipse = &item;
            }
        }
        QCOMPARE(pictures.size(), size_t(2));
        QCOMPARE(pictures[0]->image.size(), QSize(4, 2));
        // 4:2 picture in a 20 mm square keeps its aspect, from the top-left corner.
        QVERIFY(near(pictures[0]->imageRect.left(), 10) && near(pictures[0]->imageRect.top(), 10));
        // A 4:2 image in a 20 × 20 box scales to 20 × 10, anchored at the top-left corner.
        QVERIFY(near(pictures[0]->imageRect.width(), 20) && near(pictures[0]->imageRect.height(), 10));
        QCOMPARE(pictures[1]->image.size(), QSize(2, 2));
        // The 2 x 2 picture is drawn 10 mm wide at x 40.
        QVERIFY(near(pictures[1]->imageRect.left(), 40) && near(pictures[1]->imageRect.width(), 10));
        QVERIFY(line);
        QVERIFY(near(line->line.y1(), 30) && near(line->line.y2(), 30));
        // The line is horizontal at y 30 and runs from x 10 to 200.
        QVERIFY(near(line->line.x1(), 10) && near(line->line.x2(), 200));
        QCOMPARE(line->pen.color, QColor(255, 0, 0));
        // The pen width is compared with 2 divided by kPxPerMm.
        QVERIFY(near(line->pen.widthMm, 2 / kPxPerMm));
        QVERIFY(ellipse);
        QCOMPARE(ellipse->shape, ShapeKind::Ellipse);
        // The ellipse must be filled in pure blue.
        QCOMPARE(ellipse->fill, QColor(0, 0, 255));
    }
};

QTEST_MAIN(LayoutTest)
#include "layout_test.moc"
