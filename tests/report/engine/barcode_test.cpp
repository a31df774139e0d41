/*
 * Tests barcode layout by turning a spec and its data into page items, drawing them on a 300 dpi
 * image and having the external ZXingReader tool decode a cropped area, so each kind is judged by
 * what a real reader returns. Table-driven rows cover one- and two-dimensional kinds, check-digit
 * completion and rotation. Other tests check that modules merge into runs and that bad data yields
 * an error and no items. They also check that a template's barcodes survive preparation, image,
 * PDF and RTF output, and that the template reader keeps the barcode settings and warns about
 * unknown kinds and angles.
 */
#include "enginefixture.h"

#include "report/engine/barcode.h"
#include "report/engine/imageexport.h"
#include "report/engine/pdfexport.h"
#include "report/engine/rtfexport.h"
#include "tests/support/hostprogram.h"

#include <QImage>
#include <QTemporaryDir>

using namespace ruduzav;
using namespace ruduzav::report;
using ruduzav::test::listDataset;
using ruduzav::test::prepare;

namespace {

// One symbol the reader reported; format stays empty until a Format: line follows its Text: line.
struct Decoded
{
    QString format;
    QString text;
};

/// What a real decoder (ZXingReader of zxing-cpp-tools) reads in the picture.
std::vector<Decoded> decode(const QImage& image, const QString& format = QString())
{
    // The temporary directory and the saved PNG are removed when dir goes out of scope, which is
    // after the reader has finished with the file.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("kod.png"));
    // A failed save returns an empty list, which the callers' size checks then report as a failed
    // decode.
    if (!image.save(file)) {
        return {};
    }
    // Without the downscaled pass: zxing-cpp 1.4 aborts when it finds the same 1D code twice.
    QStringList arguments{QStringLiteral("-noscale")};
    // With an empty format the reader is left to try every format; otherwise the search is limited
    // to the named one.
    if (!format.isEmpty()) {
        arguments << QStringLiteral("-format") << format;
    }
    arguments << file;
    // The third argument is the time limit given to runHost; a negative exit code is treated as no
    // decode at all.
    const test::HostRun reader = test::runHost(QStringLiteral("ZXingReader"), arguments, 30000);
    if (reader.exitCode < 0) {
        return {};
    }
    std::vector<Decoded> found;
    // Each Text: line opens a new entry and a later Format: line fills in the latest one; a
    // Format: line before any Text: is ignored. For example, Text: "AB" followed by Format: QRCode
    // gives {QRCode, AB}.
    const QStringList lines = QString::fromUtf8(reader.out).split(u'\n');
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("Text:"))) {
            QString text = line.mid(5).trimmed();
            // Quotes are stripped only when they enclose the whole text; a text with one quote is
            // kept as is.
            if (text.startsWith(u'"') && text.endsWith(u'"')) {
                text = text.mid(1, text.size() - 2);
            }
            found.push_back({QString(), text});
        } else if (line.startsWith(QLatin1String("Format:")) && !found.empty()) {
            found.back().format = line.mid(7).trimmed();
        }
    }
    return found;
}

/// The items drawn on a white page of their own, at 300 dpi.
QImage render(const std::vector<PageItem>& items, const QSizeF& paperMm)
{
    // Wrapping the items in a page of the given paper size lets ImageExport draw them exactly as
    // it draws report pages.
    RenderedPage page;
    page.paperMm = paperMm;
    page.items = items;
    return ImageExport::renderPage(page, 300);
}

// Converts a millimetre rectangle to pixels at dpi/25.4 per mm; at 300 dpi that is about 11.81, so
// a 5 mm margin becomes about 59 px, and toRect rounds the edges to whole pixels.
QImage crop(const QImage& page, const QRectF& mm, int dpi)
{
    const double px = dpi / 25.4;
    return page.copy(QRectF(mm.left() * px, mm.top() * px, mm.width() * px, mm.height() * px).toRect());
}

} // namespace

class BarcodeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the type name, whether it is 2D, a rotation in degrees, the input, the format
    // the reader is told to search for and the text it must return. EAN-13, EAN-8 and UPC-A rows
    // one digit short expect the check digit appended, and rows whose last digit is wrong expect
    // it recomputed.
    void decodesEveryKind_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("twoD");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");

        QTest::newRow("Code 128") << "bcCode128" << false << 0 << "RUDUZAV-2024/0042"
                                  << "Code128"
                                  << "RUDUZAV-2024/0042";
        // The kind is given as the ordinal 6 rather than a name, so typeName must resolve it to a
        // kind the reader sees as Code128.
        QTest::newRow("Code 128 B by ordinal") << "6" << false << 0 << "hbs 42"
                                               << "Code128"
                                               << "hbs 42";
        QTest::newRow("Code 39") << "bcCode39" << false << 0 << "HBS12345"
                                 << "Code39"
                                 << "HBS12345";
        QTest::newRow("EAN-13, check digit added") << "bcCodeEAN13" << false << 0 << "869012345678"
                                                   << "EAN-13"
                                                   << "8690123456789";
        QTest::newRow("EAN-13 with its check digit") << "bcCodeEAN13" << false << 0 << "8690123456789"
                                                     << "EAN-13"
                                                     << "8690123456789";
        // A stored check digit that is wrong is put right.
        QTest::newRow("EAN-13, wrong check digit") << "bcCodeEAN13" << false << 0 << "8690123456780"
                                                   << "EAN-13"
                                                   << "8690123456789";
        QTest::newRow("EAN-8, wrong check digit") << "bcCodeEAN8" << false << 0 << "96385071"
                                                  << "EAN-8"
                                                  << "96385074";
        QTest::newRow("UPC-A, wrong check digit") << "bcCodeUPC_A" << false << 0 << "036000291450"
                                                  << "UPC-A"
                                                  << "036000291452";
        QTest::newRow("EAN-8") << "bcCodeEAN8" << false << 0 << "9638507"
                               << "EAN-8"
                               << "96385074";
        QTest::newRow("UPC-A") << "bcCodeUPC_A" << false << 0 << "03600029145"
                               << "UPC-A"
                               << "036000291452";
        QTest::newRow("Interleaved 2 of 5") << "bcCode_2_5_interleaved" << false << 0 << "12345678"
                                            << "ITF"
                                            << "12345678";
        QTest::newRow("Code 93") << "bcCode93" << false << 0 << "PATOLOJI-93"
                                 << "Code93"
                                 << "PATOLOJI-93";
        // GS1 input in parenthesised form; decodesEveryKind strips parentheses and separators from
        // the reader's text before comparing it with 0108690123456782.
        QTest::newRow("GS1-128") << "bcCodeEAN128" << false << 0 << "(01)08690123456782"
                                 << "Code128"
                                 << "0108690123456782";
        // Rotated rows check that turned bars still decode; the 90-degree row also gets the tall
        // box in decodesEveryKind.
        QTest::newRow("Code 128 turned 90") << "bcCode128" << false << 90 << "DONUK90"
                                            << "Code128"
                                            << "DONUK90";
        QTest::newRow("Code 128 turned 180") << "bcCode128" << false << 180 << "TERS180"
                                             << "Code128"
                                             << "TERS180";
        QTest::newRow("QR, Turkish text") << "bcCodeQR" << true << 0 << "Hasta: ŞÜKRÜ ÖĞÜT, İzmir"
                                          << "QRCode"
                                          << "Hasta: ŞÜKRÜ ÖĞÜT, İzmir";
        QTest::newRow("Data Matrix") << "bcCodeDataMatrix" << true << 0 << "HBS-2024-000042"
                                     << "DataMatrix"
                                     << "HBS-2024-000042";
        QTest::newRow("PDF417") << "bcCodePDF417" << true << 0 << "Patoloji raporu 2024/42"
                                << "PDF417"
                                << "Patoloji raporu 2024/42";
        QTest::newRow("Aztec") << "bcCodeAztec" << true << 0 << "AZTEC 1"
                               << "Aztec"
                               << "AZTEC 1";
        QTest::newRow("QR turned 270") << "bcCodeQR" << true << 270 << "270 derece"
                                       << "QRCode"
                                       << "270 derece";
    }

    // Lays out one row's barcode, checks each item against the rules for plain page items, then
    // renders, crops and decodes it.
    void decodesEveryKind()
    {
        QFETCH(QString, type);
        QFETCH(bool, twoD);
        QFETCH(int, rotation);
        QFETCH(QString, data);
        QFETCH(QString, format);
        QFETCH(QString, expected);

        BarcodeSpec def;
        // typeName takes ordinals such as 6 as well as names, together with the twoD flag.
        def.type = Barcode::typeName(type, twoD);
        def.twoD = twoD;
        def.rotation = rotation;
        // 2D symbols get a 30 mm square; a 1D code with rotation % 180 nonzero (90 or 270) gets a
        // tall 25×70 box, otherwise a wide 80×25 one. For example, 180 % 180 is 0, so the
        // 180-degree row uses the wide box.
        const QRectF rect = twoD             ? QRectF(10, 10, 30, 30)
                            : rotation % 180 ? QRectF(10, 10, 25, 70)
                                             : QRectF(10, 10, 80, 25);
        FontSpec font;
        QString error;
        const std::vector<PageItem> items = Barcode::layout(def, data, rect, font, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(!items.empty());
        for (const PageItem& item : items) {
            // Drawn within the object, with the page's plain items: bars and modules without outline, the text.
            QVERIFY(rect.adjusted(-0.01, -0.01, 0.01, 0.01).contains(item.rect));
            if (item.kind == PageItem::Kind::Shape) {
                QCOMPARE(item.shape, ShapeKind::Rectangle);
                QCOMPARE(item.pen.widthMm, 0.0);
                QCOMPARE(item.frameSides, 0);
                QCOMPARE(item.fill, QColor(Qt::black));
            } else {
                QCOMPARE(item.kind, PageItem::Kind::Text);
                // Human-readable text may appear only for unrotated 1D codes; any text item in a
                // 2D or rotated row fails here.
                QVERIFY(!twoD && rotation == 0);
                QVERIFY(!item.text.isEmpty());
            }
        }
        // A 100×90 mm page holds every rect used here; the widest reaches 90 mm across and the
        // tallest 80 mm down.
        const QImage page = render(items, QSizeF(100, 90));
        // Cropping 5 mm beyond the object keeps a white quiet zone round the symbol, and exactly
        // one symbol must be found.
        const std::vector<Decoded> decoded = decode(crop(page, rect.adjusted(-5, -5, 5, 5), 300), format);
        QCOMPARE(decoded.size(), size_t(1));
        QString text = decoded.front().text;
        // The regex drops parentheses, spaces and the literal \x1D and <GS> forms a group
        // separator may be printed as, leaving only the digits to compare.
        if (type == QLatin1String("bcCodeEAN128")) {
            text.remove(QRegularExpression(QStringLiteral("[() ]|\\\\x1D|<GS>")));
        }
        QCOMPARE(text, expected);
        QCOMPARE(decoded.front().format, format);
    }

    // Checks that the QR layout merges dark modules into larger rectangles instead of emitting one
    // per module.
    void modulesAreMergedAlongRows()
    {
        BarcodeSpec def;
        def.type = QStringLiteral("bcCodeQR");
        def.twoD = true;
        QString error;
        const std::vector<PageItem> items =
            Barcode::layout(def, QStringLiteral("Her modül ayrı kutu olmasın"), QRectF(0, 0, 30, 30), {}, &error);
        QVERIFY(error.isEmpty());
        // Runs of dark modules in a row are one rectangle: no two rectangles touch side by side.
        for (const PageItem& a : items) {
            for (const PageItem& b : items) {
                // Two items share a row when their tops and heights agree within 1e-6; one's right
                // edge meeting another's left edge in that row would be an unmerged run.
                const bool sameRow =
                    std::abs(a.rect.top() - b.rect.top()) < 1e-6 && std::abs(a.rect.height() - b.rect.height()) < 1e-6;
                QVERIFY(!(sameRow && std::abs(a.rect.right() - b.rect.left()) < 1e-6));
            }
        }
        // The finder patterns' sides are columns of equal runs: they are merged downwards too.
        const double module = 30.0 / 21; // version 2 is 25 modules; the first rows hold 7-module runs
        int tall = 0;
        for (const PageItem& item : items) {
            // An item counts as tall when it is more than 1.5 module heights high: with a module
            // of about 1.43 mm, anything above about 2.14 mm, i.e. two or more rows merged
            // downwards.
            tall += item.rect.height() > module * 1.5 ? 1 : 0;
        }
        QVERIFY(tall >= 6);
        // The count must stay below 25 * 25 / 2, which integer division makes 312.
        QVERIFY(items.size() < 25 * 25 / 2);
    }

    // Each row pairs bad input with a fragment the error message must contain.
    void badDataIsReportedNotDrawn_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("reason");
        QTest::newRow("letters in EAN-13") << "bcCodeEAN13"
                                           << "12AB"
                                           << "kodlayamadığı karakter";
        QTest::newRow("EAN-13 too long") << "bcCodeEAN13"
                                         << "86901234567890"
                                         << "çok uzun";
        QTest::newRow("letters in Interleaved 2 of 5") << "bcCode_2_5_interleaved"
                                                       << "12A4"
                                                       << "karakter";
        QTest::newRow("Turkish letters in Code 39") << "bcCode39"
                                                    << "ŞİŞLİ"
                                                    << "karakter";
        // 8000 characters is more than any QR symbol can hold.
        QTest::newRow("QR far too long") << "bcCodeQR" << QString(8000, u'x') << "çok uzun";
        QTest::newRow("unknown kind") << "bcCodeNoSuchKind"
                                      << "123"
                                      << "desteklenmiyor";
    }

    void badDataIsReportedNotDrawn()
    {
        QFETCH(QString, type);
        QFETCH(QString, data);
        QFETCH(QString, reason);
        BarcodeSpec def;
        def.type = type;
        // Only the QR row is laid out as 2D; every other kind here is 1D.
        def.twoD = type == QLatin1String("bcCodeQR");
        QString error;
        // A failing layout must return no items at all, so nothing partial reaches the page, and
        // must put its reason in error.
        const std::vector<PageItem> items = Barcode::layout(def, data, QRectF(0, 0, 50, 20), {}, &error);
        QVERIFY(items.empty());
        QVERIFY2(error.contains(reason), qPrintable(error));
    }

    // Prepares barcode_kinds.fr3 over a two-record list dataset, then checks the warnings, the
    // human-readable texts, each symbol decoded on the rendered page, and the PDF and RTF output.
    void templateBarcodesFromTextExpressionAndField()
    {
        const auto source = listDataset({QStringLiteral("ŞÜKRÜ ÖĞÜT"), QStringLiteral("AYŞE GÜL")});
        const PreparedReport report = prepare(QStringLiteral("barcode_kinds.fr3"), source.get());
        // The only warning names the object with bad data and the reason.
        QCOMPARE(report.warnings.size(), 1);
        // The warning starts with a fixed prefix followed by the object name HataliEAN and a
        // colon.
        QVERIFY2(report.warnings.front().startsWith(QStringLiteral("Barkod basılamadı: HataliEAN: ")),
                 qPrintable(report.warnings.front()));
        QVERIFY(report.warnings.front().contains(QStringLiteral("karakter")));
        QCOMPARE(report.pages.size(), size_t(1));
        const RenderedPage& page = report.pages.front();
        // Each number must appear exactly once among the page's text items.
        QCOMPARE(test::itemsWithText(page, QStringLiteral("8690123456789")).size(), size_t(1));
        QCOMPARE(test::itemsWithText(page, QStringLiteral("HBS12345")).size(), size_t(1));

        // Each object decoded where it stands on the printed page (page margins 10 mm, title band at 0).
        const QImage image = ImageExport::renderPage(page, 300);
        // mm is the size of one template pixel in millimetres, used to move the template offsets
        // below onto the page.
        const double mm = 1 / kPxPerMm;
        struct Expect
        {
            QRectF areaPx; ///< the object's rectangle on the band, px
            // Top of the band holding the object, in millimetres from the page's top edge.
            double bandTopMm;
            QString format;
            QString text;
        };
        // firstRow and secondRow are the tops of the two data band copies, one per record, built
        // from offsets given in template pixels.
        const double firstRow = 10 + 283.46475 * mm;
        const double secondRow = firstRow + 181.41744 * mm;
        const Expect expects[] = {
            {{0, 37.8, 302.4, 83.1}, 10, QStringLiteral("Code128"), QStringLiteral("RUDUZAV-2024/0042")},
            {{378, 37.8, 302.4, 83.1}, 10, QStringLiteral("Code39"), QStringLiteral("HBS12345")},
            {{0, 139.8, 226.8, 94.5}, 10, QStringLiteral("EAN-13"), QStringLiteral("8690123456789")},
            {{378, 139.8, 226.8, 83.1}, 10, QStringLiteral("ITF"), QStringLiteral("12345678")},
            {{0, 22.7, 151.2, 151.2}, firstRow, QStringLiteral("QRCode"), QStringLiteral("ŞÜKRÜ ÖĞÜT")},
            {{189, 22.7, 113.4, 113.4}, firstRow, QStringLiteral("DataMatrix"), QStringLiteral("DM-1")},
            {{340.2, 22.7, 378, 113.4}, firstRow, QStringLiteral("PDF417"), QStringLiteral("ŞÜKRÜ ÖĞÜT / 1")},
            {{0, 22.7, 151.2, 151.2}, secondRow, QStringLiteral("QRCode"), QStringLiteral("AYŞE GÜL")},
            {{340.2, 22.7, 378, 113.4}, secondRow, QStringLiteral("PDF417"), QStringLiteral("AYŞE GÜL / 2")},
        };
        for (const Expect& e : expects) {
            // The page position is the 10 mm left margin plus the object's offset in mm, grown by
            // 5 mm on every side for a quiet zone; for example, areaPx.left 378 gives 10 + 378·mm
            // − 5.
            const QRectF area(10 + e.areaPx.left() * mm - 5, e.bandTopMm + e.areaPx.top() * mm - 5,
                              e.areaPx.width() * mm + 10, e.areaPx.height() * mm + 10);
            const std::vector<Decoded> decoded = decode(crop(image, area, 300), e.format);
            QVERIFY2(decoded.size() == 1, qPrintable(e.text));
            QCOMPARE(decoded.front().text, e.text);
        }
        // Nothing where the bad one stands.
        const QImage bad = crop(image, QRectF(10, 10 + 249.4 * mm, 151 * mm, 30 * mm), 300);
        // The centre pixel must be white, and then no pixel in the crop may be darker than gray
        // 128, so the failed object left no bars, outline or text.
        QCOMPARE(bad.convertToFormat(QImage::Format_Grayscale8).pixelColor(bad.width() / 2, bad.height() / 2),
                 QColor(Qt::white));
        int ink = 0;
        for (int y = 0; y < bad.height(); ++y) {
            for (int x = 0; x < bad.width(); ++x) {
                ink += qGray(bad.pixel(x, y)) < 128 ? 1 : 0;
            }
        }
        QCOMPARE(ink, 0);

        // The other outputs take the same items: the PDF's text has the human-readable lines, the RTF export
        // keeps the bars as drawing objects.
        QTemporaryDir dir;
        PdfExport::write(report, dir.filePath(QStringLiteral("barkod.pdf")));
        const test::HostRun pdftotext = test::runHost(
            QStringLiteral("pdftotext"), {dir.filePath(QStringLiteral("barkod.pdf")), QStringLiteral("-")});
        // pdftotext must finish without error; its stderr is shown if it does not.
        QVERIFY2(pdftotext.ok(), pdftotext.err.constData());
        const QString text = QString::fromUtf8(pdftotext.out);
        QVERIFY2(text.contains(QStringLiteral("8690123456789")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("RUDUZAV-2024/0042")));
        RtfExport::write(report, dir.filePath(QStringLiteral("barkod.rtf")));
        QFile rtf(dir.filePath(QStringLiteral("barkod.rtf")));
        QVERIFY(rtf.open(QIODevice::ReadOnly));
        // More than 100 \shp groups shows the bars were written to the RTF as separate drawing
        // shapes.
        QVERIFY(rtf.readAll().count("\\shp") > 100);
    }

    // Loads the template without running it and checks that the reader kept each barcode setting:
    // kind, 2D flag, text, expression, showText, error level and data field.
    void readerKeepsTheBarcodeSettings()
    {
        ReportEngine engine;
        engine.loadFromBytes(test::templateBytes(QStringLiteral("barcode_kinds.fr3")));
        const Template& t = engine.definition();
        QVERIFY2(t.warnings.isEmpty(), qPrintable(t.warnings.join(u'\n')));
        // Views are checked by position in band 0, the title band, and band 1, the data band.
        const std::vector<View>& title = t.pages.at(0).bands.at(0).views;
        QCOMPARE(title.at(1).kind, ViewKind::Barcode);
        QCOMPARE(title.at(1).barcode.type, QStringLiteral("bcCode128"));
        QVERIFY(!title.at(1).barcode.twoD);
        QCOMPARE(title.at(1).text, QStringLiteral("RUDUZAV-2024/0042"));
        QCOMPARE(title.at(2).barcode.expression, QStringLiteral("'HBS' + IntToStr(12345)"));
        QVERIFY(!title.at(4).barcode.showText);
        const std::vector<View>& data = t.pages.at(0).bands.at(1).views;
        QCOMPARE(data.at(1).barcode.type, QStringLiteral("bcCodeQR"));
        QVERIFY(data.at(1).barcode.twoD);
        QCOMPARE(data.at(1).barcode.errorLevel, 2);
        QCOMPARE(data.at(1).dataField, QStringLiteral("ADI"));

        // Ordinals name the kinds in the designer's order; unknown kinds and odd angles are warned about.
        engine.loadFromBytes(
            "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><TfrxReport><TfrxReportPage Name=\"P\">"
            "<TfrxBarCodeView Name=\"B1\" BarType=\"14\" Text=\"1\"/>"
            "<TfrxBarCodeView Name=\"B2\" BarType=\"bcCodeYok\" Text=\"1\"/>"
            "<TfrxBarCodeView Name=\"B3\" Rotation=\"45\" Text=\"1\"/>"
            "<TfrxBarCodeView Name=\"B4\" Rotation=\"90\" Text=\"1\"/>"
            "</TfrxReportPage></TfrxReport>");
        // The four views sit directly on the page with no band, and are expected in freeViews.
        const std::vector<View>& free = engine.definition().pages.at(0).freeViews;
        QCOMPARE(free.size(), size_t(4));
        // Ordinal 14 must resolve to EAN-13 under the designer's ordering.
        QCOMPARE(free.at(0).barcode.type, QStringLiteral("bcCodeEAN13"));
        // The 45-degree rotation of B3 becomes 0, while B4's 90 is kept.
        QCOMPARE(free.at(2).barcode.rotation, 0);
        QCOMPARE(free.at(3).barcode.rotation, 90);
        const QStringList warnings = engine.definition().warnings;
        // Exactly three warnings, in this order: the unknown kind of B2 with its name, the angle
        // of B3, and a third naming B4.
        QCOMPARE(warnings.size(), 3);
        QVERIFY(warnings.at(0).contains(QStringLiteral("B2 (bcCodeYok)")));
        QVERIFY(warnings.at(1).contains(QStringLiteral("B3")));
        QVERIFY(warnings.at(2).contains(QStringLiteral("yazısı basılmadı: B4")));
    }
};

// QTEST_MAIN supplies main(), which creates the application object and runs every private slot of
// BarcodeTest.
QTEST_MAIN(BarcodeTest)
#include "barcode_test.moc"
