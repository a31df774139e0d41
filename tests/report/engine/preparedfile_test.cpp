#include "enginefixture.h"
#include "tests/report/demoreport.h"

#include "common/error.h"
#include "report/engine/imageexport.h"
#include "report/engine/preparedfile.h"
#include "report/engine/richtext.h"

#include <QBuffer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

using namespace ruduzav;
using namespace ruduzav::report;

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// One item of every kind with every field away from its default, rich text shared by two items.
PreparedReport everyField()
{
    PreparedReport report;
    report.printerName = QStringLiteral("Laboratuvar Yazıcısı");
    report.copies = 2;
    report.warnings << QStringLiteral("Desteklenmeyen nesne atlandı: Barcode1") << QStringLiteral("ikinci <&\"> uyarı");
    report.outline.push_back({QStringLiteral("AYŞE"), 0, 12.5, 0});
    report.printedRecords = {{QStringLiteral("hastaraporu"), {0, 2, 5}}, {QStringLiteral("imzadoktor"), {}}};
    report.outline.push_back({QStringLiteral("Ayrıntı"), 1, 40.25, 1});

    RenderedPage first;
    first.paperMm = QSizeF(148.5, 210.0);
    PageItem text;
    text.rect = QRectF(10.125, 20.5, 80.3333333333, 7.1);
    text.fill = QColor(255, 255, 204);
    text.frameSides = 15;
    text.pen = PenSpec{QColor(10, 20, 30), 0.35, Qt::DashLine, true};
    // A control character and a lone surrogate cannot travel as XML text.
    text.text = QStringLiteral("İĞÜŞÖÇ ığüşöç <b>&amp;\"x\"\ttab\r\nyeni\x0b") + QChar(0xD800);
    text.style.font = FontSpec{QStringLiteral("DejaVu Serif"), 11.5, true, true, true, true, QColor(200, 0, 0)};
    text.style.hAlign = HAlign::Block;
    text.style.vAlign = VAlign::Center;
    text.style.wordWrap = false;
    text.style.gapXMm = 0.53;
    text.style.gapYMm = 0.26;
    text.style.lineSpacingMm = 0.6;
    text.style.clipped = false;
    first.items.push_back(text);

    auto doc = RichText::fromBytes(fileBytes(test::dataPath(QStringLiteral("rtf/picture_png.rtf"))));
    const double height = RichText::layout(doc.get(), 300);
    PageItem rich;
    rich.kind = PageItem::Kind::RichText;
    rich.rect = QRectF(10, 40, 80, height / kPxPerMm / 2);
    rich.document = doc;
    rich.gapXMm = 0.5;
    rich.gapYMm = 0.25;
    first.items.push_back(rich);

    QImage picture(40, 30, QImage::Format_ARGB32);
    picture.fill(QColor(0, 128, 255, 128));
    picture.setPixelColor(3, 4, Qt::red);
    PageItem pic;
    pic.kind = PageItem::Kind::Picture;
    pic.rect = QRectF(100, 10, 40, 30);
    pic.image = picture;
    pic.imageRect = QRectF(101, 11, 38, 28.5);
    first.items.push_back(pic);

    RenderedPage second;
    second.landscape = true;
    second.marginsMm = QMarginsF(5, 7.5, 5, 12);
    second.paperMm = QSizeF(297, 210);
    PageItem rest = rich;
    rest.rect.moveTop(5);
    rest.docOffsetPx = height / 2;
    second.items.push_back(rest);
    PageItem line;
    line.kind = PageItem::Kind::Line;
    line.rect = QRectF(5, 100, 200, 0);
    line.line = QLineF(5, 100, 205, 100.5);
    line.pen.widthMm = 0.7;
    line.pen.style = Qt::DotLine;
    second.items.push_back(line);
    PageItem shape;
    shape.kind = PageItem::Kind::Shape;
    shape.rect = QRectF(20, 120, 50, 25);
    shape.shape = ShapeKind::RoundRectangle;
    shape.cornerMm = 3.5;
    shape.fill = QColor(0, 0, 0, 0);
    shape.pen.color = QColor(0, 90, 0);
    shape.pen.widthMm = 0.5;
    second.items.push_back(shape);

    report.pages = {first, second};
    return report;
}

