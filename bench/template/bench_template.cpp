// Template engine speed: load the demo template, prepare its pages from the datasets and write the PDF.
#include "report/engine/pdfexport.h"
#include "report/engine/reportengine.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>

using namespace ruduzav::report;

namespace {

QByteArray demoTemplate()
{
    QFile file(QStringLiteral(RUDUZAV_SOURCE_DIR "/demo/templates/HBS_RAPOR_YAZDIR.fr3"));
    if (!file.open(QIODevice::ReadOnly)) {
        std::abort();
    }
    return file.readAll();
}

const QString kRapor = QStringLiteral(
    "{\\rtf1\\ansi\\ansicpg1254\\deff0{\\fonttbl{\\f0\\fnil\\fcharset162 Tahoma;}}\\viewkind4\\uc1\\pard\\f0\\fs20 "
    "Kesitlerde \\b kronik nonspesifik\\b0  iltihabi de\\'f0i\\'feiklikler g\\'f6r\\'fclm\\'fc\\'fet\\'fcr.\\par "
    "Malignite saptanmam\\'fd\\'fet\\'fdr.\\par}");

struct Data
{
    MemoryDataSource hasta{QStringLiteral("hastaraporu"),
                           {QStringLiteral("KODU"), QStringLiteral("ADISOYADI"), QStringLiteral("DOGUM_TARIHI"),
                            QStringLiteral("TCKIMLIK_NO"), QStringLiteral("ISLEM_TARIHI"), QStringLiteral("KURUMADI"),
                            QStringLiteral("RAPOR"), QStringLiteral("MAKROSKOPI"), QStringLiteral("MIKROSKOPI"),
                            QStringLiteral("TANINOTU"), QStringLiteral("DURUMU_1"), QStringLiteral("ARSIVDURUM")}};
    MemoryDataSource doktor{QStringLiteral("imzadoktor"),
                            {QStringLiteral("ADISOYADI"), QStringLiteral("DIPLOMA_NO"), QStringLiteral("IMZA")}};

    explicit Data(int records)
    {
        const QString makro = QStringLiteral("Formalin içinde gönderilen, 3x2x1,5 cm boyutlarında, kirli beyaz renkli, "
                                             "elastik kıvamda doku parçası. Kesit yüzü homojen görünümde. ")
                                  .repeated(3);
        for (int i = 0; i < records; ++i) {
            hasta.addRecord({double(1000 + i), QStringLiteral("AYŞE GÜL ÇİFTÇİOĞLU %1").arg(i),
                             QDateTime(QDate(1975, 3, 14), QTime(0, 0)), 12345678901.0,
                             QDateTime(QDate(2024, 5, 6), QTime(9, 30)), QStringLiteral("ÖRNEK SİGORTA A.Ş."), kRapor,
                             makro, QStringLiteral("Kesitlerde çok katlı yassı epitel izlenmiştir."),
                             QStringLiteral("Kronik servisit."), QStringLiteral("A"), QStringLiteral("A")});
        }
        doktor.addRecord({QStringLiteral("Şebnem Işık"), QStringLiteral("DP-77123"),
                          QStringLiteral("{\\rtf1\\ansi\\ansicpg1254 \\i \\'deebnem I\\'fe\\'fdk\\par}")});
    }
};

size_t runOnce(const QByteArray& bytes, const Data& data)
{
    ReportEngine engine;
    engine.loadFromBytes(bytes);
    engine.setDataSources({&data.hasta, &data.doktor});
    const PreparedReport report = engine.prepare();
    const QByteArray pdf = PdfExport::toPdf(report);
    benchmark::DoNotOptimize(pdf.data());
    return report.pages.size();
}

void BM_OnePageToPdf(benchmark::State& state)
{
    const QByteArray bytes = demoTemplate();
    const Data data(1);
    size_t pages = 0;
    for (auto _ : state) {
        pages = runOnce(bytes, data);
    }
    state.counters["pages"] = double(pages);
}
BENCHMARK(BM_OnePageToPdf)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_HundredPagesToPdf(benchmark::State& state)
{
    const QByteArray bytes = demoTemplate();
    // Records enough for 100 pages (each report takes about half a page).
    int records = 150;
    while (true) {
        const Data probe(records);
        ReportEngine engine;
        engine.loadFromBytes(bytes);
        engine.setDataSources({&probe.hasta, &probe.doktor});
        const size_t pages = engine.prepare().pages.size();
        if (pages >= 100) {
            if (pages > 100) {
                --records;
                continue;
            }
            break;
        }
        records += int(100 - pages);
    }
    const Data data(records);
    size_t pages = 0;
    for (auto _ : state) {
        pages = runOnce(bytes, data);
    }
    state.counters["pages"] = double(pages);
    state.counters["records"] = double(records);
}
BENCHMARK(BM_HundredPagesToPdf)->Unit(benchmark::kMillisecond)->Iterations(5);

// A grouped list: a filter that leaves out one row in nine, sums, counts, averages, least and greatest in
// group footers, page totals and a running total in the page footer, groups kept together, a barcode per row,
// highlighted fees and striped names, diagnoses in HTML tags, gradient-filled row numbers and a fee column
// with its own left line; a chart and a cross-tab in the summary. On top of the stored template: a drop shadow
// under every diagnosis, page numbers that start again with each institution, and a picture in the markup of
// the diagnosis column's heading on every page.
QByteArray listTemplate()
{
    QFile file(QStringLiteral(RUDUZAV_SOURCE_DIR "/bench/template/dokum_toplamlar.fr3"));
    if (!file.open(QIODevice::ReadOnly)) {
        std::abort();
    }
    QByteArray bytes = file.readAll();
    static QTemporaryDir folder;
    const QString logo = folder.filePath(QStringLiteral("logo.png"));
    if (!QFile::exists(logo)) {
        QImage image(60, 20, QImage::Format_RGB32);
        image.fill(QColor(0x80, 0x00, 0x00));
        image.save(logo, "PNG");
    }
    bytes.replace("Name=\"MTani\"", "Name=\"MTani\" Frame.DropShadow=\"True\" Frame.ShadowWidth=\"2\"");
    bytes.replace("KeepTogether=\"True\"", "KeepTogether=\"True\" ResetPageNumbers=\"True\"");
    const QByteArray heading = QByteArray("AllowHTMLTags=\"True\" Text=\"Tanı &#60;img src=&#34;") + logo.toUtf8() +
                               "&#34; height=&#34;14&#34;&#62;\"";
    bytes.replace("Text=\"Tanı\"", heading);
    return bytes;
}

struct ListData
{
    MemoryDataSource islemler{
        QStringLiteral("islemler"),
        {"KODU", "ADISOYADI", "KURUM", "TARIH", "BLOK", "UCRET", "DURUMU_1", "ARSIVDURUM", "TANI"}};

