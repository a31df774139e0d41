// Template scripts on the page list: small scripts and their effect on what prints.
#include "enginefixture.h"

#include "report/engine/imageexport.h"

#include <QDir>

using namespace ruduzav;
using namespace ruduzav::report;

using ruduzav::test::xmlEscaped;

namespace {

struct Parts
{
    QString script;
    QString reportAttributes;
    QString bandAttributes;
    QString nameAttributes;
    QString groupText = QStringLiteral("[liste.&#34;GRUP&#34;]");
    QString headerText = QStringLiteral("Başlık");
    QString footerAttributes;
    QString footerText = QStringLiteral("Sayfa [Page#]");
    QString variables;
};

// A list template: a page header, one data band over "liste" with the name and the group, a page footer.
QByteArray listTemplate(const Parts& p)
{
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TfrxReport Version="6.9.14" ScriptLanguage="PascalScript" ScriptText.Text="%1" %2>
  <Datasets><item DataSet="frxdsliste" DataSetName="liste"/></Datasets>
  <Variables>%9</Variables>
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TfrxPageHeader Name="PageHeader1" Height="30" Left="0" Top="20" Width="718,1107">
      <TfrxMemoView Name="Baslik" Left="0" Top="0" Width="300" Height="20" Text="%7"/>
    </TfrxPageHeader>
    <TfrxMasterData Name="MasterData1" Height="20" Left="0" Top="100" Width="718,1107" DataSetName="liste" %3>
      <TfrxMemoView Name="MemoAdi" Left="0" Top="0" Width="200" Height="20" Text="[liste.&#34;ADI&#34;]" %4/>
      <TfrxMemoView Name="MemoGrup" Left="210" Top="0" Width="300" Height="20" Text="%5"/>
    </TfrxMasterData>
    <TfrxPageFooter Name="PageFooter1" Height="20" Left="0" Top="300" Width="718,1107" %6>
      <TfrxMemoView Name="Sayfa" Left="0" Top="0" Width="300" Height="20" Text="%8"/>
    </TfrxPageFooter>
  </TfrxReportPage>
</TfrxReport>
)")
        .arg(xmlEscaped(p.script), p.reportAttributes, p.bandAttributes, p.nameAttributes, p.groupText,
             p.footerAttributes, p.headerText, p.footerText, p.variables)
        .toUtf8();
}

PreparedReport prepareBytes(const QByteArray& bytes, const DataSource* source)
{
    ReportEngine engine;
    engine.loadFromBytes(bytes);
    engine.setDataSources({source});
    engine.setPrintTime(QDateTime(QDate(2024, 5, 6), QTime(14, 30, 5)));
    return engine.prepare();
}

// Every non-empty text of the report, pages separated by "#".
QString texts(const PreparedReport& report)
{
    QStringList pages;
    for (const RenderedPage& page : report.pages) {
        QStringList items;
        for (const PageItem& item : page.items) {
            if (item.kind == PageItem::Kind::Text && !item.text.isEmpty()) {
                items << QString(item.text).replace(QLatin1String("\r\n"), QLatin1String("/"));
            }
        }
        pages << items.join(u'|');
    }
    return pages.join(u'#');
}

const PageItem* itemWithText(const PreparedReport& report, const QString& text)
{
    for (const RenderedPage& page : report.pages) {
        for (const PageItem& item : page.items) {
            if (item.kind == PageItem::Kind::Text && item.text == text) {
                return &item;
            }
        }
    }
    return nullptr;
}

QString scriptWarnings(const PreparedReport& report)
{
    QStringList found;
    for (const QString& w : report.warnings) {
        if (w.contains(QLatin1String("Betik")) || w.contains(QLatin1String("değişken"))) {
            found << w;
        }
    }
    return found.join(u'\n');
}

