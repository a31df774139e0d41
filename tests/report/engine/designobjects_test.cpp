// Charts, cross-tabs, conditional highlights and bands across the page, judged on the printed page: texts
// and their places as poppler reads them from the PDF, colours and bars from the rendered pixels.
#include "enginefixture.h"
#include "tests/support/hostprogram.h"

#include "report/engine/pagepainter.h"
#include "report/engine/pdfexport.h"

#include <QDir>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <tuple>

using namespace ruduzav;
using namespace ruduzav::report;
using ruduzav::test::listDataset;

namespace {

constexpr double kScale = 4.0; // pixels per mm of the rendered pages

struct Word
{
    QString text;
    QRectF mm; // on the page, from its top-left corner
};

struct Printed
{
    PreparedReport report;
    std::vector<std::vector<Word>> words; // per page, as pdftotext -bbox reads them
    std::vector<QImage> images;           // per page, rendered at kScale
};

QImage render(const RenderedPage& page)
{
    QImage image(int(page.paperMm.width() * kScale), int(page.paperMm.height() * kScale), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PagePainter::paint(&painter, page, kScale);
    painter.end();
    return image;
}

std::vector<std::vector<Word>> pdfWords(const QString& pdf)
{
    const test::HostRun run =
        test::runHost(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!run.ok()) {
        qFatal("pdftotext failed");
    }
    const QString html = QString::fromUtf8(run.out);
    std::vector<std::vector<Word>> pages;
    static const QRegularExpression tag(QStringLiteral(
        "<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    constexpr double kPtToMm = 25.4 / 72.0;
    auto it = tag.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            pages.emplace_back();
            continue;
        }
        QString text = m.captured(5);
        text.replace(QLatin1String("&amp;"), QLatin1String("&"))
            .replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\""));
        const QRectF r(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()) * kPtToMm,
                       QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()) * kPtToMm);
        if (!pages.empty()) {
            pages.back().push_back({text, r});
        }
    }
    return pages;
}

Printed print(const QByteArray& fixture, const std::vector<const DataSource*>& sources)
{
    ReportEngine engine;
    engine.loadFromBytes(fixture);
    engine.setDataSources(sources);
    engine.setPrintTime(QDateTime(QDate(2024, 5, 6), QTime(14, 30, 5)));
    Printed printed;
    printed.report = engine.prepare();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("nesneler.pdf"));
    PdfExport::write(printed.report, pdf);
    printed.words = pdfWords(pdf);
    for (const RenderedPage& page : printed.report.pages) {
        printed.images.push_back(render(page));
    }
    const QString keep = qEnvironmentVariable("RUDUZAV_OBJECTS_PNG_DIR");
    if (!keep.isEmpty()) {
        QDir().mkpath(keep);
        static int counter = 0;
        for (size_t i = 0; i < printed.images.size(); ++i) {
            printed.images[i].save(QDir(keep).filePath(QStringLiteral("nesne_%1_%2.png").arg(++counter).arg(i + 1)));
        }
    }
    return printed;
}

std::vector<Word> find(const std::vector<Word>& words, const QString& text)
{
    std::vector<Word> found;
    for (const Word& w : words) {
        if (w.text == text) {
            found.push_back(w);
        }
    }
    return found;
}

/// Pixels inside a rectangle (mm) whose colour is within tolerance of colour.
int pixelsOf(const QImage& image, const QRectF& mm, const QColor& color, int tolerance = 40)
{
    int count = 0;
    for (int y = std::max(0, int(mm.top() * kScale)); y < int(mm.bottom() * kScale) && y < image.height(); ++y) {
        for (int x = std::max(0, int(mm.left() * kScale)); x < int(mm.right() * kScale) && x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) <= tolerance && std::abs(c.green() - color.green()) <= tolerance &&
                std::abs(c.blue() - color.blue()) <= tolerance) {
                ++count;
            }
        }
    }
    return count;
}

