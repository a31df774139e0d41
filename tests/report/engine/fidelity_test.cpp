/*
 * Checks that the report engine reproduces template details faithfully. Text taken from data
 * prints untouched, memo clipping follows the template, and lines keep the direction they were
 * drawn in. Objects that cannot be placed are named in warnings, and rich text split over pages
 * reaches the PDF once. Each test prepares a template through the fixture's prepare helper, then
 * inspects the PageItem lists, a raster painted by paintPage and measured with inkIn, or the text
 * pdftotext extracts from an exported file. inkIn assumes the same 4 px per mm that paintPage
 * uses, so the two scales must change together.
 */
#include "enginefixture.h"

#include "report/engine/pagepainter.h"
#include "report/engine/pdfexport.h"
#include "report/engine/richtext.h"
#include "tests/support/hostprogram.h"

#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>

using namespace ruduzav;
using namespace ruduzav::report;
using ruduzav::test::listDataset;
using ruduzav::test::near;
using ruduzav::test::prepare;

namespace {

// Returns pointers into page.items in page order; they stay valid only while that page is alive
// and unchanged.
std::vector<const PageItem*> itemsOfKind(const RenderedPage& page, PageItem::Kind kind)
{
    std::vector<const PageItem*> found;
    for (const PageItem& item : page.items) {
        if (item.kind == kind) {
            found.push_back(&item);
        }
    }
    return found;
}

// The page painted at 4 px per mm on white.
QImage paintPage(const RenderedPage& page)
{
    // For a 210 x 297 mm page this gives an 840 x 1188 pixel image; the int casts truncate
    // fractional pixels.
    constexpr double kScale = 4.0;
    QImage image(int(page.paperMm.width() * kScale), int(page.paperMm.height() * kScale), QImage::Format_RGB32);
    // The fill is needed because inkIn counts dark pixels, and QImage does not initialise its
    // pixel data, so unpainted areas must read as white.
    image.fill(Qt::white);
    QPainter painter(&image);
    PagePainter::paint(&painter, page, kScale);
    // Ends painting so the image is complete before it is returned.
    painter.end();
    return image;
}

// Dark pixels inside a rectangle given in mm.
int inkIn(const QImage& image, const QRectF& mm)
{
    int count = 0;
    // The millimetre rectangle is mapped with the same factor 4 as kScale. For QRectF(10, 10, 60,
    // 6) the loops cover x 40..279 and y 40..63, and they stop early at the right or bottom image
    // edge.
    for (int y = int(mm.top() * 4); y < int(mm.bottom() * 4) && y < image.height(); ++y) {
        for (int x = int(mm.left() * 4); x < int(mm.right() * 4) && x < image.width(); ++x) {
            // A pixel counts as ink when its grey level is below 128, so light anti-aliased
            // fringes are not counted.
            count += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        }
    }
    return count;
}

} // namespace

class FidelityTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void richTextFromDataFieldPrintsAsStored()
    {
        // The stored value contains bracketed text that looks like expressions, and the data-fed
        // rich text must print it literally instead of evaluating it.
        const QString stored =
            QStringLiteral("Gleason skoru [3+4], tümörün [1/3] kısmı; [liste.\"ADI\"] yazıldığı gibi");
        const auto source = listDataset({QStringLiteral("AYŞE")}, {}, stored);
        const PreparedReport report = prepare(QStringLiteral("datafield_rich.fr3"), source.get());
        const auto rich = itemsOfKind(report.pages.at(0), PageItem::Kind::RichText);
        // Exactly two rich text items are expected: the one fed from the data field and the
        // template's own.
        QCOMPARE(rich.size(), size_t(2));
        QCOMPARE(RichText::plainText(rich[0]->document.get()).trimmed(), stored);
        // The template's own rich text still evaluates its expressions.
        QCOMPARE(RichText::plainText(rich[1]->document.get()).trimmed(), QStringLiteral("Toplam 3 adet"));
        // The warnings are joined into the failure message, so a failing run shows which ones
        // appeared.
        QVERIFY2(report.warnings.isEmpty(), qPrintable(report.warnings.join(u'\n')));
    }

    void memoTextIsClippedUnlessTheTemplateSaysNot()
    {
        MemoryDataSource none(QStringLiteral("liste"), {});
        const PreparedReport report = prepare(QStringLiteral("clipped_memo.fr3"), &none);
        const QImage image = paintPage(report.pages.at(0));
        // Both memos are 6 mm high at (10,10) and (110,10); their four lines need about 24 mm.
        QVERIFY(inkIn(image, QRectF(10, 10, 60, 6)) > 0);
        // Nothing may print under the clipped left memo, while the same strip under the right memo
        // must show its overflowing lines.
        QCOMPARE(inkIn(image, QRectF(10, 17, 60, 20)), 0);
        QVERIFY(inkIn(image, QRectF(110, 17, 60, 20)) > 0);
        const auto texts = itemsOfKind(report.pages.at(0), PageItem::Kind::Text);
        QCOMPARE(texts.size(), size_t(2));
        // The painted result is cross-checked against the clipped flag each text item carries.
        QVERIFY(texts[0]->style.clipped);
        QVERIFY(!texts[1]->style.clipped);
    }

    void linesKeepTheirDirection()
    {
        MemoryDataSource none(QStringLiteral("liste"), {});
        const PreparedReport report = prepare(QStringLiteral("line_directions.fr3"), &none);
        const auto lines = itemsOfKind(report.pages.at(0), PageItem::Kind::Line);
        // Three lines are expected, in page order: leftward, upward and diagonal.
        QCOMPARE(lines.size(), size_t(3));
        // Leftward: from x 110 back to 60 at y 20 (band at the 10 mm margin).
        QVERIFY(near(lines[0]->line.x1(), 110) && near(lines[0]->line.x2(), 60));
        QVERIFY(near(lines[0]->line.y1(), 20) && near(lines[0]->line.y2(), 20));
        // Upward: from y 50 to 20.
        QVERIFY(near(lines[1]->line.x1(), 20) && near(lines[1]->line.x2(), 20));
        QVERIFY(near(lines[1]->line.y1(), 50) && near(lines[1]->line.y2(), 20));
        // Diagonal up and left, 20 mm each way.
        QVERIFY(near(lines[2]->line.dx(), -20) && near(lines[2]->line.dy(), -20));
        // The diagonal's rect is normalised, with left 140 and width 20, while its line keeps dx
        // and dy of −20.
        QVERIFY(near(lines[2]->rect.left(), 140) && near(lines[2]->rect.width(), 20));
        // Shapes have no direction: a negative size stays nothing.
        const auto shapes = itemsOfKind(report.pages.at(0), PageItem::Kind::Shape);
        QCOMPARE(shapes.size(), size_t(1));
        // A shape drawn with a negative size ends up with zero width instead of being flipped.
        QCOMPARE(shapes[0]->rect.width(), 0.0);
        // The leftward line shows on paper.
        const QImage image = paintPage(report.pages.at(0));
        // The strip x 70..100, y 19..21 lies on the leftward line at y 20, between x 60 and 110.
        QVERIFY(inkIn(image, QRectF(70, 19, 30, 2)) > 0);
        // A diagonal line with the designer's Color="0" is a line, not a filled box.
        QVERIFY(!lines[2]->fill.isValid());
        // Ink is required along the diagonal, while the square x 141..147, y 42..48 must stay
        // blank.
        QVERIFY(inkIn(image, QRectF(148, 32, 10, 10)) > 0);
        QCOMPARE(inkIn(image, QRectF(141, 42, 6, 6)), 0);
    }

    // Objects of bands across that no band down the page crosses have no place to print: each is named.
    void verticalObjectsNoBandCrossesAreNamed()
    {
        const auto source = listDataset({QStringLiteral("AYŞE"), QStringLiteral("ALİ")});
        const PreparedReport report = prepare(QStringLiteral("vertical_band.fr3"), source.get());
        // There are two records, yet only one page with two items, because the vertical band's
        // objects do not print.
        QCOMPARE(report.pages.size(), size_t(1));
        QCOMPARE(report.pages[0].items.size(), size_t(2));
        const QString all = report.warnings.join(u'\n');
        QVERIFY2(all.contains(QStringLiteral("MasterDataDikey")), qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("HeaderDikey")), qPrintable(all));
    }

    void splitRichTextIsInThePdfOnce()
    {
        QStringList lines;
        // Numbers are zero-padded to three digits so no line is a substring of another; unpadded,
        // "Satır 1" would also be counted inside "Satır 10" to "Satır 19".
        for (int i = 1; i <= 60; ++i) {
            lines << QStringLiteral("Satır %1").arg(i, 3, 10, QLatin1Char('0'));
        }
        const auto source = listDataset({QStringLiteral("AYŞE")}, {}, lines.join(u'\n'));
        const PreparedReport report = prepare(QStringLiteral("split_rich.fr3"), source.get());
        // At least three pages means the rich text is split more than once.
        QVERIFY(report.pages.size() >= 3);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("rapor.pdf"));
        PdfExport::write(report, file);
        // Given "-" as the output file, pdftotext writes the extracted text to standard output.
        const test::HostRun pdftotext = test::runHost(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
        QVERIFY2(pdftotext.ok(), pdftotext.err.constData());
        const QString text = QString::fromUtf8(pdftotext.out);
        for (const QString& line : lines) {
            // Each line must appear exactly once: zero means a part was lost, and two means a
            // continuation repeated text. The failure message shows the actual count.
            QVERIFY2(text.count(line) == 1, qPrintable(line + QStringLiteral(" x%1").arg(text.count(line))));
        }
    }
};

QTEST_MAIN(FidelityTest)
#include "fidelity_test.moc"