void compareItems(const PageItem& a, const PageItem& b)
{
    QCOMPARE(a.kind, b.kind);
    QCOMPARE(a.rect, b.rect);
    QCOMPARE(a.fill.isValid(), b.fill.isValid());
    if (a.fill.isValid()) {
        QCOMPARE(a.fill.rgba(), b.fill.rgba());
    }
    QCOMPARE(a.frameSides, b.frameSides);
    QCOMPARE(a.pen.color.rgba(), b.pen.color.rgba());
    QCOMPARE(a.pen.widthMm, b.pen.widthMm);
    QCOMPARE(a.pen.style, b.pen.style);
    QCOMPARE(a.pen.doubleLine, b.pen.doubleLine);
    QCOMPARE(a.text, b.text);
    QCOMPARE(a.style.font.family, b.style.font.family);
    QCOMPARE(a.style.font.pointSize, b.style.font.pointSize);
    QCOMPARE(a.style.font.bold, b.style.font.bold);
    QCOMPARE(a.style.font.italic, b.style.font.italic);
    QCOMPARE(a.style.font.underline, b.style.font.underline);
    QCOMPARE(a.style.font.strikeOut, b.style.font.strikeOut);
    QCOMPARE(a.style.font.color.rgba(), b.style.font.color.rgba());
    QCOMPARE(a.style.hAlign, b.style.hAlign);
    QCOMPARE(a.style.vAlign, b.style.vAlign);
    QCOMPARE(a.style.wordWrap, b.style.wordWrap);
    QCOMPARE(a.style.gapXMm, b.style.gapXMm);
    QCOMPARE(a.style.gapYMm, b.style.gapYMm);
    QCOMPARE(a.style.lineSpacingMm, b.style.lineSpacingMm);
    QCOMPARE(a.style.clipped, b.style.clipped);
    QCOMPARE(bool(a.document), bool(b.document));
    if (a.document) {
        QCOMPARE(b.document->toPlainText(), a.document->toPlainText());
        QCOMPARE(b.document->textWidth(), a.document->textWidth());
        QCOMPARE(b.document->size(), a.document->size());
    }
    QCOMPARE(a.docOffsetPx, b.docOffsetPx);
    QCOMPARE(a.gapXMm, b.gapXMm);
    QCOMPARE(a.gapYMm, b.gapYMm);
    QCOMPARE(a.image.size(), b.image.size());
    QCOMPARE(a.image.convertToFormat(QImage::Format_ARGB32), b.image.convertToFormat(QImage::Format_ARGB32));
    QCOMPARE(a.imageRect, b.imageRect);
    QCOMPARE(a.line, b.line);
    QCOMPARE(a.shape, b.shape);
    QCOMPARE(a.cornerMm, b.cornerMm);
}

void compareReports(const PreparedReport& a, const PreparedReport& b)
{
    QCOMPARE(b.printerName, a.printerName);
    QCOMPARE(b.copies, a.copies);
    QCOMPARE(b.warnings, a.warnings);
    QCOMPARE(b.printedRecords, a.printedRecords);
    QCOMPARE(b.outline.size(), a.outline.size());
    for (size_t i = 0; i < a.outline.size(); ++i) {
        QCOMPARE(b.outline[i].text, a.outline[i].text);
        QCOMPARE(b.outline[i].page, a.outline[i].page);
        QCOMPARE(b.outline[i].yMm, a.outline[i].yMm);
        QCOMPARE(b.outline[i].level, a.outline[i].level);
    }
    QCOMPARE(b.pages.size(), a.pages.size());
    for (size_t p = 0; p < a.pages.size(); ++p) {
        QCOMPARE(b.pages[p].paperMm, a.pages[p].paperMm);
        QCOMPARE(b.pages[p].landscape, a.pages[p].landscape);
        QCOMPARE(b.pages[p].marginsMm, a.pages[p].marginsMm);
        QCOMPARE(b.pages[p].items.size(), a.pages[p].items.size());
        for (size_t i = 0; i < a.pages[p].items.size(); ++i) {
            compareItems(a.pages[p].items[i], b.pages[p].items[i]);
            if (QTest::currentTestFailed()) {
                qWarning("page %d item %d differs", int(p), int(i));
                return;
            }
        }
    }
}

