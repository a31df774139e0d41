// Data in template scripts as a person sees it on the printed page: with statements over records, report
// objects and lists; string lists with their objects; dynamic and static arrays and records. Each template is
// ours, printed to PDF and read back with poppler's pdftotext; hostile scripts print the report with a
// Turkish warning, in bounded time.
#include "enginefixture.h"
#include "pdfreading.h"

#include "report/engine/pdfexport.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

using namespace ruduzav;
using namespace ruduzav::report;
using namespace ruduzav::test;

using ruduzav::test::xmlEscaped;

namespace {

struct Printed
{
    PreparedReport report;
    QString text;
    std::vector<PdfWord> words;
};

Printed print(const QByteArray& bytes, const DataSource* source)
{
    ReportEngine engine;
    engine.loadFromBytes(bytes);
    engine.setDataSources({source});
    engine.setPrintTime(QDateTime(QDate(2024, 5, 6), QTime(14, 30, 5)));
    Printed printed;
    printed.report = engine.prepare();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
    PdfExport::write(printed.report, pdf);
    printed.text = pdfText(pdf);
    printed.words = pdfWords(pdf);
    return printed;
}

// The PDF's lines with their runs of blanks made one, for comparing a line as a person reads it.
QStringList lines(const QString& text)
{
    QStringList result;
    for (QString line : text.split(u'\n')) {
        line = line.simplified();
        if (!line.isEmpty()) {
            result << line;
        }
    }
    return result;
}

// One of our templates with its script replaced.
QByteArray withScript(const QString& fixture, const QString& script)
{
    QString text = QString::fromUtf8(templateBytes(fixture));
    const qsizetype from = text.indexOf(QLatin1String("ScriptText.Text=\"")) + 17;
    const qsizetype to = text.indexOf(u'"', from);
    text.replace(from, to - from, xmlEscaped(script));
    return text.toUtf8();
}

} // namespace

class ScriptDataTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }

    // with over a memo and its font, over nested records (a field before a local of the same name), over a
    // band; the counts reach the summary.
    void withStatements()
    {
        const auto source = listDataset({QStringLiteral("Ali"), QStringLiteral("Veli"), QStringLiteral("Ayşegül")});
        const Printed printed = print(templateBytes(QStringLiteral("script/with_nesneler.fr3")), source.get());
        QVERIFY2(printed.report.warnings.isEmpty(), qPrintable(printed.report.warnings.join(u'\n')));
        const QStringList seen = lines(printed.text);
        for (const char* line : {"HASTA LİSTESİ", "1. Ali", "2. Veli çift yerel -5", "3. Ayşegül",
                                 "Toplam 3 hasta, son Ayşegül, en uzun ad 7 harf"}) {
            QVERIFY2(seen.contains(QString::fromUtf8(line)), qPrintable(seen.join(u'\n')));
        }
        const PdfWord* title = findWord(printed.words, QStringLiteral("HASTA"));
        const PdfWord* ali = findWord(printed.words, QStringLiteral("Ali"));
        const PdfWord* veli = findWord(printed.words, QStringLiteral("Veli"));
        const PdfWord* aysegul = findWord(printed.words, QStringLiteral("Ayşegül"));
        QVERIFY(title && ali && veli && aysegul);
        // the font the with set: 16 pt against the designer's 10 pt
        QVERIFY2(title->box.height() > 1.4 * ali->box.height(),
                 qPrintable(QStringLiteral("%1 / %2").arg(title->box.height()).arg(ali->box.height())));
        // the second record's band was made 60 px (15.9 mm) high by the with over it, the others stay 20 px
        QVERIFY2(std::abs(veli->box.top() - ali->box.top() - 5.29) < 0.3, qPrintable(QString::number(veli->box.top())));
        QVERIFY2(std::abs(aysegul->box.top() - veli->box.top() - 15.87) < 0.3,
                 qPrintable(QString::number(aysegul->box.top())));
    }

    // A page built by its script with the dataset and the engine opened by one with: their methods and
    // properties by bare names.
    void withOverEngineAndDataset()
    {
        const QString script = QStringLiteral(R"(var n: Integer;
procedure MasterData1OnBeforePrint(Sender: TfrxComponent);
begin
  Inc(n);
  with MemoAdi do Text := IntToStr(n) + ' ' + <liste."ADI">;
end;
procedure ReportSummary1OnBeforePrint(Sender: TfrxComponent);
begin
end;
procedure Page1OnManualBuild(Sender: TfrxComponent);
begin
  with liste, Engine do
  begin
    First;
    while not Eof do
    begin
      ShowBand(MasterData1);
      if RecNo = 1 then ShowBand(MasterData1);
      Next;
    end;
  end;
end;
begin
end.)");
        QByteArray bytes = withScript(QStringLiteral("script/diziler.fr3"), script);
        bytes.replace("<TfrxReportPage Name=\"Page1\"",
                      "<TfrxReportPage Name=\"Page1\" OnManualBuild=\"Page1OnManualBuild\"");
        const auto source = listDataset({QStringLiteral("Ali"), QStringLiteral("Veli"), QStringLiteral("Ayşe")});
        const Printed printed = print(bytes, source.get());
        QVERIFY2(printed.report.warnings.isEmpty(), qPrintable(printed.report.warnings.join(u'\n')));
        const QStringList seen = lines(printed.text);
        QCOMPARE(seen.mid(0, 4), (QStringList{QStringLiteral("1 Ali"), QStringLiteral("2 Ali"),
                                              QStringLiteral("3 Veli"), QStringLiteral("4 Ayşe")}));
    }

    // A sorted string list counting groups in the lines' objects, found with Find; the summary's lines built
    // with Values, Names, Delete, Insert, Text and Clear.
    void stringListsWithObjects()
    {
        const auto source = listDataset({QStringLiteral("Ali"), QStringLiteral("Veli"), QStringLiteral("Ayşe"),
                                         QStringLiteral("Can"), QStringLiteral("Efe"), QStringLiteral("Fatma")},
                                        {QStringLiteral("Gamma"), QStringLiteral("Alfa"), QStringLiteral("Beta"),
                                         QStringLiteral("Alfa"), QStringLiteral("Beta"), QStringLiteral("Alfa")});
        const Printed printed = print(templateBytes(QStringLiteral("script/liste_nesneleri.fr3")), source.get());
        QVERIFY2(printed.report.warnings.isEmpty(), qPrintable(printed.report.warnings.join(u'\n')));
        const QStringList seen = lines(printed.text);
        for (const char* line :
             {"Ali Gamma #1 / 1 grup", "Veli Alfa #1 / 2 grup", "Ayşe Beta #1 / 3 grup", "Can Alfa #2 / 3 grup",
              "Efe Beta #2 / 3 grup", "Fatma Alfa #3 / 3 grup", "Gruplar: Alfa=3,Beta=2,Gamma=1 ; Beta 2 ; ilk Alfa",
              "İlk=0", "Beta=2", "Gamma=1", "Temizlendi: 0 satır (nesneden)"}) {
            QVERIFY2(seen.contains(QString::fromUtf8(line)),
                     qPrintable(line + QStringLiteral(" yok:\n") + seen.join(u'\n')));
        }
        // the summary's lines one under the other, in the list's order
        const PdfWord* first = findWord(printed.words, QStringLiteral("İlk=0"));
        const PdfWord* second = findWord(printed.words, QStringLiteral("Beta=2"));
        const PdfWord* third = findWord(printed.words, QStringLiteral("Gamma=1"));
        QVERIFY(first && second && third);
        QVERIFY(first->box.top() < second->box.top() && second->box.top() < third->box.top());
    }

    // A dynamic array assigned to another name is the same array; Copy and SetLength give arrays of their
    // own; static arrays and records copy.
    void arraysAndRecords()
    {
        const auto source = listDataset({QStringLiteral("Ali"), QStringLiteral("Veli"), QStringLiteral("Ayşe")});
        const Printed printed = print(templateBytes(QStringLiteral("script/diziler.fr3")), source.get());
        QVERIFY2(printed.report.warnings.isEmpty(), qPrintable(printed.report.warnings.join(u'\n')));
        const QStringList seen = lines(printed.text);
        for (const char* line : {"Adlar: Ali* Veli Ayşe (3, 0..2)", "Kopya: - Ayşe (2)",
                                 "Sabit: 1 2 Kayıt: Veli 4 değişti", "Sonra: Ali* 3 yalnız 1"}) {
            QVERIFY2(seen.contains(QString::fromUtf8(line)),
                     qPrintable(line + QStringLiteral(" yok:\n") + seen.join(u'\n')));
        }
    }

    // Hostile scripts: the report prints its records, the script's fault is named in Turkish, and it ends soon.
    void hostileScripts_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("warning");
        const QString event = QStringLiteral("procedure MasterData1OnBeforePrint(Sender: TfrxComponent);\n%1\n"
                                             "procedure ReportSummary1OnBeforePrint(Sender: TfrxComponent);\n"
                                             "begin\nend;\nbegin\nend.");
        QTest::newRow("with on nil") << event.arg(
                                            QStringLiteral("var sl: TStringList;\nbegin\n  with sl do Add('x');\nend;"))
                                     << "with: nesne atanmamış (nil)";
        QTest::newRow("with on a freed list")
            << event.arg(QStringLiteral("var sl: TStringList;\nbegin\n  sl := TStringList.Create;\n  sl.Free;\n"
                                        "  with sl do MemoAdi.Text := IntToStr(Count);\nend;"))
            << "liste serbest bırakılmış";
        QTest::newRow("huge SetLength")
            << event.arg(QStringLiteral(
                   "var d: array of array of Integer;\nbegin\n  SetLength(d, 2000000000, 2000000000);\nend;"))
            << "betiğin bellek sınırı (128 MB) aşıldı";
        QTest::newRow("withs nested too deep")
            << event.arg(QStringLiteral("type T = record a: Integer; end;\nvar r: T;\nbegin\n") +
                         QStringLiteral("  with r do\n").repeated(3000) + QStringLiteral("  a := 1;\nend;"))
            << "iç içe yapı çok derin";
        QTest::newRow("an array put inside itself without end")
            << event.arg(QStringLiteral(
                   "var a: array of Variant;\nbegin\n  SetLength(a, 1);\n  while True do a[0] := a;\nend;"))
            << "iç içe dizi ya da kayıt çok derin";
    }
    void hostileScripts()
    {
        QFETCH(QString, script);
        QFETCH(QString, warning);
        const auto source = listDataset({QStringLiteral("Ali"), QStringLiteral("Veli")});
        QElapsedTimer clock;
        clock.start();
        const Printed printed = print(withScript(QStringLiteral("script/diziler.fr3"), script), source.get());
        QVERIFY2(clock.elapsed() < 20000, "the script was not stopped in time");
        const QString warnings = printed.report.warnings.join(u'\n');
        QVERIFY2(warnings.contains(warning), qPrintable(warnings));
        const QStringList seen = lines(printed.text);
        QVERIFY2(seen.contains(QStringLiteral("Ali")) && seen.contains(QStringLiteral("Veli")),
                 qPrintable(seen.join(u'\n')));
    }
};

QTEST_MAIN(ScriptDataTest)
#include "scriptdata_test.moc"
