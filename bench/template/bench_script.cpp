// Template scripts: a 100-page pathology report whose script runs on every record (band and object
// events, a function, colours, hidden sections) prepared and written as PDF, against the same template with
// the script and the events taken out. The target is at most twice the time without the script.
#include "report/engine/pdfexport.h"
#include "report/engine/reportengine.h"
#include "tests/support/xmlescape.h"

#include <QFile>
#include <QRegularExpression>
#include <benchmark/benchmark.h>
#include <cstdlib>

using namespace ruduzav::report;

namespace {

QByteArray scripted()
{
    QFile file(QStringLiteral(RUDUZAV_SOURCE_DIR "/tests/data/templates/script_patoloji.fr3"));
    if (!file.open(QIODevice::ReadOnly)) {
        std::abort();
    }
    return file.readAll();
}

QByteArray withoutScript()
{
    QString text = QString::fromUtf8(scripted());
    text.remove(QRegularExpression(QStringLiteral(" On(BeforePrint|AfterData|AfterPrint)=\"[^\"]*\"")));
    text.replace(QRegularExpression(QStringLiteral("ScriptText.Text=\"[^\"]*\"")),
                 QStringLiteral("ScriptText.Text=\"begin&#13;&#10;end.\""));
    return text.toUtf8();
}

void replaceOnce(QString& text, const QString& from, const QString& to)
{
    if (text.count(from) != 1) {
        std::abort();
    }
    text.replace(from, to);
}

// The same script keeping data of every record as well: a record opened with with, a sorted string list
// counting the institutions in its lines' objects (Find), a dynamic array of names grown record by record.
QByteArray withData()
{
    QString text = QString::fromUtf8(scripted());
    replaceOnce(text, QStringLiteral("var&#13;&#10;  RaporSayisi: Integer;"),
                ruduzav::test::xmlEscaped(
                    QStringLiteral("type\n  TSayac = record\n    Adet: Integer;\n    Son: String;\n  end;\n"
                                   "var\n  Sayac: TSayac;\n  Kurumlar: TStringList;\n  Adlar: array of String;\n"
                                   "  RaporSayisi: Integer;")));
    replaceOnce(text, QStringLiteral("procedure MasterData1OnBeforePrint(Sender: TfrxComponent);&#13;&#10;begin"),
                ruduzav::test::xmlEscaped(
                    QStringLiteral("procedure MasterData1OnBeforePrint(Sender: TfrxComponent);\nvar\n  i: Integer;\n"
                                   "begin")));
    replaceOnce(
        text, QStringLiteral("Inc(RaporSayisi);"),
        ruduzav::test::xmlEscaped(QStringLiteral(
            "Inc(RaporSayisi);\n"
            "  with Sayac do begin Inc(Adet); Son := <hastaraporu.\"ADISOYADI\">; end;\n"
            "  if not Assigned(Kurumlar) then begin Kurumlar := TStringList.Create; Kurumlar.Sorted := True; end;\n"
            "  with Kurumlar do\n"
            "    if Find(<hastaraporu.\"KURUMADI\">, i) then Objects[i] := TObject(Integer(Objects[i]) + 1)\n"
            "    else AddObject(<hastaraporu.\"KURUMADI\">, TObject(1));\n"
            "  SetLength(Adlar, Length(Adlar) + 1);\n"
            "  Adlar[High(Adlar)] := Sayac.Son;")));
    return text.toUtf8();
}

struct Data
{
    MemoryDataSource hasta{QStringLiteral("hastaraporu"),
                           {"KODU_1", "ADISOYADI", "TCKIMLIK_NO", "DOGUM_TARIHI", "H_PROTOKOL", "KURUMADI",
                            "MAKROSKOPI", "MIKROSKOPI", "TANINOTU", "ACIKLAMA", "ARSIVDURUM"}};
    MemoryDataSource doktor{QStringLiteral("imzadoktor"), {"ADISOYADI", "DIPLOMA_NO"}};

    Data()
    {
        const QString makro = QStringLiteral("Formalin içinde gönderilen, 3x2x1,5 cm boyutlarında, kirli beyaz renkli, "
                                             "elastik kıvamda doku parçası. Kesit yüzü homojen görünümde. ")
                                  .repeated(3);
        const QString mikro = QStringLiteral("Kesitlerde yüzeyi çok katlı yassı epitelle örtülü doku izlenmiştir.");
        const QStringList tani{QStringLiteral("Kronik nonspesifik servisit."),
                               QStringLiteral("İnvaziv duktal karsinom, grade 2."),
                               QStringLiteral("Tübüler adenom, düşük dereceli displazi.")};
        for (int i = 0; i < 100; ++i) {
            hasta.addRecord({double(1000 + i), QStringLiteral("AYŞE GÜL ÇİFTÇİOĞLU %1").arg(i), 12345678901.0,
                             i % 10 == 3 ? QVariant() : QVariant(QDateTime(QDate(1975, 3, 14), QTime(0, 0))),
                             i % 4 == 0 ? QString() : QStringLiteral("P-2024-%1").arg(i),
                             QStringLiteral("ÖRNEK SİGORTA A.Ş."), i % 6 == 5 ? QString() : makro,
                             i % 5 == 2 ? QString() : mikro, tani.at(i % tani.size()),
                             i % 7 == 0 ? QStringLiteral("Revize rapor") : QString(),
                             i % 9 == 4 ? QStringLiteral("P") : QStringLiteral("A")});
        }
        doktor.addRecord({QStringLiteral("Dr. Şebnem Işık"), QStringLiteral("DP-77123")});
    }
};

void run(benchmark::State& state, const QByteArray& bytes)
{
    const Data data;
    size_t pages = 0;
    for (auto _ : state) {
        ReportEngine engine;
        engine.loadFromBytes(bytes);
        engine.setDataSources({&data.hasta, &data.doktor});
        const PreparedReport report = engine.prepare();
        const QByteArray pdf = PdfExport::toPdf(report);
        benchmark::DoNotOptimize(pdf.data());
        pages = report.pages.size();
        for (const QString& warning : report.warnings) {
            if (warning.startsWith(QLatin1String("Betik"))) {
                state.SkipWithError(warning.toStdString().c_str()); // a script that fails measures nothing
                return;
            }
        }
    }
    state.counters["pages"] = double(pages);
}

void BM_HundredPagesWithoutScript(benchmark::State& state)
{
    run(state, withoutScript());
}
BENCHMARK(BM_HundredPagesWithoutScript)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_HundredPagesWithScript(benchmark::State& state)
{
    run(state, scripted());
}
BENCHMARK(BM_HundredPagesWithScript)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_HundredPagesWithScriptAndData(benchmark::State& state)
{
    run(state, withData());
}
BENCHMARK(BM_HundredPagesWithScriptAndData)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