// With RUDUZAV_SCRIPT_PNG_DIR set, the pages are kept there as PNG for looking at.
void keepPages(const PreparedReport& report, const QString& name)
{
    const QString dir = qEnvironmentVariable("RUDUZAV_SCRIPT_PNG_DIR");
    if (dir.isEmpty()) {
        return;
    }
    QDir().mkpath(dir);
    for (size_t i = 0; i < report.pages.size(); ++i) {
        ImageExport::renderPage(report.pages[i], 100).save(dir + QStringLiteral("/%1_%2.png").arg(name).arg(i + 1));
    }
}

QStringList pageTexts(const RenderedPage& page)
{
    QStringList items;
    for (const PageItem& item : page.items) {
        if (item.kind == PageItem::Kind::Text) {
            items << item.text;
        }
    }
    return items;
}

const PageItem* onPage(const RenderedPage& page, const QString& prefix)
{
    for (const PageItem& item : page.items) {
        if (item.kind == PageItem::Kind::Text && item.text.startsWith(prefix)) {
            return &item;
        }
    }
    return nullptr;
}

} // namespace

class EngineScriptTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void effects_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("bandAttributes");
        QTest::addColumn<QString>("nameAttributes");
        QTest::addColumn<QString>("groupText");
        QTest::addColumn<QString>("expected");
        const QString band = QStringLiteral("OnBeforePrint=\"MasterData1OnBeforePrint\"");
        const QString group = QStringLiteral("[liste.&#34;GRUP&#34;]");
        QTest::newRow("no script") << "begin end."
                                   << ""
                                   << "" << group << "Başlık|Ali|A|Veli|Sayfa 1";
        QTest::newRow("hide an empty field's memo")
            << "procedure MemoAdiOnBeforePrint(Sender: TfrxComponent);\nbegin\n"
               "  MemoAdi.Visible := <liste.\"GRUP\"> <> '';\nend;\nbegin\nend."
            << ""
            << "OnBeforePrint=\"MemoAdiOnBeforePrint\"" << group << "Başlık|Ali|A|Sayfa 1";
        QTest::newRow("text for one record only, the next prints as designed")
            << "procedure MasterData1OnBeforePrint(Sender: TfrxComponent);\nbegin\n"
               "  if <liste.\"ADI\"> = 'Ali' then MemoGrup.Text := 'Grup: [liste.\"GRUP\"]';\nend;\nbegin\nend."
            << band << "" << group << "Başlık|Ali|Grup: A|Veli|Sayfa 1";
        QTest::newRow("band hidden by its own event")
            << "procedure MasterData1OnBeforePrint(Sender: TfrxComponent);\nbegin\n"
               "  MasterData1.Visible := <liste.\"ADI\"> <> 'Ali';\nend;\nbegin\nend."
            << band << "" << group << "Başlık|Veli|Sayfa 1";
        QTest::newRow("after data: the computed text")
            << "procedure MemoAdiOnAfterData(Sender: TfrxComponent);\nbegin\n"
               "  if Trim(MemoAdi.Text) = 'Veli' then MemoAdi.Text := UpperCase(MemoAdi.Text) + '!';\nend;\nbegin\nend."
            << ""
            << "OnAfterData=\"MemoAdiOnAfterData\"" << group << "Başlık|Ali|A|VELİ!|Sayfa 1";
        QTest::newRow("memo lines")
            << "procedure MasterData1OnBeforePrint(Sender: TfrxComponent);\nbegin\n"
               "  MemoGrup.Memo.Clear;\n  MemoGrup.Memo.Add('Ad:');\n  MemoGrup.Lines.Add(<liste.\"ADI\">);\n"
               "  MemoGrup.Memo.Add(IntToStr(MemoGrup.Memo.Count));\nend;\nbegin\nend."
            << band << "" << group << "Başlık|Ali|Ad:/Ali/2|Veli|Ad:/Veli/2|Sayfa 1";
        QTest::newRow("a global counted per record, read by a memo")
            << "var n: Integer;\nprocedure MasterData1OnBeforePrint(Sender: TfrxComponent);\nbegin\n"
               "  Inc(n);\nend;\nbegin\n  n := 10;\nend."
            << band << ""
            << "No [n]"
            << "Başlık|Ali|No 11|Veli|No 12|Sayfa 1";
        QTest::newRow("script function in a memo expression")
            << "function Kisalt(s: String): String;\nbegin\n  Result := Copy(s, 1, 2) + '.';\nend;\nbegin\nend."
            << ""
            << ""
            << "[Kisalt(&#60;liste.&#34;ADI&#34;&#62;)]"
            << "Başlık|Ali|Al.|Veli|Ve.|Sayfa 1";
        QTest::newRow("Set and Get of report variables")
            << "procedure MasterData1OnBeforePrint(Sender: TfrxComponent);\nbegin\n"
               "  Set('Toplam', Get('Toplam') + Length(<liste.\"ADI\">));\nend;\n"
               "begin\n  Set('Toplam', 0);\n  Set('Durum', 'REVİZE');\nend."
            << band << ""
            << "[Durum] [Toplam]"
            << "Başlık|Ali|REVİZE 3|Veli|REVİZE 7|Sayfa 1";
        QTest::newRow("with, dataset values and Sender")
            << "procedure MemoAdiOnBeforePrint(Sender: TfrxComponent);\nbegin\n"
               "  with TfrxMemoView(Sender) do\n    Text := liste.Value['ADI'] + ' (' + Name + ')';\nend;\nbegin\nend."
            << ""
            << "OnBeforePrint=\"MemoAdiOnBeforePrint\"" << group << "Başlık|Ali (MemoAdi)|A|Veli (MemoAdi)|Sayfa 1";
        QTest::newRow("main block changes the page header for the whole report")
            << "begin\n  Baslik.Text := 'Patoloji Raporu';\nend."
            << ""
            << "" << group << "Patoloji Raporu|Ali|A|Veli|Sayfa 1";
    }
    void effects()
    {
        QFETCH(QString, script);
        QFETCH(QString, bandAttributes);
        QFETCH(QString, nameAttributes);
        QFETCH(QString, groupText);
        QFETCH(QString, expected);
        Parts parts;
        parts.script = script;
        parts.bandAttributes = bandAttributes;
        parts.nameAttributes = nameAttributes;
        parts.groupText = groupText;
        const auto source =
            test::listDataset({QStringLiteral("Ali"), QStringLiteral("Veli")}, {QStringLiteral("A"), QString()});
        const PreparedReport report = prepareBytes(listTemplate(parts), source.get());
        QCOMPARE(texts(report), expected);
        QVERIFY2(scriptWarnings(report).isEmpty(), qPrintable(scriptWarnings(report)));
    }

    void stylesColoursAndHeights()
    {
        Parts parts;
        parts.bandAttributes = QStringLiteral("OnBeforePrint=\"MasterData1OnBeforePrint\"");
        parts.script = QStringLiteral("procedure MasterData1OnBeforePrint(Sender: TfrxComponent);\nbegin\n"
                                      "  if <liste.\"GRUP\"> = 'A' then begin\n"
                                      "    MemoAdi.Font.Color := clRed;\n"
                                      "    MemoAdi.Font.Style := [fsBold, fsItalic];\n"
                                      "    MemoAdi.Color := $00FFFF;\n"
                                      "    MemoAdi.Frame.Typ := ftLeft + ftBottom;\n"
                                      "    MasterData1.Height := MasterData1.Height * 3;\n"
                                      "    MemoGrup.Left := MemoGrup.Left + 100;\n"
                                      "  end;\nend;\nbegin\nend.");
        const auto source = test::listDataset({QStringLiteral("Ali"), QStringLiteral("Veli")},
                                              {QStringLiteral("A"), QStringLiteral("B")});
        const PreparedReport report = prepareBytes(listTemplate(parts), source.get());
        QVERIFY2(scriptWarnings(report).isEmpty(), qPrintable(scriptWarnings(report)));
        const PageItem* ali = itemWithText(report, QStringLiteral("Ali"));
        const PageItem* veli = itemWithText(report, QStringLiteral("Veli"));
        const PageItem* a = itemWithText(report, QStringLiteral("A"));
        const PageItem* b = itemWithText(report, QStringLiteral("B"));
        QVERIFY(ali && veli && a && b);
        QCOMPARE(ali->style.font.color, QColor(Qt::red));
        QVERIFY(ali->style.font.bold && ali->style.font.italic && !ali->style.font.underline);
        QCOMPARE(ali->fill, QColor(Qt::yellow));
        QCOMPARE(ali->frameSides, 1 | 8);
        // the next record prints as designed
        QCOMPARE(veli->style.font.color, QColor(Qt::black));
        QVERIFY(!veli->style.font.bold);
        QVERIFY(!veli->fill.isValid());
        QCOMPARE(veli->frameSides, 0);
        // the first band is three times as high; the moved memo only in that instance
        QVERIFY2(test::near(veli->rect.top() - ali->rect.top(), 60 / kPxPerMm),
                 qPrintable(QString::number(veli->rect.top() - ali->rect.top())));
        QVERIFY(test::near(a->rect.left() - b->rect.left(), 100 / kPxPerMm));
    }

    // Engine.FinalPass and TotalPages# in the designer's two-pass mode: the globals live across the passes.
    void twoPasses()
    {
        Parts parts;
        parts.reportAttributes = QStringLiteral("EngineOptions.DoublePass=\"True\"");
        parts.footerAttributes = QStringLiteral("OnBeforePrint=\"PageFooter1OnBeforePrint\"");
        parts.footerText = QStringLiteral("Sayfa [Page#] / [TotalPages#]");
        parts.script =
            QStringLiteral("var gecis: Integer;\n"
                           "procedure PageFooter1OnBeforePrint(Sender: TfrxComponent);\nbegin\n"
                           "  if Engine.FinalPass then Sayfa.Text := Sayfa.Text + ' (' + IntToStr(gecis) + ')'\n"
                           "  else gecis := gecis + 1;\nend;\nbegin\nend.");
        const auto source = test::listDataset({QStringLiteral("Ali")});
        const PreparedReport report = prepareBytes(listTemplate(parts), source.get());
        QVERIFY2(scriptWarnings(report).isEmpty(), qPrintable(scriptWarnings(report)));
        QCOMPARE(texts(report), QStringLiteral("Başlık|Ali|Sayfa 1 / 1 (1)"));
    }

    // What goes wrong in a script is named, and the report still prints.
    void failuresAreWarnedAndTheReportPrints_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("warning");
        QTest::newRow("runtime error") << "procedure MasterData1OnBeforePrint(Sender: TfrxComponent);\nbegin\n"
                                          "  MemoGrup.Text := IntToStr(StrToInt(<liste.\"ADI\">));\nend;\nbegin\nend."
                                       << "Betik hatası: MasterData1OnBeforePrint, satır 3: 'Ali' geçerli bir "
                                          "tamsayı değil";
        QTest::newRow("unknown property") << "procedure MasterData1OnBeforePrint(Sender: TfrxComponent);\nbegin\n"
                                             "  MemoGrup.Renk := 1;\nend;\nbegin\nend."
                                          << "Betik hatası: MasterData1OnBeforePrint, satır 3: bilinmeyen özellik: "
                                             "Renk";
        QTest::newRow("syntax error") << "procedure MasterData1OnBeforePrint(Sender: TfrxComponent);\nbegin\n"
                                         "  MemoGrup.Text := 'a' +;\nend;\nbegin\nend."
                                      << "Betik satır 3: ifade bekleniyordu, ; bulundu; "
                                         "MasterData1OnBeforePrint atlandı";
        QTest::newRow("endless loop")
            << "procedure MasterData1OnBeforePrint(Sender: TfrxComponent);\n"
               "var i: Integer;\nbegin\n  i := 0;\n  while i >= 0 do i := i mod 5 + 1;\nend;\n"
               "begin\nend."
            << "Betik durduruldu: MasterData1OnBeforePrint, satır 5: adım sınırı aşıldı";
        QTest::newRow("endless recursion") << "procedure MasterData1OnBeforePrint(Sender: TfrxComponent);\nbegin\n"
                                              "  MasterData1OnBeforePrint(Sender);\nend;\nbegin\nend."
                                           << "Betik durduruldu: MasterData1OnBeforePrint, satır 3: çok derin "
                                              "özyineleme";
        QTest::newRow("message") << "procedure MasterData1OnBeforePrint(Sender: TfrxComponent);\nbegin\nend;\n"
                                    "begin\n  ShowMessage('Rapor revize edildi');\nend."
                                 << "Betik iletisi: Rapor revize edildi";
        QTest::newRow("missing procedure") << "begin end."
                                           << "Betik yordamı bulunamadı: MasterData1OnBeforePrint";
    }
    void failuresAreWarnedAndTheReportPrints()
    {
        QFETCH(QString, script);
        QFETCH(QString, warning);
        Parts parts;
        parts.script = script;
        parts.bandAttributes = QStringLiteral("OnBeforePrint=\"MasterData1OnBeforePrint\"");
        QStringList names;
        for (int i = 0; i < 40; ++i) {
            names << QStringLiteral("Ali");
        }
        const auto source = test::listDataset(names, QStringList(40, QStringLiteral("A")));
        const PreparedReport report = prepareBytes(listTemplate(parts), source.get());
        QCOMPARE(scriptWarnings(report), warning);
        QCOMPARE(texts(report).count(QStringLiteral("|Ali|")), 40);
    }

    // A template variable whose expression uses a function the engine lacks says so.
    void variableWarningNamesTheCause()
    {
        Parts parts;
        parts.script = QStringLiteral("begin end.");
        parts.variables =
            QStringLiteral("<item Name=\"Tutar\" Value=\"Arredonda(&#60;liste.&#34;SAYI&#34;&#62;, 2)\"/>");
        parts.groupText = QStringLiteral("[Tutar]");
        const auto source = test::listDataset({QStringLiteral("Ali")});
        const PreparedReport report = prepareBytes(listTemplate(parts), source.get());
        const QString all = report.warnings.join(u'\n');
        QVERIFY2(all.contains(QStringLiteral("Tutar değişkeni hesaplanamadı: desteklenmeyen işlev: Arredonda")),
                 qPrintable(all));
        QVERIFY2(!all.contains(QStringLiteral("bilinmeyen ad")), qPrintable(all));
    }

    // A pathology report whose script hides empty sections, marks revised reports and colours the diagnosis.
    void pathologyTemplate()
    {
        MemoryDataSource hasta(QStringLiteral("hastaraporu"),
                               {"KODU_1", "ADISOYADI", "TCKIMLIK_NO", "DOGUM_TARIHI", "H_PROTOKOL", "KURUMADI",
                                "MAKROSKOPI", "MIKROSKOPI", "TANINOTU", "ACIKLAMA", "ARSIVDURUM"});
        const QString makro = QStringLiteral("Formalin içinde gönderilen 2x1,5x1 cm boyutlarında kirli beyaz renkli "
                                             "doku parçası. Tümü takibe alınmıştır.");
        const QString mikro = QStringLiteral("Kesitlerde yüzeyi çok katlı yassı epitelle örtülü doku izlenmiştir.");
        hasta.addRecord({101.0, QStringLiteral("AYŞE GÜL ÇİFTÇİ"), 12345678901.0,
                         QDateTime(QDate(1975, 3, 14), QTime(0, 0)), QStringLiteral("P-2024-118"),
                         QStringLiteral("SGK İstanbul İl Müdürlüğü"), makro, mikro,
                         QStringLiteral("Kronik nonspesifik servisit, benign."), QString(), QStringLiteral("A")});
        hasta.addRecord({102.0, QStringLiteral("MEHMET ÖZDEMİR"), 23456789012.0,
                         QDateTime(QDate(1961, 11, 2), QTime(0, 0)), QString(), QStringLiteral("Emekli Sandığı"), makro,
                         QString(), QStringLiteral("İnvaziv duktal karsinom, grade 2."),
                         QStringLiteral("Revize rapor: ek kesitler"), QStringLiteral("A")});
        hasta.addRecord({103.0, QStringLiteral("ŞÜKRÜ IŞIK"), 34567890123.0, QVariant(), QStringLiteral("P-2024-131"),
                         QStringLiteral("Özel Sağlık Sigortası A.Ş."), QStringLiteral("  "), mikro,
                         QStringLiteral("Tübüler adenom, düşük dereceli displazi."), QString(), QStringLiteral("P")});
        MemoryDataSource doktor(QStringLiteral("imzadoktor"), {"ADISOYADI", "DIPLOMA_NO"});
        doktor.addRecord({QStringLiteral("Dr. Şebnem Işık"), QStringLiteral("DP-77123")});
        ReportEngine engine;
        engine.loadFromBytes(test::templateBytes(QStringLiteral("script_patoloji.fr3")));
        engine.setDataSources({&hasta, &doktor});
        engine.setPrintTime(QDateTime(QDate(2024, 5, 6), QTime(14, 30, 5)));
        const PreparedReport report = engine.prepare();
        keepPages(report, QStringLiteral("script_patoloji"));
        QVERIFY2(report.warnings.isEmpty(), qPrintable(report.warnings.join(u'\n')));
        QCOMPARE(report.pages.size(), size_t(3));

        const QStringList first = pageTexts(report.pages[0]);
        QVERIFY(first.contains(QStringLiteral("ÖRNEK EĞİTİM VE ARAŞTIRMA HASTANESİ")));
        QVERIFY(!first.contains(QStringLiteral("REVİZE")));
        QVERIFY(first.contains(QStringLiteral("MAKROSKOPİ")) && first.contains(QStringLiteral("MİKROSKOPİ")));
        QVERIFY(first.contains(QStringLiteral("Protokol: P-2024-118")));
        QVERIFY(first.contains(QStringLiteral("Sayfa 1 / 3")));
        QCOMPARE(onPage(report.pages[0], QStringLiteral("Kronik"))->style.font.color, QColor(Qt::darkGreen));
        QCOMPARE(onPage(report.pages[0], QStringLiteral("Rapor No"))->style.font.color, QColor(Qt::black));

        const QStringList second = pageTexts(report.pages[1]);
        QVERIFY(second.contains(QStringLiteral("REVİZE")));
        QVERIFY(second.contains(QStringLiteral("Rapor No: 102  (REVİZE)")));
        QVERIFY2(!second.contains(QStringLiteral("MİKROSKOPİ")), "an empty section printed");
        QVERIFY(!second.contains(QStringLiteral("Protokol: ")));
        const PageItem* carcinoma = onPage(report.pages[1], QStringLiteral("İnvaziv"));
        QCOMPARE(carcinoma->style.font.color, QColor(Qt::red));
        QVERIFY(carcinoma->style.font.bold);
        QCOMPARE(carcinoma->frameSides, 15);
        // the empty section leaves no gap: the diagnosis follows the macroscopy directly
        const PageItem* makroText = onPage(report.pages[1], QStringLiteral("Formalin"));
        const PageItem* taniLabel = onPage(report.pages[1], QStringLiteral("TANI"));
        QVERIFY(taniLabel->rect.top() - makroText->rect.bottom() < 5.0);

        const QStringList third = pageTexts(report.pages[2]);
        QVERIFY(third.contains(QStringLiteral("REVİZE")));
        QVERIFY(!third.contains(QStringLiteral("MAKROSKOPİ")));
        QVERIFY(third.contains(QStringLiteral("Doğum tarihi bilinmiyor")));
        QCOMPARE(onPage(report.pages[2], QStringLiteral("Tübüler"))->style.font.color, QColor(255, 128, 0));
        QVERIFY(!onPage(report.pages[2], QStringLiteral("Tübüler"))->style.font.bold);
        QVERIFY(third.contains(QStringLiteral("3 rapor basıldı\r\n2 rapor revize edilmiştir.")));
    }

    // An older-generation list whose script numbers the rows, marks revised ones, greys passive ones and totals.
    void listingTemplate()
    {
        MemoryDataSource islemler(QStringLiteral("islemler"), {"ADISOYADI", "TANI", "UCRET", "DURUMU_1", "ARSIVDURUM"});
        double total = 0;
        int passive = 0;
        int revised = 0;
        for (int i = 0; i < 70; ++i) {
            const QString durum = i % 7 == 3 ? QStringLiteral("P") : QStringLiteral("A");
            const QString arsiv = i % 10 == 6 ? QStringLiteral("P") : QStringLiteral("A");
            const double ucret = 150.0 + (i % 5) * 87.5;
            total += durum == QLatin1String("A") ? ucret : 0.0;
            passive += durum == QLatin1String("P") ? 1 : 0;
            revised += arsiv == QLatin1String("P") ? 1 : 0;
            islemler.addRecord({QStringLiteral("Hasta %1").arg(i + 1),
                                i % 3 == 0 ? QStringLiteral("Tubuler adenom, düşük dereceli displazi ve kronik iltihap")
                                           : QStringLiteral("Benign nevüs"),
                                ucret, durum, arsiv});
        }
        ReportEngine engine;
        engine.loadFromBytes(test::templateBytes(QStringLiteral("script_liste.fr3")));
        engine.setDataSources({&islemler});
        const PreparedReport report = engine.prepare();
        keepPages(report, QStringLiteral("script_liste"));
        QVERIFY2(report.warnings.isEmpty(), qPrintable(report.warnings.join(u'\n')));
        QVERIFY(report.pages.size() >= 2);
        QStringList all;
        for (const RenderedPage& page : report.pages) {
            all << pageTexts(page);
        }
        QVERIFY(all.contains(QStringLiteral("1.")) && all.contains(QStringLiteral("70.")));
        QCOMPARE(all.count(QStringLiteral("REVİZE")), revised);
        QCOMPARE(all.count(QStringLiteral("Pasif")), passive);
        QVERIFY(all.contains(QStringLiteral("Tubuler adenom, düşük dereceli displa...")));
        const QString expected = QStringLiteral("Toplam: %1 TL  /  70 işlem, %2 pasif")
                                     .arg(QLocale(QLocale::Turkish).toString(total, 'f', 2))
                                     .arg(passive);
        QVERIFY2(all.contains(expected),
                 qPrintable(expected + QStringLiteral(" yok: ") + all.filter(QStringLiteral("Toplam")).join(u',')));
        const PageItem* pasif = itemWithText(report, QStringLiteral("Hasta 4"));
        QCOMPARE(pasif->style.font.color, QColor(0x80, 0x80, 0x80)); // clGray
        QCOMPARE(itemWithText(report, QStringLiteral("Hasta 5"))->style.font.color, QColor(Qt::black));
        QVERIFY(itemWithText(report, QStringLiteral("Hasta 2"))->style.font.italic);
    }
};

QTEST_MAIN(EngineScriptTest)
#include "script_test.moc"