/// Height in mm of the run of colour in the pixel column at xMm between top and bottom.
double columnRun(const QImage& image, double xMm, double topMm, double bottomMm, const QColor& color)
{
    int count = 0;
    const int x = int(xMm * kScale);
    for (int y = int(topMm * kScale); y < int(bottomMm * kScale); ++y) {
        const QColor c = image.pixelColor(x, y);
        if (std::abs(c.red() - color.red()) < 40 && std::abs(c.green() - color.green()) < 40 &&
            std::abs(c.blue() - color.blue()) < 40) {
            ++count;
        }
    }
    return count / kScale;
}

/// Length in mm of the run of colour in the pixel row at yMm between left and right.
double rowRun(const QImage& image, double yMm, double leftMm, double rightMm, const QColor& color)
{
    int count = 0;
    const int y = int(yMm * kScale);
    for (int x = int(leftMm * kScale); x < int(rightMm * kScale) && x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (std::abs(c.red() - color.red()) < 40 && std::abs(c.green() - color.green()) < 40 &&
            std::abs(c.blue() - color.blue()) < 40) {
            ++count;
        }
    }
    return count / kScale;
}

QString allWarnings(const PreparedReport& report)
{
    return report.warnings.join(u'\n');
}

} // namespace

class DesignObjectsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chartsDrawTheirSeries();
    void highlightsApplyPerRecord();
    void bandsAcrossPrintRecordsSideBySide();
    void crossTabsSumUpRowsAndColumns();
    void crossTabLevelsHaveSubtotals();
    void faultsAreNamedAndTheRestPrints_data();
    void faultsAreNamedAndTheRestPrints();
};

