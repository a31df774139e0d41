#include "common/error.h"
#include "report/engine/propdata.h"
#include "report/engine/templatereader.h"
#include "tests/support/testsupport.h"

#include <QFile>
#include <QTest>

using namespace ruduzav;
using namespace ruduzav::report;

namespace {

QByteArray fixture(const QString& name)
{
    QFile file(test::dataPath(QStringLiteral("templates/") + name));
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("fixture missing: %s", qPrintable(name));
    }
    return file.readAll();
}

QByteArray wrap(const QByteArray& pageBody, const QByteArray& rootAttributes = QByteArray())
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n<TfrxReport Version=\"6.9.14\" " +
           rootAttributes + ">\r\n<TfrxReportPage Name=\"Page1\">" + pageBody + "</TfrxReportPage></TfrxReport>";
}

const View& firstView(const Template& t)
{
    return t.pages.at(0).bands.at(0).views.at(0);
}

} // namespace

class TemplateReaderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void numbers_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("comma") << QByteArray("11,33859") << true << 11.33859;
        QTest::newRow("dot") << QByteArray("718.1107") << true << 718.1107;
        QTest::newRow("exponent with comma") << QByteArray("-2,685E-5") << true << -2.685e-5;
        QTest::newRow("exponent with dot") << QByteArray("1.5118E2") << true << 151.18;
        QTest::newRow("blanks") << QByteArray(" 12 ") << true << 12.0;
        QTest::newRow("empty") << QByteArray("") << false << 0.0;
        QTest::newRow("word") << QByteArray("abc") << false << 0.0;
        QTest::newRow("infinite") << QByteArray("1e999") << false << 0.0;
    }
    void numbers()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        double parsed = 0;
        QCOMPARE(TemplateReader::parseNumber(text, &parsed), ok);
        if (ok) {
            QVERIFY(qFuzzyCompare(parsed, value));
        }
    }

    void colors_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QColor>("color");
        QTest::newRow("red is 0x0000FF") << QByteArray("255") << QColor(255, 0, 0);
        QTest::newRow("BGR order") << QByteArray("16117218") << QColor(0xE2, 0xED, 0xF5);
        QTest::newRow("clNone is transparent") << QByteArray("536870911") << QColor();
        QTest::newRow("clWindow") << QByteArray("-16777211") << QColor(Qt::white);
        QTest::newRow("clWindowText") << QByteArray("-16777208") << QColor(Qt::black);
        QTest::newRow("named") << QByteArray("clRed") << QColor(255, 0, 0);
    }
    void colors()
    {
        QFETCH(QByteArray, text);
        QFETCH(QColor, color);
        QCOMPARE(TemplateReader::parseColor(text), color);
    }

    void readsPageBandsAndObjects()
    {
        const Template t = TemplateReader::read(fixture(QStringLiteral("layout_basic.fr3")));
        QVERIFY(t.warnings.isEmpty());
        QCOMPARE(t.datasets.size(), size_t(1));
        QCOMPARE(t.datasets[0].second, QStringLiteral("liste"));
        QCOMPARE(t.pages.size(), size_t(1));
        const TemplatePage& page = t.pages[0];
        QCOMPARE(page.paperWidth, 210.0);
        QCOMPARE(page.leftMargin, 10.0);
        QCOMPARE(page.bands.size(), size_t(3));
        const Band& master = page.bands[2];
        QCOMPARE(master.kind, BandKind::MasterData);
        QCOMPARE(master.dataSetName, QStringLiteral("liste"));
        QVERIFY(qFuzzyCompare(master.height, 18.89765));
        const View& memo = master.views.at(0);
        QCOMPARE(memo.text, QStringLiteral("[liste.\"ADI\"]"));
        QCOMPARE(memo.frame.sides, 15);
        QCOMPARE(memo.frame.widthPx, 0.5);
        QVERIFY(qFuzzyCompare(master.views.at(1).geometry.width(), 151.18));
        const View& title = page.bands[0].views.at(0);
        QCOMPARE(title.text, QStringLiteral("LİSTE BAŞLIĞI"));
        QVERIFY(title.font.bold);
        QCOMPARE(title.font.pointSize, 12.0);
    }

    void attributesAndEnumerations()
    {
        const Template t = TemplateReader::read(wrap(
            "<TfrxMasterData Name=\"M\" Height=\"20\" Top=\"1\">"
            "<TfrxMemoView Name=\"A\" HAlign=\"2\" VAlign=\"vaBottom\" Font.Style=\"6\" Font.Height=\"-11\" "
            "ParentFont=\"False\" WordWrap=\"False\" StretchMode=\"smMaxHeight\" Color=\"12632256\" "
            "DisplayFormat.Kind=\"fkDateTime\" DisplayFormat.FormatStr=\"dd.mm.yyyy\" Frame.Typ=\"ftLeft,ftBottom\" "
            "Frame.Style=\"fsDash\" Text=\"&#60;b&#62; &#38;#252; &quot;x&quot; a&#13;&#10;b\"/>"
            "</TfrxMasterData>"));
        const View& v = firstView(t);
        QCOMPARE(v.hAlign, HAlign::Center);
        QCOMPARE(v.vAlign, VAlign::Bottom);
        QVERIFY(!v.font.bold && v.font.italic && v.font.underline);
        QCOMPARE(v.font.pointSize, 8.25);
        QVERIFY(!v.wordWrap);
        QCOMPARE(v.stretchMode, StretchMode::MaxHeight);
        QCOMPARE(v.fill, QColor(0xC0, 0xC0, 0xC0));
        QCOMPARE(v.format.kind, DisplayFormat::Kind::DateTime);
        QCOMPARE(v.frame.sides, 9);
        QCOMPARE(v.frame.style, Qt::DashLine);
        // One level of unescaping only: "&#38;#252;" stays the literal text "&#252;".
        QCOMPARE(v.text, QStringLiteral("<b> &#252; \"x\" a\r\nb"));
    }

    void parentFontComesFromBand()
    {
        const Template t = TemplateReader::read(
            wrap("<TfrxMasterData Name=\"M\" Height=\"20\" Font.Name=\"Tahoma\" Font.Height=\"-16\">"
                 "<TfrxMemoView Name=\"A\" Text=\"x\"/>"
                 "<TfrxMemoView Name=\"B\" ParentFont=\"False\" Font.Name=\"Courier New\" Text=\"y\"/>"
                 "</TfrxMasterData>"));
        const Band& band = t.pages.at(0).bands.at(0);
        QCOMPARE(band.views.at(0).font.family, QStringLiteral("Tahoma"));
        QCOMPARE(band.views.at(0).font.pointSize, 12.0);
        QCOMPARE(band.views.at(1).font.family, QStringLiteral("Courier New"));
        QCOMPARE(band.views.at(1).font.pointSize, 12.0);
    }

    void oldFormatAnsiAttributes()
    {
        const Template t = TemplateReader::read(fixture(QStringLiteral("oldformat.fr3")));
        QVERIFY(t.oldFormat);
        QCOMPARE(t.printerName, QStringLiteral("Varsayılan"));
        const Band& title = t.pages.at(0).bands.at(0);
        QCOMPARE(title.views.at(0).text, QStringLiteral("Bağ Doku İnceleme"));
        QCOMPARE(title.views.at(1).text, QStringLiteral("Şimdi dağ"));
        QCOMPARE(title.views.at(1).font.family, QStringLiteral("Arıal"));
    }

    void richTextStoredInTemplate()
    {
        const Template t = TemplateReader::read(fixture(QStringLiteral("richtext_stored.fr3")));
        const View& rich = firstView(t);
        QCOMPARE(rich.kind, ViewKind::Rich);
        QVERIFY(rich.rtf.startsWith("{\\rtf1\\ansi\\ansicpg1254"));
        QVERIFY(rich.rtf.contains("[liste.\"ADI\"]"));
        QVERIFY(rich.rtf.endsWith('\0'));
        QVERIFY(t.warnings.isEmpty());
    }

    void picturesStoredInTemplate()
    {
        const Template t = TemplateReader::read(fixture(QStringLiteral("pictures.fr3")));
        const auto& views = t.pages.at(0).bands.at(0).views;
        QVERIFY(views.at(0).imageData.startsWith("\x89PNG"));
        QVERIFY(views.at(1).imageData.startsWith("BM"));
        QVERIFY(!views.at(1).keepAspectRatio);
        QCOMPARE(views.at(2).kind, ViewKind::Line);
        QCOMPARE(views.at(2).frame.sides, 4);
        QCOMPARE(views.at(3).shape, ShapeKind::Ellipse);
        QCOMPARE(views.at(3).fill, QColor(0, 0, 255));
    }

    void olderDatasetListInPropData()
    {
        const Template t = TemplateReader::read(fixture(QStringLiteral("fr4_propdata.fr3")));
        QCOMPARE(t.datasets.size(), size_t(1));
        QCOMPARE(t.copies, 1);
        QCOMPARE(t.datasets[0].first, QStringLiteral("frxdsliste"));
        QCOMPARE(t.datasets[0].second, QStringLiteral("liste"));
        QCOMPARE(t.variables.size(), size_t(1));
        QCOMPARE(t.variables[0].second, QStringLiteral("'Ankara'"));
        // The band names the component; the alias comes from the list.
        QCOMPARE(t.pages.at(0).bands.at(0).dataSetName, QStringLiteral("liste"));
    }

    void skipsWhatItDoesNotKnowWithWarnings()
    {
        const Template t = TemplateReader::read(fixture(QStringLiteral("unsupported.fr3")));
        const QString all = t.warnings.join(u'\n');
        QVERIFY2(all.contains(QStringLiteral("betik dili desteklenmiyor")), qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("MasterData1.OnBeforePrint")), qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("Ole1 (TfrxOLEView)")), qPrintable(all));
        // A cross-tab filled by the host program's code has nothing to print here.
        QVERIFY2(all.contains(QStringLiteral("Cross1 (TfrxCrossView)")), qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("TfrxWatermarkThing")), qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("Diyalog sayfası")), qPrintable(all));
        QCOMPARE(t.pages.at(0).bands.at(0).views.size(), size_t(1));
    }

    void refusesWhatIsNotATemplate_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("binary") << fixture(QStringLiteral("binary.fr3"));
        QTest::newRow("compressed") << fixture(QStringLiteral("compressed.fr3"));
        QTest::newRow("truncated") << fixture(QStringLiteral("truncated.fr3"));
        QTest::newRow("mismatched") << fixture(QStringLiteral("mismatched.fr3"));
        QTest::newRow("other root") << QByteArray("<?xml version=\"1.0\"?><preparedreport/>");
        QTest::newRow("unquoted") << QByteArray("<?xml version=\"1.0\"?><TfrxReport Version=6/>");
        QTest::newRow("deep") << QByteArray("<?xml version=\"1.0\"?><TfrxReport>") + QByteArray("<a>").repeated(500);
    }
    void refusesWhatIsNotATemplate()
    {
        QFETCH(QByteArray, data);
        try {
            TemplateReader::read(data);
            QFAIL("no error");
        } catch (const Error& e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("Rapor şablonu okunamadı")), qPrintable(e.message()));
            QVERIFY(e.message().endsWith(u'!'));
        }
    }

    void damagedPropDataKeepsWhatWasRead()
    {
        // A RichEdit value whose length runs past the end: the template still loads, with a warning.
        const QByteArray hex = "0852696368456469740AFF000000" + QByteArray("7B5C727466");
        const Template t =
            TemplateReader::read(wrap("<TfrxMasterData Name=\"M\" Height=\"20\"><TfrxRichView Name=\"R\" PropData=\"" +
                                      hex + "\"/></TfrxMasterData>"));
        QVERIFY(firstView(t).rtf.isEmpty());
        QVERIFY(t.warnings.join(u' ').contains(QStringLiteral("R")));
        bool damaged = false;
        QVERIFY(PropData::decode("0444617461020A00", &damaged).size() == 1);
        QVERIFY(!damaged);
        PropData::decode("04446174610A", &damaged);
        QVERIFY(damaged);
    }
};

QTEST_GUILESS_MAIN(TemplateReaderTest)
#include "templatereader_test.moc"