    explicit ListData(int records)
    {
        const QStringList kurum{QStringLiteral("Emekli Sandığı"), QStringLiteral("Özel Sağlık Sigortası A.Ş."),
                                QStringLiteral("SGK İstanbul İl Müdürlüğü")};
        const QStringList tani{QStringLiteral("Kronik nonspesifik servisit"),
                               QStringLiteral("Tubuler adenom, düşük dereceli displazi"),
                               QStringLiteral("Benign nevüs")};
        for (int i = 0; i < records; ++i) {
            // Institutions come in runs of 40, as a list sorted by institution has them.
            islemler.addRecord({double(24000 + i), QStringLiteral("AYŞE GÜL ÇİFTÇİOĞLU %1").arg(i),
                                kurum.at((i / 40) % kurum.size()), QDateTime(QDate(2024, 5, 1 + i % 28), QTime(9, 0)),
                                double(1 + i % 4), 150.0 + (i % 5) * 87.5, QStringLiteral("A"),
                                i % 9 == 4 ? QStringLiteral("P") : QStringLiteral("A"), tani.at(i % tani.size())});
        }
    }
};

void BM_HundredPagesAggregatesToPdf(benchmark::State& state)
{
    const QByteArray bytes = listTemplate();
    auto pagesFor = [&bytes](int records, int* warnings) {
        const ListData probe(records);
        ReportEngine engine;
        engine.loadFromBytes(bytes);
        engine.setDataSources({&probe.islemler});
        const PreparedReport report = engine.prepare();
        *warnings = int(report.warnings.size());
        return int(report.pages.size());
    };
    int warnings = 0;
    int records = 2000;
    for (int pages = pagesFor(records, &warnings), guard = 0; pages != 100 && guard < 20;
         pages = pagesFor(records, &warnings), ++guard) {
        records += (100 - pages) * 15 + (pages > 100 ? -1 : 1);
    }
    const ListData data(records);
    size_t pages = 0;
    for (auto _ : state) {
        ReportEngine engine;
        engine.loadFromBytes(bytes);
        engine.setDataSources({&data.islemler});
        const PreparedReport report = engine.prepare();
        const QByteArray pdf = PdfExport::toPdf(report);
        benchmark::DoNotOptimize(pdf.data());
        pages = report.pages.size();
        warnings = int(report.warnings.size());
    }
    state.counters["pages"] = double(pages);
    state.counters["records"] = double(records);
    // Nonzero while an object of the template is still skipped (the barcode before its engine existed).
    state.counters["warnings"] = double(warnings);
}
BENCHMARK(BM_HundredPagesAggregatesToPdf)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same list on one page: highlighted rows, a chart of the highest fees and a cross-tab of fees by
// institution and block in its summary.
void BM_OnePageListToPdf(benchmark::State& state)
{
    const QByteArray bytes = listTemplate();
    const ListData data(6);
    size_t pages = 0;
    int warnings = 0;
    for (auto _ : state) {
        ReportEngine engine;
        engine.loadFromBytes(bytes);
        engine.setDataSources({&data.islemler});
        const PreparedReport report = engine.prepare();
        const QByteArray pdf = PdfExport::toPdf(report);
        benchmark::DoNotOptimize(pdf.data());
        pages = report.pages.size();
        warnings = int(report.warnings.size());
    }
    state.counters["pages"] = double(pages);
    state.counters["warnings"] = double(warnings);
}
BENCHMARK(BM_OnePageListToPdf)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