// Every page painted before and after the round trip must give the same pixels.
void comparePixels(const PreparedReport& a, const PreparedReport& b, double allowedShare = 0.0, int dpi = 96)
{
    QCOMPARE(b.pages.size(), a.pages.size());
    for (size_t p = 0; p < a.pages.size(); ++p) {
        const QImage before = ImageExport::renderPage(a.pages[p], dpi);
        const QImage after = ImageExport::renderPage(b.pages[p], dpi);
        QCOMPARE(after.size(), before.size());
        qint64 differing = 0;
        for (int y = 0; y < before.height(); ++y) {
            const auto* lineA = reinterpret_cast<const QRgb*>(before.constScanLine(y));
            const auto* lineB = reinterpret_cast<const QRgb*>(after.constScanLine(y));
            for (int x = 0; x < before.width(); ++x) {
                differing += lineA[x] != lineB[x];
            }
        }
        const double share = double(differing) / (double(before.width()) * before.height());
        QVERIFY2(share <= allowedShare,
                 qPrintable(QStringLiteral("page %1 paints differently (%2 pixels)").arg(p + 1).arg(differing)));
    }
}

QByteArray validFile()
{
    return PreparedFile::toBytes(everyField());
}

} // namespace

class PreparedFileTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyFieldSurvivesTheRoundTrip()
    {
        const PreparedReport original = everyField();
        const PreparedReport reopened = PreparedFile::fromBytes(PreparedFile::toBytes(original));
        compareReports(original, reopened);
        comparePixels(original, reopened);
        // The two parts of the rich text still share one document, as the engine made them.
        QCOMPARE(reopened.pages[0].items[1].document.get(), reopened.pages[1].items[0].document.get());
        // The picture inside the rich text came back with it.
        QTextDocument* doc = reopened.pages[0].items[1].document.get();
        int pictures = 0;
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                if (it.fragment().charFormat().isImageFormat()) {
                    const QString name = it.fragment().charFormat().toImageFormat().name();
                    QVERIFY(!doc->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>().isNull());
                    ++pictures;
                }
            }
        }
        QVERIFY(pictures > 0);
    }

    void preparedTemplatesSurviveTheRoundTrip_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("allowedShare");
        QTest::newRow("bands and page numbers") << QStringLiteral("layout_basic.fr3") << QString() << 0.0;
        QTest::newRow("groups and outline") << QStringLiteral("outline.fr3") << QString() << 0.0;
        QTest::newRow("stored rich text") << QStringLiteral("richtext_stored.fr3") << QString() << 0.0;
        QTest::newRow("rich text from a field: a table")
            << QStringLiteral("richtext_field.fr3") << QStringLiteral("rtf/table.rtf") << 0.0;
        QTest::newRow("rich text from a field: a picture")
            << QStringLiteral("richtext_field.fr3") << QStringLiteral("rtf/picture_png.rtf") << 0.0;
        QTest::newRow("rich text from a field: Turkish text")
            << QStringLiteral("richtext_field.fr3") << QStringLiteral("rtf/richedit2_turkish.rtf") << 0.0;
        QTest::newRow("pictures, lines and shapes") << QStringLiteral("pictures.fr3") << QString() << 0.0;
        QTest::newRow("stretched texts over pages") << QStringLiteral("stretch.fr3") << QString() << 0.0;
    }

    void preparedTemplatesSurviveTheRoundTrip()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, text);
        QFETCH(double, allowedShare);
        QStringList names;
        QStringList groups;
        for (int i = 1; i <= 45; ++i) {
            names << (i == 1 ? QStringLiteral("AYŞE GÜL ÇİFTÇİOĞLU") : QStringLiteral("İSMAİL %1").arg(i));
            groups << QStringLiteral("G%1").arg(i / 10);
        }
        const QString metin = text.isEmpty() ? QStringLiteral("Uzun bir açıklama metni. ").repeated(40)
                                             : QString::fromLatin1(fileBytes(test::dataPath(text)));
        const auto source = test::listDataset(names, groups, metin);
        const PreparedReport original = test::prepare(fixture, source.get());
        QVERIFY(!original.pages.empty());

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("rapor.fp3"));
        PreparedFile::save(original, file);
        const PreparedReport reopened = PreparedFile::load(file);
        compareReports(original, reopened);
        comparePixels(original, reopened, allowedShare);
        // Saving the reopened report gives the same file.
        if (allowedShare == 0.0) {
            QCOMPARE(PreparedFile::toBytes(reopened), fileBytes(file));
        }
    }

    // The demo's report (rich text with indents, spacing, a table and the signature picture over two pages)
    // reopens exactly as it was prepared, on the screen and at print resolution.
    void demoReportReopensAsItWas()
    {
        const test::DemoReport demo;
        const PreparedReport original = demo.prepare();
        QVERIFY(original.pages.size() >= 2);
        const PreparedReport reopened = PreparedFile::fromBytes(PreparedFile::toBytes(original));
        compareReports(original, reopened);
        comparePixels(original, reopened, 0.0, 96);
        comparePixels(original, reopened, 0.0, 300);
        // A reopened document still breaks where the original did.
        for (size_t p = 0; p < original.pages.size(); ++p) {
            for (size_t i = 0; i < original.pages[p].items.size(); ++i) {
                const PageItem& item = original.pages[p].items[i];
                if (item.document) {
                    QCOMPARE(reopened.pages[p].items[i].document->size(), item.document->size());
                }
            }
        }
    }

    // Rich text on pages is drawn without hinting, as it was prepared and as it reopens (from its RTF source
    // or from HTML): on Windows hinted glyphs are drawn at whole screen pixels, and the letters of a report's
    // text stood unevenly apart in the preview.
    void richTextIsDrawnWithoutHinting()
    {
        const test::DemoReport demo;
        PreparedReport report = demo.prepare();
        auto html = std::make_shared<QTextDocument>();
        html->setHtml(
            QStringLiteral("<p style=\"font-family:'DejaVu Serif'; font-size:9pt\">Proliferatif <b>fazda</b></p>"));
        PageItem fromHtml;
        fromHtml.kind = PageItem::Kind::RichText;
        fromHtml.rect = QRectF(10, 10, 80, 20);
        fromHtml.document = html;
        report.pages.back().items.push_back(fromHtml);
        const PreparedReport reopened = PreparedFile::fromBytes(PreparedFile::toBytes(report));
        const auto fontsOf = [](const PreparedReport& r, const QTextDocument* leftOut) {
            QList<QFont> fonts;
            for (const RenderedPage& page : r.pages) {
                for (const PageItem& item : page.items) {
                    if (!item.document || item.document.get() == leftOut) {
                        continue;
                    }
                    for (QTextBlock block = item.document->begin(); block.isValid(); block = block.next()) {
                        for (auto it = block.begin(); !it.atEnd(); ++it) {
                            fonts << it.fragment().charFormat().font();
                        }
                    }
                }
            }
            return fonts;
        };
        // The HTML document above was not made by the engine.
        const QList<QFont> prepared = fontsOf(report, html.get());
        QVERIFY(prepared.size() > 10);
        for (const QFont& font : prepared) {
            QCOMPARE(font.hintingPreference(), QFont::PreferNoHinting);
        }
        const QList<QFont> fonts = fontsOf(reopened, nullptr);
        QVERIFY(fonts.size() > prepared.size());
        for (const QFont& font : fonts) {
            QCOMPARE(font.hintingPreference(), QFont::PreferNoHinting);
        }
    }

    void outlineFollowsTheTemplate()
    {
        const auto source = test::listDataset({QStringLiteral("AYŞE"), QStringLiteral("ALİ"), QStringLiteral("VELİ")},
                                              {QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("B")});
        const PreparedReport report = test::prepare(QStringLiteral("outline.fr3"), source.get());
        QStringList entries;
        for (const OutlineEntry& entry : report.outline) {
            entries << QString(entry.level * 2, u' ') + entry.text;
            QCOMPARE(entry.page, 0);
        }
        QCOMPARE(entries,
                 (QStringList{QStringLiteral("Hasta listesi"), QStringLiteral("Grup A"), QStringLiteral("  AYŞE"),
                              QStringLiteral("  ALİ"), QStringLiteral("Grup B"), QStringLiteral("  VELİ")}));
        // Each entry points at its band: the records follow each other down the page.
        QVERIFY(report.outline[2].yMm > report.outline[1].yMm);
        QVERIFY(report.outline[3].yMm > report.outline[2].yMm);
        const auto ayse = test::itemsWithText(report.pages[0], QStringLiteral("KAYIT AYŞE"));
        QCOMPARE(ayse.size(), size_t(1));
        QVERIFY(test::near(ayse[0]->rect.top(), report.outline[2].yMm));

        // A template without outline texts has none.
        QVERIFY(test::prepare(QStringLiteral("groups.fr3"), source.get()).outline.empty());
    }

    void badFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("data");
        const QByteArray good = validFile();
        const QByteArray head = "<?xml version=\"1.0\"?><preparedreport version=\"1\">";
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not xml") << QByteArray("PK\x03\x04 binary");
        QTest::newRow("a template") << test::templateBytes(QStringLiteral("layout_basic.fr3"));
        QTest::newRow("truncated") << good.left(good.size() / 2);
        QTest::newRow("no version") << QByteArray("<preparedreport><page/></preparedreport>");
        QTest::newRow("newer version") << QByteArray("<preparedreport version=\"9\"/>");
        QTest::newRow("unknown element") << head + "<script/></preparedreport>";
        QTest::newRow("item outside a page") << head + "<item kind=\"0\"/></preparedreport>";
        QTest::newRow("item without kind") << head + "<page><item x=\"1\"/></page></preparedreport>";
        QTest::newRow("unknown kind") << head + "<page><item kind=\"9\"/></page></preparedreport>";
        QTest::newRow("not a number") << head + "<page><item kind=\"0\" x=\"abc\"/></page></preparedreport>";
        QTest::newRow("infinite") << head + "<page><item kind=\"0\" w=\"inf\"/></page></preparedreport>";
        QTest::newRow("nan") << head + "<page width=\"nan\"/></preparedreport>";
        QTest::newRow("huge coordinate") << head + "<page><item kind=\"0\" y=\"1e300\"/></page></preparedreport>";
        QTest::newRow("bad colour") << head + "<page><item kind=\"0\" fill=\"red\"/></page></preparedreport>";
        QTest::newRow("unknown document") << head + "<page><item kind=\"1\" document=\"0\"/></page></preparedreport>";
        QTest::newRow("bad picture") << head + "<page><item kind=\"2\" image=\"!!!!\"/></page></preparedreport>";
        QTest::newRow("not a png") << head + "<page><item kind=\"2\" image=\"" + QByteArray("GIF89a").toBase64() +
                                          "\"/></page></preparedreport>";
        QTest::newRow("bad base64 text") << head + "<warning text64=\"QQ\"/></preparedreport>";
        QTest::newRow("records out of order") << head + "<records dataset=\"x\" list=\"3 1\"/></preparedreport>";
        // Found by fuzzing: a picture chunk whose length points past the data made the decoder take gigabytes.
        QTest::newRow("picture chunk past the end")
            << fileBytes(test::dataPath(QStringLiteral("prepared/fuzz/png-chunk-past-end.fp3")));
        QTest::newRow("outline past the pages") << head + "<outline text=\"x\" page=\"3\"/><page/></preparedreport>";
        QTest::newRow("entity expansion") << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY a "
                                                        "\"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                                                        "<preparedreport version=\"1\"><warning text=\"&b;\"/>"
                                                        "</preparedreport>");
        QTest::newRow("data after the root") << head + "</preparedreport><page/>";
        QTest::newRow("nested tables") << head +
                                              "<document id=\"0\" font=\"Arial,10,-1,5,400,0,0,0,0,0,0,0,0,0,0,1\" "
                                              "html=\"" +
                                              QByteArray("&lt;table&gt;&lt;tr&gt;&lt;td&gt;").repeated(200) +
                                              "\"/></preparedreport>";

        // A picture whose header claims more pixels than any page needs.
        QImage tiny(1, 1, QImage::Format_RGB32);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        tiny.save(&buffer, "PNG");
        png[16] = 0x00; // width 0x00FFFF01...
        png[17] = char(0xFF);
        png[20] = 0x00;
        png[21] = char(0xFF);
        QTest::newRow("picture too large")
            << head + "<page><item kind=\"2\" image=\"" + png.toBase64() + "\"/></page></preparedreport>";
    }

    void badFilesAreRefused()
    {
        QFETCH(QByteArray, data);
        try {
            PreparedFile::fromBytes(data);
            QFAIL("a bad file was read");
        } catch (const Error& error) {
            const QString message = error.message();
            QVERIFY2(message.startsWith(QStringLiteral("Hazırlanmış rapor dosyası okunamadı: ")), qPrintable(message));
            QVERIFY2(message.endsWith(u'!') && !message.endsWith(QStringLiteral(".!")), qPrintable(message));
        }
    }

    void handWrittenFilesRead()
    {
        const PreparedReport small = PreparedFile::load(test::dataPath(QStringLiteral("prepared/small.fp3")));
        QCOMPARE(small.pages.size(), size_t(2));
        QCOMPARE(small.pages[0].items.size(), size_t(3));
        QCOMPARE(small.pages[0].items[0].text, QStringLiteral("AYŞE GÜL\nikinci satır"));
        QCOMPARE(small.pages[0].items[1].document.get(), small.pages[1].items[0].document.get());
        QCOMPARE(small.pages[0].items[2].image.size(), QSize(3, 2));
        QCOMPARE(small.outline.size(), size_t(2));
        QVERIFY(PreparedFile::load(test::dataPath(QStringLiteral("prepared/empty.fp3"))).pages.empty());
    }

    void limitsAreEnforced()
    {
        QByteArray many = "<preparedreport version=\"1\">";
        many += QByteArray("<page/>").repeated(PreparedFile::kMaxPages + 1);
        many += "</preparedreport>";
        QVERIFY_THROWS_EXCEPTION(Error, PreparedFile::fromBytes(many));
        QByteArray exact = "<preparedreport version=\"1\">";
        exact += QByteArray("<page/>").repeated(PreparedFile::kMaxPages);
        exact += "</preparedreport>";
        QCOMPARE(PreparedFile::fromBytes(exact).pages.size(), size_t(PreparedFile::kMaxPages));
    }

    void filesAreWrittenWholeOrNotAtAll()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("rapor.fp3"));
        PreparedFile::save(everyField(), file);
        const QByteArray before = fileBytes(file);
        QVERIFY_THROWS_EXCEPTION(LayerError, PreparedFile::save(everyField(), dir.filePath("yok/rapor.fp3")));
        QVERIFY_THROWS_EXCEPTION(LayerError, PreparedFile::load(dir.filePath(QStringLiteral("yok.fp3"))));
        QCOMPARE(fileBytes(file), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("rapor.fp3")});
    }
};

QTEST_MAIN(PreparedFileTest)
#include "preparedfile_test.moc"
