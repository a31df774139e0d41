// Band options (KeepHeader, KeepFooter, KeepTogether, KeepChild, PrintIfDetailEmpty, FooterAfterEach,
// PrintChildIfInvisible), aggregates that print before their records, and scripts that build pages
// themselves or size their bands, judged on the PDF as poppler reads it back (words with their positions).
#include "enginefixture.h"
#include "tests/support/hostprogram.h"

#include "report/engine/pdfexport.h"

#include <QRegularExpression>
#include <QTemporaryDir>

using namespace ruduzav;
using namespace ruduzav::report;

using ruduzav::test::xmlEscaped;

namespace {

struct Word
{
    int page = 0; // from 1
    double x = 0;
    double y = 0;
    QString text;
};

// The words of the report's PDF with their page and top-left corner in points, as pdftotext -bbox gives them.
std::vector<Word> pdfWords(const PreparedReport& report)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("rapor.pdf"));
    PdfExport::write(report, pdf);
    const test::HostRun run =
        test::runHost(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!run.ok()) {
        qFatal("pdftotext failed");
    }
    const QString html = QString::fromUtf8(run.out);
    static const QRegularExpression token(
        QStringLiteral("<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    std::vector<Word> words;
    int page = 0;
    for (auto it = token.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        QString text = m.captured(3);
        text.replace(QLatin1String("&amp;"), QLatin1String("&"));
        words.push_back({page, m.captured(1).toDouble(), m.captured(2).toDouble(), text});
    }
    return words;
}

const Word* find(const std::vector<Word>& words, const QString& text, int nth = 0)
{
    for (const Word& w : words) {
        if (w.text == text && nth-- == 0) {
            return &w;
        }
    }
    return nullptr;
}

int pageOf(const std::vector<Word>& words, const QString& text)
{
    const Word* w = find(words, text);
    return w ? w->page : 0;
}

// The words in reading order (by page, line and left edge), pages separated by "#".
QString reading(std::vector<Word> words)
{
    std::stable_sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
        if (a.page != b.page) {
            return a.page < b.page;
        }
        if (std::abs(a.y - b.y) > 2.0) {
            return a.y < b.y;
        }
        return a.x < b.x;
    });
    QString text;
    int page = 1;
    for (const Word& w : words) {
        if (w.page != page) {
            text += QLatin1String(" #");
            page = w.page;
        }
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + w.text;
    }
    return text;
}

std::unique_ptr<MemoryDataSource> masters()
{
    auto ana = std::make_unique<MemoryDataSource>(QStringLiteral("ana"), QStringList{"KOD", "ADI"});
    ana->addRecord({1, QStringLiteral("Ankara")});
    ana->addRecord({2, QStringLiteral("Bursa")});
    ana->addRecord({3, QStringLiteral("Çorum")});
    return ana;
}

std::unique_ptr<MemoryDataSource> details()
{
    auto alt = std::make_unique<MemoryDataSource>(QStringLiteral("alt"), QStringList{"ANAKOD", "KALEM", "TUTAR"});
    alt->addRecord({1, QStringLiteral("kalem1"), 10});
    alt->addRecord({1, QStringLiteral("kalem2"), 20});
    alt->addRecord({3, QStringLiteral("kalem3"), 5});
    return alt;
}

PreparedReport prepareWith(const QString& xml, std::vector<const DataSource*> sources)
{
    ReportEngine engine;
    engine.loadFromBytes(xml.toUtf8());
    engine.setDataSources(std::move(sources));
    engine.setPrintTime(QDateTime(QDate(2024, 5, 6), QTime(14, 30, 5)));
    return engine.prepare();
}

const QString kHead = QStringLiteral(R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TfrxReport Version="6.9.14" ScriptLanguage="PascalScript" ScriptText.Text="%1">
  <Datasets><item DataSet="frxdsana" DataSetName="ana"/><item DataSet="frxdsalt" DataSetName="alt"/><item DataSet="frxdsliste" DataSetName="liste"/></Datasets>
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10" %2>
)");
const QString kTail = QStringLiteral("  </TfrxReportPage>\n</TfrxReport>\n");