void DesignObjectsTest::chartsDrawTheirSeries()
{
    const auto liste =
        listDataset({QStringLiteral("ELİF"), QStringLiteral("CAN"), QStringLiteral("DENİZ"), QStringLiteral("EMRE")});
    const Printed printed = print(test::templateBytes(QStringLiteral("objects/charts.fr3")), {liste.get()});
    QCOMPARE(printed.report.pages.size(), size_t(1));
    const QString warnings = allWarnings(printed.report);
    // The one kind not drawn is named; nothing else is warned about.
    QCOMPARE(printed.report.warnings.size(), qsizetype(1));
    QVERIFY2(warnings.contains(QStringLiteral("ChartKarma.Gantt1 (TGanttSeries)")), qPrintable(warnings));
    const auto& words = printed.words.at(0);
    const QImage& page = printed.images.at(0);
    const QColor blue(0, 0, 255);
    const QColor red(255, 0, 0);
    const QColor green(0, 128, 0);
    const QColor yellow(255, 255, 0);

    // Bars over the list (the chart at 10..100 x 10..70 mm): a label under each bar, left to right in record
    // order, each bar as tall as its value.
    QVERIFY(!find(words, QStringLiteral("SAYILAR")).empty());
    std::vector<double> heights;
    double lastX = 10;
    for (const QString& name :
         {QStringLiteral("ELİF"), QStringLiteral("CAN"), QStringLiteral("DENİZ"), QStringLiteral("EMRE")}) {
        const auto found = find(words, name);
        QVERIFY2(!found.empty(), qPrintable(name));
        const Word& label = found.front(); // the bar chart's, the line chart's is further right
        QVERIFY(label.mm.center().x() > lastX && label.mm.right() < 100);
        QVERIFY(label.mm.top() > 60 && label.mm.bottom() < 70);
        lastX = label.mm.center().x();
        heights.push_back(columnRun(page, label.mm.center().x(), 10, label.mm.top(), blue));
    }
    QVERIFY(heights[0] > 5);
    for (size_t i = 1; i < heights.size(); ++i) {
        QVERIFY2(std::abs(heights[i] / heights[0] / double(i + 1) - 1) < 0.05,
                 qPrintable(QStringLiteral("%1 / %2").arg(heights[i]).arg(heights[0])));
    }

    // Horizontal bars from fixed data: 40 is four times 10.
    const auto az = find(words, QStringLiteral("az"));
    const auto cok = find(words, QStringLiteral("çok"));
    QVERIFY(!az.empty() && !cok.empty());
    QVERIFY(az.front().mm.left() > 110);
    const double shortBar = rowRun(page, az.front().mm.center().y(), az.front().mm.right(), 200, red);
    const double longBar = rowRun(page, cok.front().mm.center().y(), cok.front().mm.right(), 200, red);
    QVERIFY(shortBar > 5);
    QVERIFY2(std::abs(longBar / shortBar - 4) < 0.3, qPrintable(QStringLiteral("%1 / %2").arg(longBar).arg(shortBar)));

    // The pie (10..100 x 75..135 mm): three slices of the palette in the shares 50, 30, 20, their marks and a
    // legend naming them.
    const QRectF pie(10, 75, 70, 60);
    const double r = pixelsOf(page, pie, red, 20);
    const double g = pixelsOf(page, pie, green, 20);
    const double y = pixelsOf(page, pie, yellow, 20);
    const double all = r + g + y;
    QVERIFY(all > 1000);
    QVERIFY2(std::abs(r / all - 0.5) < 0.03 && std::abs(g / all - 0.3) < 0.03 && std::abs(y / all - 0.2) < 0.03,
             qPrintable(QStringLiteral("%1 %2 %3").arg(r).arg(g).arg(y)));
    for (const QString& mark : {QStringLiteral("Elma"), QStringLiteral("Armut"), QStringLiteral("Kiraz")}) {
        QCOMPARE(find(words, mark).size(), size_t(2)); // the mark and the legend entry
    }
    QVERIFY(!find(words, QStringLiteral("50")).empty() && !find(words, QStringLiteral("20")).empty());

    // The line (110..200 x 75..135 mm) rises evenly over the list's values times ten.
    std::vector<double> lineY;
    for (const QString& name :
         {QStringLiteral("ELİF"), QStringLiteral("CAN"), QStringLiteral("DENİZ"), QStringLiteral("EMRE")}) {
        const auto found = find(words, name);
        QCOMPARE(found.size(), size_t(2));
        const double x = found.back().mm.center().x();
        QVERIFY(x > 110 && x < 200);
        double top = -1;
        for (int py = int(75 * kScale); py < int(135 * kScale) && top < 0; ++py) {
            const QColor c = page.pixelColor(int(x * kScale), py);
            if (c.green() > 90 && c.red() < 60 && c.blue() < 60) {
                top = py / kScale;
            }
        }
        QVERIFY2(top > 0, qPrintable(name));
        lineY.push_back(top);
    }
    for (size_t i = 1; i < lineY.size(); ++i) {
        const double step = lineY[i - 1] - lineY[i];
        QVERIFY2(step > 5 && std::abs(step - (lineY[0] - lineY[1])) < 1.0, qPrintable(QString::number(step)));
    }

    // An area and points in one chart, with a legend of the two series.
    const QRectF mixed(10, 140, 190, 60);
    QVERIFY(pixelsOf(page, mixed, QColor(0, 128, 128), 20) > 2000);
    QVERIFY(pixelsOf(page, mixed, QColor(255, 0, 255), 20) > 20);
    QVERIFY(!find(words, QStringLiteral("Alan")).empty() && !find(words, QStringLiteral("Noktalar")).empty());

    // Stacked bars (10..100 x 205..265 mm): the second series sits on the first, each part as tall as its value.
    const auto first = find(words, QStringLiteral("birinci"));
    const auto second = find(words, QStringLiteral("ikinci"));
    QCOMPARE(first.size(), size_t(1));
    QCOMPARE(second.size(), size_t(1));
    const double unit = columnRun(page, first.front().mm.center().x(), 205, first.front().mm.top(), blue) / 10;
    QVERIFY(unit > 0.2);
    for (const auto& [label, below, above] :
         {std::make_tuple(first.front(), 10.0, 30.0), std::make_tuple(second.front(), 20.0, 10.0)}) {
        const double x = label.mm.center().x();
        const double blueRun = columnRun(page, x, 205, label.mm.top(), blue);
        const double redRun = columnRun(page, x, 205, label.mm.top(), red);
        QVERIFY2(std::abs(blueRun / unit / below - 1) < 0.1 && std::abs(redRun / unit / above - 1) < 0.1,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(blueRun).arg(redRun).arg(unit)));
        // red over blue: the topmost coloured pixel is red
        for (int py = int(205 * kScale); py < int(label.mm.top() * kScale); ++py) {
            const QColor c = page.pixelColor(int(x * kScale), py);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60) {
                break;
            }
            QVERIFY2(!(c.blue() > 200 && c.red() < 60), "blue above red");
        }
    }
}

void DesignObjectsTest::highlightsApplyPerRecord()
{
    // SAYI is 1..4: the older single highlight (SAYI > 2) turns the name red and bold on yellow; of the newer
    // list, group B fills green, the record GİZLİ hides the group, SAYI = 1 prints the group larger in blue.
    const auto liste =
        listDataset({QStringLiteral("AYŞE"), QStringLiteral("ALİ"), QStringLiteral("GİZLİ"), QStringLiteral("VELİ")},
                    {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("B"), QStringLiteral("A")});
    const Printed printed = print(test::templateBytes(QStringLiteral("objects/highlights.fr3")), {liste.get()});
    QCOMPARE(printed.report.pages.size(), size_t(1));
    // The dialog page is not shown (nobody could answer it) and says so; the report page prints.
    QCOMPARE(printed.report.warnings, QStringList{QStringLiteral("Diyalog sayfası atlandı: DialogPage1")});
    const auto& words = printed.words.at(0);
    const QImage& page = printed.images.at(0);
    const QColor yellow(255, 255, 0);
    const QColor red(255, 0, 0);
    const QColor green(0, 128, 0);
    const QColor blue(0, 0, 255);
    std::vector<double> rows;
    for (const QString& name :
         {QStringLiteral("AYŞE"), QStringLiteral("ALİ"), QStringLiteral("GİZLİ"), QStringLiteral("VELİ")}) {
        const auto found = find(words, name);
        QCOMPARE(found.size(), size_t(1));
        QVERIFY(std::abs(found.front().mm.left() - 10.5) < 1.5);
        rows.push_back(found.front().mm.center().y());
    }
    for (size_t i = 1; i < rows.size(); ++i) {
        // Every record printed, 6 mm apart (a word's box is its face's: a bold face may sit a little apart).
        QVERIFY2(std::abs(rows[i] - rows[i - 1] - 6.0) < 0.5,
                 qPrintable(QStringLiteral("%1 %2").arg(rows[i - 1]).arg(rows[i])));
    }
    // Inside each record's 6 mm line, clear of its neighbours.
    auto nameBox = [&](size_t i) { return QRectF(10.5, rows[i] - 1.5, 48, 4); };
    auto groupBox = [&](size_t i) { return QRectF(70.5, rows[i] - 1.5, 48, 4); };
    for (size_t i = 0; i < 4; ++i) {
        const bool highlighted = i >= 2;
        QCOMPARE(pixelsOf(page, nameBox(i), yellow, 10) > 500, highlighted);
        QCOMPARE(pixelsOf(page, nameBox(i), red, 60) > 10, highlighted);
    }
    // Group texts: A (large, blue), B on green, nothing for GİZLİ, A as designed.
    const auto groupA = find(words, QStringLiteral("A"));
    QCOMPARE(groupA.size(), size_t(2));
    QCOMPARE(find(words, QStringLiteral("B")).size(), size_t(1));
    QVERIFY(groupA[0].mm.height() > groupA[1].mm.height() * 1.3);
    QVERIFY(pixelsOf(page, groupBox(0), blue, 60) > 10);
    QCOMPARE(pixelsOf(page, groupBox(3), blue, 60), 0);
    QVERIFY(pixelsOf(page, groupBox(1), green, 10) > 500);
    QCOMPARE(pixelsOf(page, groupBox(2), green, 10), 0);
    QCOMPARE(pixelsOf(page, groupBox(2), QColor(0, 0, 0), 100), 0);
    // An older highlight that names no fill keeps the object's own (cyan) and turns only the text red.
    auto numberBox = [&](size_t i) { return QRectF(130.5, rows[i] - 1.5, 28, 4); };
    for (size_t i = 0; i < 4; ++i) {
        QVERIFY(pixelsOf(page, numberBox(i), QColor(0, 255, 255), 10) > 300);
        QCOMPARE(pixelsOf(page, numberBox(i), red, 60) > 5, i == 3);
    }
}