QString memo(const QString& name, const QString& text, double left = 0)
{
    return QStringLiteral(R"(<TfrxMemoView Name="%1" Left="%3" Top="0" Width="300" Height="20" Text="%2"/>)")
        .arg(name, text)
        .arg(left);
}

QString band(const QString& cls, const QString& name, double top, double height, const QString& attributes,
             const QString& content)
{
    return QStringLiteral(R"(    <%1 Name="%2" Left="0" Top="%3" Width="718,1107" Height="%4" %5>%6</%1>
)")
        .arg(cls, name)
        .arg(top)
        .arg(height)
        .arg(attributes, content);
}

// A band of one row that leaves `left` px of the printable height (1046.9 px on A4 with 10 mm margins) below it.
QString fillerLeaving(double left)
{
    return band(QStringLiteral("TfrxMasterData"), QStringLiteral("Dolgu"), 10, 1046.9 - left,
                QStringLiteral("RowCount=\"1\""), memo(QStringLiteral("DolguYazi"), QStringLiteral("Kapak")));
}

QString masterDetail(const QString& masterAttributes, const QString& masterExtra = QString(),
                     const QString& title = QString())
{
    return kHead.arg(QString(), QString()) + title +
           band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 100, 30,
                QStringLiteral("DataSetName=\"ana\" ") + masterAttributes,
                memo(QStringLiteral("AnaAdi"), QStringLiteral("[ana.&#34;ADI&#34;]")) + masterExtra) +
           band(QStringLiteral("TfrxDetailData"), QStringLiteral("DetailData1"), 200, 30,
                QStringLiteral("DataSetName=\"alt\" Filter=\"&#60;alt.&#34;ANAKOD&#34;&#62; = "
                               "&#60;ana.&#34;KOD&#34;&#62;\""),
                memo(QStringLiteral("Kalem"), QStringLiteral("[alt.&#34;KALEM&#34;]"), 40)) +
           kTail;
}

QString list(const QString& bandAttributes, const QString& title, bool withHeader, bool withFooter)
{
    QString xml = kHead.arg(QString(), QString()) + title;
    if (withHeader) {
        xml += band(QStringLiteral("TfrxHeader"), QStringLiteral("Header1"), 60, 30, QString(),
                    memo(QStringLiteral("Sutun"), QStringLiteral("Sütunlar")));
    }
    xml += band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 100, 30,
                QStringLiteral("DataSetName=\"liste\" ") + bandAttributes,
                memo(QStringLiteral("Ad"), QStringLiteral("[liste.&#34;ADI&#34;]")));
    if (withFooter) {
        xml += band(QStringLiteral("TfrxFooter"), QStringLiteral("Footer1"), 200, 30, QString(),
                    memo(QStringLiteral("Son"), QStringLiteral("Bitti")));
    }
    return xml + kTail;
}

} // namespace

class BandOptionsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Sorted lists follow the user's collation; the clerks' machines are Turkish.
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    }

    // The header goes to the next page with the first record instead of staying alone at the bottom.
    void keepHeader_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<int>("headerPage");
        QTest::newRow("as designed: header kept with the first record") << "KeepHeader=\"True\"" << 2;
        QTest::newRow("without the option the header stays behind") << "" << 1;
    }
    void keepHeader()
    {
        QFETCH(QString, attributes);
        QFETCH(int, headerPage);
        const auto data = test::listDataset({"Ali", "Veli"});
        const auto words = pdfWords(prepareWith(list(attributes, fillerLeaving(45), true, false), {data.get()}));
        QCOMPARE(pageOf(words, QStringLiteral("Sütunlar")), headerPage);
        QCOMPARE(pageOf(words, QStringLiteral("Ali")), 2);
        const Word* header = find(words, QStringLiteral("Sütunlar"));
        const Word* first = find(words, QStringLiteral("Ali"));
        if (headerPage == 2) {
            QVERIFY2(std::abs(first->y - header->y - 30 * 0.75) < 1.0, "the first record right under the header");
        }
    }

    // The footer goes to the next page with the last record instead of standing alone there.
    void keepFooter_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<int>("lastRecordPage");
        QTest::newRow("as designed: the last record goes with the footer") << "KeepFooter=\"True\"" << 2;
        QTest::newRow("without the option the footer is alone") << "" << 1;
    }
    void keepFooter()
    {
        QFETCH(QString, attributes);
        QFETCH(int, lastRecordPage);
        const auto data = test::listDataset({"Ali", "Veli", "Can"});
        const auto words = pdfWords(prepareWith(list(attributes, fillerLeaving(100), false, true), {data.get()}));
        QCOMPARE(pageOf(words, QStringLiteral("Ali")), 1);
        QCOMPARE(pageOf(words, QStringLiteral("Veli")), 1);
        QCOMPARE(pageOf(words, QStringLiteral("Can")), lastRecordPage);
        QCOMPARE(pageOf(words, QStringLiteral("Bitti")), 2);
    }

    // A master record with its details on one page; without the option the details run over.
    void keepTogether_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<int>("masterPage");
        QTest::newRow("as designed: the record moves with its details") << "KeepTogether=\"True\"" << 2;
        QTest::newRow("without the option it is split") << "" << 1;
    }
    void keepTogether()
    {
        QFETCH(QString, attributes);
        QFETCH(int, masterPage);
        const auto ana = masters();
        const auto alt = details();
        const auto words =
            pdfWords(prepareWith(masterDetail(attributes, QString(), fillerLeaving(75)), {ana.get(), alt.get()}));
        QCOMPARE(pageOf(words, QStringLiteral("Ankara")), masterPage);
        QCOMPARE(pageOf(words, QStringLiteral("kalem2")), 2);
    }

    // A master whose details have no record is left out unless the band prints it anyway.
    void printIfDetailEmpty_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("as designed: empty masters left out") << ""
                                                             << "Ankara kalem1 kalem2 Çorum kalem3";
        QTest::newRow("printed when asked") << "PrintIfDetailEmpty=\"True\""
                                            << "Ankara kalem1 kalem2 Bursa Çorum kalem3";
    }
    void printIfDetailEmpty()
    {
        QFETCH(QString, attributes);
        QFETCH(QString, expected);
        const auto ana = masters();
        const auto alt = details();
        QCOMPARE(reading(pdfWords(prepareWith(masterDetail(attributes), {ana.get(), alt.get()}))), expected);
    }

    // Aggregates in a group header, a data band's header and a master band count the records that follow.
    void aggregatesBeforeTheirRecords()
    {
        const auto data = test::listDataset({"Ali", "Ayşe", "Veli", "Can", "Cem"}, {"A", "A", "B", "C", "C"});
        const QString xml = kHead.arg(QString(), QString()) +
                            band(QStringLiteral("TfrxHeader"), QStringLiteral("Header1"), 40, 25, QString(),
                                 memo(QStringLiteral("Genel"), QStringLiteral("Genel: [COUNT(MasterData1)] kişi"))) +
                            band(QStringLiteral("TfrxGroupHeader"), QStringLiteral("GroupHeader1"), 70, 25,
                                 QStringLiteral("Condition=\"liste.&#34;GRUP&#34;\""),
                                 memo(QStringLiteral("Grup"),
                                      QStringLiteral("Grup [liste.&#34;GRUP&#34;]: [COUNT(MasterData1)] kişi, toplam "
                                                     "[SUM(&#60;liste.&#34;SAYI&#34;&#62;,MasterData1)]"))) +
                            band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 100, 25,
                                 QStringLiteral("DataSetName=\"liste\""),
                                 memo(QStringLiteral("Ad"), QStringLiteral("[liste.&#34;ADI&#34;]"))) +
                            band(QStringLiteral("TfrxGroupFooter"), QStringLiteral("GroupFooter1"), 130, 25, QString(),
                                 memo(QStringLiteral("Alt"),
                                      QStringLiteral("ara toplam [SUM(&#60;liste.&#34;SAYI&#34;&#62;,MasterData1)]"))) +
                            kTail;
        QCOMPARE(reading(pdfWords(prepareWith(xml, {data.get()}))),
                 QStringLiteral("Genel: 5 kişi Grup A: 2 kişi, toplam 3 Ali Ayşe ara toplam 3 Grup B: 1 kişi, toplam 3 "
                                "Veli ara toplam 3 Grup C: 2 kişi, toplam 9 Can Cem ara toplam 9"));

        const auto ana = masters();
        const auto alt = details();
        const QString sum = memo(QStringLiteral("AnaToplam"),
                                 QStringLiteral("[SUM(&#60;alt.&#34;TUTAR&#34;&#62;,DetailData1)] TL"), 320);
        QCOMPARE(reading(pdfWords(prepareWith(masterDetail(QString(), sum), {ana.get(), alt.get()}))),
                 QStringLiteral("Ankara 30 TL kalem1 kalem2 Çorum 5 TL kalem3"));
    }

    // A footer after every record; a child band under its band only while the band prints (or when asked).
    void footersAndChildren_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("expected");
        QTest::newRow("footer after each record")
            << list("FooterAfterEach=\"True\"", QString(), false, true) << "Ali Bitti Veli Bitti";
        const QString hidden = QStringLiteral("Visible=\"False\" Child=\"Child1\" ");
        const QString child = band(QStringLiteral("TfrxChild"), QStringLiteral("Child1"), 300, 30, QString(),
                                   memo(QStringLiteral("Ek"), QStringLiteral("ek satır")));
        QTest::newRow("child of an invisible band stays out")
            << QString(list(hidden, QString(), false, false)).replace(kTail, child + kTail) << "";
        QTest::newRow("child printed under an invisible band when asked")
            << QString(list(hidden + "PrintChildIfInvisible=\"True\"", QString(), false, false))
                   .replace(kTail, child + kTail)
            << "ek satır ek satır";
    }
    void footersAndChildren()
    {
        QFETCH(QString, xml);
        QFETCH(QString, expected);
        const auto data = test::listDataset({"Ali", "Veli"});
        QCOMPARE(reading(pdfWords(prepareWith(xml, {data.get()}))), expected);
    }

    void keepChild()
    {
        const auto data = test::listDataset({"Ali"});
        const QString child = band(QStringLiteral("TfrxChild"), QStringLiteral("Child1"), 300, 30, QString(),
                                   memo(QStringLiteral("Ek"), QStringLiteral("ekli")));
        for (const bool keep : {true, false}) {
            const QString xml =
                QString(list(QStringLiteral("Child=\"Child1\" %1").arg(keep ? "KeepChild=\"True\"" : ""),
                             fillerLeaving(45), false, false))
                    .replace(kTail, child + kTail);
            const auto words = pdfWords(prepareWith(xml, {data.get()}));
            QCOMPARE(pageOf(words, QStringLiteral("Ali")), keep ? 2 : 1);
            QCOMPARE(pageOf(words, QStringLiteral("ekli")), 2);
        }
    }

    // A page that builds itself: the script walks the dataset, collects the names in a sorted string list
    // and shows one band per name, starts a new page and shows the summary; page headers come by themselves.
    void manualBuild()
    {
        const QString script = QStringLiteral(R"(
procedure Page1OnManualBuild(Sender: TfrxComponent);
var sl: TStringList; i: Integer;
begin
  sl := TStringList.Create;
  sl.Sorted := True;
  liste.First;
  while not liste.Eof do
  begin
    sl.Add(<liste."ADI">);
    liste.Next;
  end;
  for i := 0 to sl.Count - 1 do
  begin
    Ad.Text := IntToStr(i + 1) + '. ' + sl[i];
    Engine.ShowBand(Satir);
  end;
  Engine.NewPage;
  Toplam.Text := IntToStr(sl.Count) + ' kişi, ' + IntToStr(liste.RecordCount) + ' kayıt';
  Engine.ShowBand(Ozet);
  sl.Free;
end;
begin
end.)");
        const QString xml = kHead.arg(xmlEscaped(script), QStringLiteral("OnManualBuild=\"Page1OnManualBuild\"")) +
                            band(QStringLiteral("TfrxPageHeader"), QStringLiteral("PageHeader1"), 0, 30, QString(),
                                 memo(QStringLiteral("Ust"), QStringLiteral("Liste sayfa [Page#]"))) +
                            band(QStringLiteral("TfrxReportTitle"), QStringLiteral("Kapak1"), 40, 30, QString(),
                                 memo(QStringLiteral("Kapak"), QStringLiteral("Kapak"))) +
                            band(QStringLiteral("TfrxMasterData"), QStringLiteral("Satir"), 100, 25,
                                 QStringLiteral("DataSetName=\"liste\""), memo(QStringLiteral("Ad"), QString())) +
                            band(QStringLiteral("TfrxReportSummary"), QStringLiteral("Ozet"), 200, 25, QString(),
                                 memo(QStringLiteral("Toplam"), QString())) +
                            kTail;
        const auto data = test::listDataset({"Zeynep", "ali", "Çağla", "Ömer", "Burak"});
        const PreparedReport report = prepareWith(xml, {data.get()});
        QVERIFY2(report.warnings.filter(QStringLiteral("Betik")).isEmpty(), qPrintable(report.warnings.join(u'\n')));
        const auto words = pdfWords(report);
        QCOMPARE(reading(words), QStringLiteral("Liste sayfa 1 1. ali 2. Burak 3. Çağla 4. Ömer 5. Zeynep # Liste "
                                                "sayfa 2 5 kişi, 5 kayıt"));
        // one band under the other, below the page header
        const Word* first = find(words, QStringLiteral("ali"));
        const Word* second = find(words, QStringLiteral("Burak"));
        QVERIFY(std::abs(second->y - first->y - 25 * 0.75) < 1.0);
        QVERIFY(std::abs(first->y - find(words, QStringLiteral("Liste"))->y - 30 * 0.75) < 1.0);
    }

    // OnAfterCalcHeight sees the computed height and may change it, or hide the band.
    void afterCalcHeight()
    {
        const QString script = QStringLiteral(R"(
procedure MasterData1OnAfterCalcHeight(Sender: TfrxComponent);
begin
  if <liste."ADI"> = 'Veli' then MasterData1.Height := MasterData1.Height * 3;
  if <liste."ADI"> = 'Gizli' then MasterData1.Visible := False;
end;
begin
end.)");
        const QString xml =
            kHead.arg(xmlEscaped(script), QString()) +
            band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 100, 20,
                 QStringLiteral("DataSetName=\"liste\" OnAfterCalcHeight=\"MasterData1OnAfterCalcHeight\""),
                 memo(QStringLiteral("Ad"), QStringLiteral("[liste.&#34;ADI&#34;]"))) +
            kTail;
        const auto data = test::listDataset({"Ali", "Veli", "Gizli", "Can"});
        const PreparedReport report = prepareWith(xml, {data.get()});
        QVERIFY2(report.warnings.isEmpty(), qPrintable(report.warnings.join(u'\n')));
        const auto words = pdfWords(report);
        QCOMPARE(reading(words), QStringLiteral("Ali Veli Can"));
        QVERIFY(std::abs(find(words, "Veli")->y - find(words, "Ali")->y - 20 * 0.75) < 1.0);
        QVERIFY(std::abs(find(words, "Can")->y - find(words, "Veli")->y - 60 * 0.75) < 1.0);
    }

    // Arrays and records in a template: per-record values kept in an array of records, printed in the summary.
    void structuresOnThePage()
    {
        const QString script = QStringLiteral(R"(
type TSatir = record Ad: String; Sira: Integer; end;
var satirlar: array of TSatir;
procedure MasterData1OnBeforePrint(Sender: TfrxComponent);
begin
  SetLength(satirlar, Length(satirlar) + 1);
  satirlar[High(satirlar)].Ad := <liste."ADI">;
  satirlar[High(satirlar)].Sira := <Line#>;
end;
procedure Ozet1OnBeforePrint(Sender: TfrxComponent);
var i: Integer; s: String;
begin
  for i := High(satirlar) downto Low(satirlar) do
    s := s + satirlar[i].Ad + '=' + IntToStr(satirlar[i].Sira) + ' ';
  Sonuc.Text := Trim(s);
end;
begin
end.)");
        const QString xml =
            kHead.arg(xmlEscaped(script), QString()) +
            band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 100, 20,
                 QStringLiteral("DataSetName=\"liste\" OnBeforePrint=\"MasterData1OnBeforePrint\""),
                 memo(QStringLiteral("Ad"), QStringLiteral("[liste.&#34;ADI&#34;]"))) +
            band(QStringLiteral("TfrxReportSummary"), QStringLiteral("Ozet1"), 200, 20,
                 QStringLiteral("OnBeforePrint=\"Ozet1OnBeforePrint\""), memo(QStringLiteral("Sonuc"), QString())) +
            kTail;
        const auto data = test::listDataset({"Ali", "Veli", "Can"});
        const PreparedReport report = prepareWith(xml, {data.get()});
        QVERIFY2(report.warnings.isEmpty(), qPrintable(report.warnings.join(u'\n')));
        QCOMPARE(reading(pdfWords(report)), QStringLiteral("Ali Veli Can Can=3 Veli=2 Ali=1"));
    }

    // A page footer that asks for a new page, or a band that shows itself, would never end: refused with a
    // warning, and the report prints.
    void engineCallsThatWouldNotEnd()
    {
        const QString script = QStringLiteral(R"(
procedure PageFooter1OnBeforePrint(Sender: TfrxComponent);
begin
  Engine.NewPage;
end;
procedure MasterData1OnBeforePrint(Sender: TfrxComponent);
begin
  Engine.ShowBand(MasterData1);
end;
begin
end.)");
        const QString xml = kHead.arg(xmlEscaped(script), QString()) +
                            band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 100, 20,
                                 QStringLiteral("DataSetName=\"liste\" OnBeforePrint=\"MasterData1OnBeforePrint\""),
                                 memo(QStringLiteral("Ad"), QStringLiteral("[liste.&#34;ADI&#34;]"))) +
                            band(QStringLiteral("TfrxPageFooter"), QStringLiteral("PageFooter1"), 300, 20,
                                 QStringLiteral("OnBeforePrint=\"PageFooter1OnBeforePrint\""),
                                 memo(QStringLiteral("Alt"), QStringLiteral("Sayfa [Page#]"))) +
                            kTail;
        const auto data = test::listDataset({"Ali", "Veli"});
        const PreparedReport report = prepareWith(xml, {data.get()});
        QCOMPARE(report.pages.size(), size_t(1));
        QCOMPARE(reading(pdfWords(report)), QStringLiteral("Ali Veli Sayfa 1"));
        QVERIFY2(report.warnings.filter(QStringLiteral("burada yeni sayfa açılamaz")).size() == 1,
                 qPrintable(report.warnings.join(u'\n')));
        QVERIFY2(report.warnings.filter(QStringLiteral("bant kendi olayında gösterilemez: MasterData1")).size() == 1,
                 qPrintable(report.warnings.join(u'\n')));
    }

    // A list that grows on every record without end is stopped by the byte budget with its message; the
    // pages still print and the procedure is not run again.
    void runawayListIsStopped()
    {
        const QString script = QStringLiteral(R"(
var sl: TStringList; s: String;
procedure MasterData1OnBeforePrint(Sender: TfrxComponent);
begin
  while True do sl.Add(s);
end;
begin
  sl := TStringList.Create;
  s := StringOfChar('x', 4000);
end.)");
        const QString xml = kHead.arg(xmlEscaped(script), QString()) +
                            band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 100, 20,
                                 QStringLiteral("DataSetName=\"liste\" OnBeforePrint=\"MasterData1OnBeforePrint\""),
                                 memo(QStringLiteral("Ad"), QStringLiteral("[liste.&#34;ADI&#34;]"))) +
                            kTail;
        const auto data = test::listDataset({"Ali", "Veli"});
        const PreparedReport report = prepareWith(xml, {data.get()});
        QCOMPARE(report.warnings, QStringList{QStringLiteral(
                                      "Betik durduruldu: MasterData1OnBeforePrint, satır 5: betiğin bellek sınırı "
                                      "(128 MB) aşıldı")});
        QCOMPARE(reading(pdfWords(report)), QStringLiteral("Ali Veli"));
    }
};

QTEST_MAIN(BandOptionsTest)
#include "bandoptions_test.moc"