void DesignObjectsTest::bandsAcrossPrintRecordsSideBySide()
{
    const auto liste = listDataset({QStringLiteral("AYŞE"), QStringLiteral("ALİ")});
    MemoryDataSource ay(QStringLiteral("ay"), {QStringLiteral("AD"), QStringLiteral("NO")});
    ay.addRecord({QStringLiteral("Ocak"), 1.0});
    ay.addRecord({QStringLiteral("Şubat"), 2.0});
    ay.addRecord({QStringLiteral("Mart"), 3.0});
    const Printed printed = print(test::templateBytes(QStringLiteral("objects/vertical.fr3")), {liste.get(), &ay});
    QVERIFY2(printed.report.warnings.isEmpty(), qPrintable(allWarnings(printed.report)));
    QCOMPARE(printed.report.pages.size(), size_t(1));
    const auto& words = printed.words.at(0);
    auto left = [&](const QString& text) {
        const auto found = find(words, text);
        return found.size() == 1 ? found.front().mm.left() : -1.0;
    };
    auto top = [&](const QString& text) {
        const auto found = find(words, text);
        return found.empty() ? -1.0 : found.front().mm.top();
    };
    // Columns: the header at 160 px, one 70 px column per month from 220 px, the footer after the last month.
    const double column = 70 / kPxPerMm;
    const double first = 10 + 220 / kPxPerMm;
    QVERIFY(std::abs(left(QStringLiteral("AY")) - (10 + 160 / kPxPerMm)) < 1.5);
    QVERIFY(std::abs(left(QStringLiteral("Ocak")) - first) < 1.5);
    QVERIFY(std::abs(left(QStringLiteral("Şubat")) - (first + column)) < 1.5);
    QVERIFY(std::abs(left(QStringLiteral("Mart")) - (first + 2 * column)) < 1.5);
    QVERIFY(std::abs(left(QStringLiteral("SON")) - (first + 3 * column)) < 1.5);
    // The month names on the header's line, the products in each record's line under its month.
    const double headerTop = top(QStringLiteral("HASTA"));
    QVERIFY(std::abs(top(QStringLiteral("Ocak")) - headerTop) < 0.5);
    QVERIFY(std::abs(top(QStringLiteral("SON")) - headerTop) < 0.5);
    const double ayseTop = top(QStringLiteral("AYŞE"));
    const double aliTop = top(QStringLiteral("ALİ"));
    QVERIFY(aliTop > ayseTop + 5);
    const QStringList ayse{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    const QStringList ali{QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("6")};
    for (int m = 0; m < 3; ++m) {
        for (const auto& [rowTop, value] : {std::make_pair(ayseTop, ayse[m]), std::make_pair(aliTop, ali[m])}) {
            bool placed = false;
            for (const Word& w : find(words, value)) {
                placed = placed || (std::abs(w.mm.top() - rowTop) < 0.5 && w.mm.left() > first + m * column &&
                                    w.mm.right() < first + (m + 1) * column);
            }
            QVERIFY2(placed, qPrintable(QStringLiteral("%1 in month %2").arg(value).arg(m)));
        }
    }
    QVERIFY(!find(words, QStringLiteral("#1")).empty() && !find(words, QStringLiteral("#2")).empty());
}

void DesignObjectsTest::crossTabsSumUpRowsAndColumns()
{
    MemoryDataSource satis(QStringLiteral("satis"),
                           {QStringLiteral("BOLGE"), QStringLiteral("YIL"), QStringLiteral("TUTAR")});
    const std::vector<std::tuple<QString, double, double>> rows = {
        {QStringLiteral("Ege"), 2023, 100},    {QStringLiteral("Ege"), 2023, 50},
        {QStringLiteral("Ege"), 2024, 30},     {QStringLiteral("Marmara"), 2023, 10},
        {QStringLiteral("Marmara"), 2024, 20}, {QStringLiteral("Marmara"), 2024, 5},
        {QStringLiteral("Akdeniz"), 2024, 7},
    };
    for (const auto& [bolge, yil, tutar] : rows) {
        satis.addRecord({bolge, yil, tutar});
    }
    const Printed printed = print(test::templateBytes(QStringLiteral("objects/crosstab.fr3")), {&satis});
    QVERIFY2(printed.report.warnings.isEmpty(), qPrintable(allWarnings(printed.report)));
    QCOMPARE(printed.report.pages.size(), size_t(1));
    const auto& words = printed.words.at(0);
    // The two tables one under the other: the sums, then the counts; what follows them moves down.
    const auto regions = find(words, QStringLiteral("Marmara"));
    QCOMPARE(regions.size(), size_t(2));
    const auto y2023 = find(words, QStringLiteral("2023"));
    const auto y2024 = find(words, QStringLiteral("2024"));
    QCOMPARE(y2023.size(), size_t(2));
    QCOMPARE(y2024.size(), size_t(2));
    QVERIFY(y2023[0].mm.left() < y2024[0].mm.left());
    auto cellAt = [&](size_t table, const QString& region, const Word& column) {
        double rowY = -1;
        for (const Word& w : find(words, region)) {
            const double tableTop = y2023[table].mm.top();
            const double nextTop = table + 1 < y2023.size() ? y2023[table + 1].mm.top() : 1000;
            if (w.mm.top() > tableTop && w.mm.top() < nextTop) {
                rowY = w.mm.center().y();
            }
        }
        QStringList found;
        for (const Word& w : words) {
            if (std::abs(w.mm.center().y() - rowY) < 1 && std::abs(w.mm.center().x() - column.mm.center().x()) < 4) {
                found << w.text;
            }
        }
        return found.join(u' ');
    };
    // Rows in descending order, columns ascending, sums in the cell memo's format.
    const double marmara = regions[0].mm.top();
    const double ege = find(words, QStringLiteral("Ege")).at(0).mm.top();
    const double akdeniz = find(words, QStringLiteral("Akdeniz")).at(0).mm.top();
    QVERIFY(marmara < ege && ege < akdeniz);
    QCOMPARE(cellAt(0, QStringLiteral("Marmara"), y2023[0]), QStringLiteral("10,00"));
    QCOMPARE(cellAt(0, QStringLiteral("Marmara"), y2024[0]), QStringLiteral("25,00"));
    QCOMPARE(cellAt(0, QStringLiteral("Ege"), y2023[0]), QStringLiteral("150,00"));
    QCOMPARE(cellAt(0, QStringLiteral("Akdeniz"), y2023[0]), QString());
    const auto totalColumn = find(words, QStringLiteral("TOPLAM"));
    QVERIFY(!totalColumn.empty() && totalColumn.front().mm.left() > y2024[0].mm.right());
    QCOMPARE(cellAt(0, QStringLiteral("Ege"), totalColumn.front()), QStringLiteral("180,00"));
    QCOMPARE(cellAt(0, QStringLiteral("GENEL"), y2023[0]), QStringLiteral("160,00"));
    QCOMPARE(cellAt(0, QStringLiteral("GENEL"), y2024[0]), QStringLiteral("62,00"));
    QCOMPARE(cellAt(0, QStringLiteral("GENEL"), totalColumn.front()), QStringLiteral("222,00"));
    QVERIFY(!find(words, QStringLiteral("Bölge")).empty());
    // The counts, without a total column.
    QCOMPARE(cellAt(1, QStringLiteral("Marmara"), y2024[1]), QStringLiteral("2,00"));
    QCOMPARE(cellAt(1, QStringLiteral("GENEL"), y2024[1]), QStringLiteral("4,00"));
    QVERIFY(find(words, QStringLiteral("ADET")).empty());
    const auto after = find(words, QStringLiteral("SONU"));
    QCOMPARE(after.size(), size_t(1));
    QVERIFY(after.front().mm.top() > find(words, QStringLiteral("GENEL")).back().mm.bottom());
}

void DesignObjectsTest::crossTabLevelsHaveSubtotals()
{
    MemoryDataSource satis(QStringLiteral("satis"), {QStringLiteral("BOLGE"), QStringLiteral("IL"),
                                                     QStringLiteral("YIL"), QStringLiteral("TUTAR")});
    satis.addRecord({QStringLiteral("Marmara"), QStringLiteral("İstanbul"), 2024.0, 20.0});
    satis.addRecord({QStringLiteral("Ege"), QStringLiteral("Aydın"), 2023.0, 100.0});
    satis.addRecord({QStringLiteral("Marmara"), QStringLiteral("Bursa"), 2023.0, 10.0});
    satis.addRecord({QStringLiteral("Ege"), QStringLiteral("Manisa"), 2024.0, 30.0});
    satis.addRecord({QStringLiteral("Ege"), QStringLiteral("Aydın"), 2023.0, 50.0});
    satis.addRecord({QStringLiteral("Marmara"), QStringLiteral("İstanbul"), 2024.0, 5.0});
    const Printed printed = print(test::templateBytes(QStringLiteral("objects/crosstab_levels.fr3")), {&satis});
    QVERIFY2(printed.report.warnings.isEmpty(), qPrintable(allWarnings(printed.report)));
    const auto& words = printed.words.at(0);
    // Each line read left to right: the region, the city or the subtotal's caption, the two years and the total.
    std::vector<std::pair<double, std::vector<Word>>> lines;
    for (const Word& w : words) {
        auto it = std::find_if(lines.begin(), lines.end(),
                               [&](const auto& line) { return std::abs(line.first - w.mm.center().y()) < 1; });
        if (it == lines.end()) {
            lines.push_back({w.mm.center().y(), {}});
            it = lines.end() - 1;
        }
        it->second.push_back(w);
    }
    std::sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList table;
    for (auto& line : lines) {
        std::sort(line.second.begin(), line.second.end(),
                  [](const Word& x, const Word& y) { return x.mm.left() < y.mm.left(); });
        QStringList texts;
        for (const Word& w : line.second) {
            texts << w.text;
        }
        table << texts.join(u' ');
    }
    // The region is one cell over its cities and its subtotal: its name stands on the middle line.
    const QStringList expected{
        QStringLiteral("Bölge IL 2023 2024 TOPLAM"), QStringLiteral("Aydın 150,00 150,00"),
        QStringLiteral("Ege Manisa 30,00 30,00"),    QStringLiteral("Total 150,00 30,00 180,00"),
        QStringLiteral("Bursa 10,00 10,00"),         QStringLiteral("Marmara İstanbul 25,00 25,00"),
        QStringLiteral("Total 10,00 25,00 35,00"),   QStringLiteral("GENEL TOPLAM 160,00 55,00 215,00"),
    };
    QCOMPARE(table, expected);
}

namespace {

// A bar chart whose series reads the dataset "yok", which the report does not have.
const char* const kChartOnMissingData =
    "0543686172740A280000005450463006544368617274054368617274000A5442617253657269657307536572696573310000000E4368617274"
    "456C65766174696F6E0359010A53657269657344617461010C990000002044617461547970653D226474444244617461222044617461536574"
    "3D226672786473796F6B2220446174615365744E616D653D22796F6B2220536F72744F726465723D22736F4E6F6E652220546F704E3D223022"
    "2058547970653D227874546578742220536F75726365313D22796F6B2E262333343B41262333343B2220536F75726365323D22796F6B2E2623"
    "33343B42262333343B22200000";

// A pie of a, b and a bar series of the same points in one chart.
const char* const kPieBesideBars =
    "0543686172740A390000005450463006544368617274054368617274000A5450696553657269657305506173746100000A5442617253657269"
    "657305437562756B0000000E4368617274456C65766174696F6E0359010A53657269657344617461010C430000002044617461547970653D22"
    "64744669786564446174612220536F75726365313D22613B622220536F75726365323D22313B32222058547970653D2278745465787422200C"
    "430000002044617461547970653D2264744669786564446174612220536F75726365313D22613B622220536F75726365323D22333B34222058"
    "547970653D2278745465787422200000";

} // namespace

void DesignObjectsTest::faultsAreNamedAndTheRestPrints_data()
{
    QTest::addColumn<QString>("objects");
    QTest::addColumn<QString>("warning");
    const QString chart = QStringLiteral("<TfrxChartView Name=\"%1\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"100\" "
                                         "PropData=\"%2\"/>");
    const QString hex = QString::fromLatin1(kChartOnMissingData);
    QTest::newRow("chart settings cut short")
        << chart.arg(QStringLiteral("ChartKisa"), hex.left(60)) << "Grafiğin ayarları okunamadı, basılmadı: ChartKisa";
    QTest::newRow("chart settings missing")
        << chart.arg(QStringLiteral("ChartBos"), QString()) << "Grafiğin ayarları okunamadı, basılmadı: ChartBos";
    QTest::newRow("chart on a missing dataset")
        << chart.arg(QStringLiteral("ChartYok"), hex) << "Grafiğin verisi bulunamadı: ChartYok (yok)";
    QTest::newRow("pie beside another series")
        << chart.arg(QStringLiteral("ChartPastaCubuk"), QString::fromLatin1(kPieBesideBars))
        << "Pasta grafiğinin yanındaki seri çizilmedi: ChartPastaCubuk.Cubuk";
    QTest::newRow("cross-tab without fields")
        << "<TfrxDBCrossView Name=\"CrossBos\" DataSetName=\"liste\" RowFields.Text=\"ADI\"/>"
        << "Çapraz tablonun satır, sütun ya da hücre alanı yok, basılmadı: CrossBos";
    QTest::newRow("cross-tab on a missing dataset")
        << "<TfrxDBCrossView Name=\"CrossYok\" DataSetName=\"yok\" RowFields.Text=\"A\" ColumnFields.Text=\"B\" "
           "CellFields.Text=\"C\"/>"
        << "Çapraz tablonun veri kümesi bulunamadı: CrossYok (yok)";
    QTest::newRow("cross-tab memos unreadable")
        << "<TfrxDBCrossView Name=\"CrossBicim\" DataSetName=\"liste\" RowFields.Text=\"ADI\" "
           "ColumnFields.Text=\"GRUP\" CellFields.Text=\"SAYI\" Memos=\"&#60;cross&#62;&#60;cellmemos\"/>"
        << "Çapraz tablonun biçim bilgisi okunamadı, varsayılan biçim kullanıldı: CrossBicim";
    QTest::newRow("highlight condition fails")
        << "<TfrxMemoView Name=\"MemoVurgu\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"20\" Text=\"VURGUSUZ\" "
           "Highlight.Condition=\"BILINMEYEN(1)\" Highlight.Color=\"255\"/>"
        << "Vurgu koşulu hesaplanamadı: MemoVurgu";
    QTest::newRow("gradient highlight fill")
        << "<TfrxMemoView Name=\"MemoGecis\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"20\" Text=\"x\">"
           "<Highlights><item FillType=\"ftGradient\" Condition=\"1 = 1\"/></Highlights></TfrxMemoView>"
        << "Vurgunun geçişli dolgusu düz basıldı: MemoGecis";
}

void DesignObjectsTest::faultsAreNamedAndTheRestPrints()
{
    QFETCH(QString, objects);
    QFETCH(QString, warning);
    const QString xml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><TfrxReport><Datasets>"
                       "<item DataSet=\"frxdsliste\" DataSetName=\"liste\"/></Datasets>"
                       "<TfrxReportPage Name=\"Page1\"><TfrxReportTitle Name=\"Baslik\" Height=\"120\" "
                       "Top=\"20\" Width=\"718\">%1<TfrxMemoView Name=\"Sonra\" Left=\"0\" Top=\"100\" "
                       "Width=\"300\" Height=\"20\" Text=\"SONRAKİ NESNE\"/></TfrxReportTitle>"
                       "</TfrxReportPage></TfrxReport>")
            .arg(objects);
    const auto liste = listDataset({QStringLiteral("AYŞE"), QStringLiteral("ALİ")}, {QStringLiteral("A")});
    const Printed printed = print(xml.toUtf8(), {liste.get()});
    const QString warnings = allWarnings(printed.report);
    QVERIFY2(warnings.contains(warning), qPrintable(warnings));
    QCOMPARE(printed.report.pages.size(), size_t(1));
    QCOMPARE(find(printed.words.at(0), QStringLiteral("NESNE")).size(), size_t(1));
}

QTEST_MAIN(DesignObjectsTest)
#include "designobjects_test.moc"
