// Hostile prepared files and template scripts: for each, the time to open (or refuse) it the way the preview
// does, and the peak memory of doing so. Each input runs in a child process of its own (this program started
// again with --case), so the peak resident size is that input's alone (Linux: VmHWM).
#include "common/error.h"
#include "report/engine/imageexport.h"
#include "report/engine/preparedfile.h"
#include "report/engine/reportengine.h"
#include "report/preview/reportpreview.h"
#include "tests/support/hostile/cappedchild.h"
#include "tests/support/hostile/hostileinput.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>

using namespace ruduzav;
using namespace ruduzav::report;

namespace {

using test::hostile::pngOf;

QByteArray fileWithHtml(const QString& html)
{
    return test::hostile::preparedFileWithHtml(html);
}

QByteArray pictures(int count, const QByteArray& place)
{
    QImage large(5600, 5600, QImage::Format_RGB32);
    large.fill(QColor(0, 90, 200));
    const QByteArray png = pngOf(large).toBase64();
    QByteArray file = "<preparedreport version=\"1\"><page>";
    for (int i = 0; i < count; ++i) {
        file += "<item kind=\"2\" x=\"0\" y=\"0\" " + place + " image=\"" + png + "\"/>";
    }
    return file + "</page></preparedreport>";
}

QByteArray pages(int count, const QByteArray& page)
{
    return "<preparedreport version=\"1\">" + page.repeated(count) + "</preparedreport>";
}

QByteArray scriptTemplate(const QString& body)
{
    return test::hostile::scriptTemplate(
        QStringLiteral("procedure Olay(Sender: TfrxComponent);\nvar s: String; i, k, n: Integer;\nbegin\n") + body +
        QStringLiteral("end;\n\nbegin\nend."));
}

const QString kMegabyte = test::hostile::megabyteScript();

struct Input
{
    const char* name;
    const char* kind; // "fp3" or "script"
    std::function<QByteArray()> make;
};

const std::vector<Input>& inputs()
{
    static const std::vector<Input> all = {
        {"fp3/ten_5600px_pictures_small_places", "fp3", [] { return pictures(10, "w=\"20\" h=\"20\""); }},
        {"fp3/forty_5600px_pictures_page_sized", "fp3", [] { return pictures(40, "w=\"210\" h=\"297\""); }},
        {"fp3/100_pages_100000mm_paper", "fp3",
         [] {
             return pages(100, "<page width=\"100000\" height=\"100000\"><item kind=\"4\" x=\"1\" y=\"1\" "
                               "w=\"99000\" h=\"99000\"/></page>");
         }},
        {"fp3/100_pages_5000mm_paper_thumbnails", "fp3",
         [] {
             return pages(100, "<page width=\"5000\" height=\"5000\"><item kind=\"4\" x=\"1\" y=\"1\" w=\"4990\" "
                               "h=\"4990\"/></page>");
         }},
        {"fp3/5000_pages_thumbnails", "fp3",
         [] {
             return pages(5000, "<page><item kind=\"0\" x=\"10\" y=\"10\" w=\"100\" h=\"10\" text=\"sayfa\"/></page>");
         }},
        {"fp3/100000_nested_divs", "fp3",
         [] {
             return fileWithHtml(QStringLiteral("<div>").repeated(100000) + u'x' +
                                 QStringLiteral("</div>").repeated(100000));
         }},
        {"fp3/200_nested_divs", "fp3",
         [] {
             return fileWithHtml(QStringLiteral("<div>").repeated(200) + u'x' + QStringLiteral("</div>").repeated(200));
         }},
        {"fp3/200000_char_word_rich_text", "fp3",
         [] { return fileWithHtml(QStringLiteral("<p>") + QString(200000, u'W') + QStringLiteral("</p>")); }},
        {"fp3/200000_char_word_narrow_memo", "fp3",
         []() -> QByteArray {
             return "<preparedreport version=\"1\"><page><item kind=\"0\" x=\"10\" y=\"10\" w=\"15\" h=\"270\" "
                    "text=\"" +
                    QByteArray(200000, 'W') + "\"/></page></preparedreport>";
         }},
        {"fp3/device_as_picture_and_style_sheet", "fp3",
         [] {
             return fileWithHtml(
                 QStringLiteral("<html><head><link rel=\"stylesheet\" type=\"text/css\" "
                                "href=\"/dev/zero\"></head><body><img src=\"/dev/zero\"></body></html>"));
         }},
        {"script/megabytes_in_report_variables", "script",
         [] {
             return scriptTemplate(kMegabyte +
                                   "  i := 0;\n  while True do begin\n"
                                   "    Report.Variables['v' + IntToStr(i)] := s;\n    i := i + 1;\n  end;\n");
         }},
        {"script/megabytes_in_messages", "script",
         [] {
             return scriptTemplate(kMegabyte + "  i := 0;\n  while True do begin\n"
                                               "    ShowMessage(IntToStr(i) + Copy(s, 2, 400000));\n    i := i + 1;\n"
                                               "  end;\n");
         }},
        {"script/100001_messages", "script",
         [] { return scriptTemplate(QStringLiteral("  for i := 0 to 100000 do ShowMessage(IntToStr(i));\n")); }},
        {"script/20000_lines_add", "script",
         [] { return scriptTemplate(QStringLiteral("  for i := 1 to 20000 do MemoGrup.Lines.Add('satır');\n")); }},
        {"script/costly_steps_on_a_long_memo", "script",
         [] {
             return scriptTemplate(
                 QStringLiteral("  for k := 1 to 40000 do MemoGrup.Lines.Add('satır ' + IntToStr(k));\n"
                                "  while True do n := MemoGrup.Lines.Count + Length(MemoGrup.Lines[k mod 100]);\n"));
         }},
        {"script/endless_loop_every_record", "script",
         [] { return scriptTemplate(QStringLiteral("  while True do i := i + 1;\n")); }},
        {"script/near_step_budget_every_record", "script",
         [] { return scriptTemplate(QStringLiteral("  for k := 1 to 600000 do s := Copy(s + 'ab', 1, 3000);\n")); }},
    };
    return all;
}

// --- the child ---

// The child's own peak resident size (the wait4() figure would carry the parent's across exec).
void printPeak()
{
    std::printf("peak_kB %lld\n", test::hostile::peakResidentKb());
    std::fflush(stdout);
}

int openPrepared(const QString& path)
{
    PreparedReport report;
    try {
        report = PreparedFile::load(path);
    } catch (const Error& error) {
        std::printf("refused: %s\n", qPrintable(error.message()));
        return 0;
    }
    ReportPreview preview(std::move(report));
    preview.resize(1000, 800);
    preview.show();
    const auto actions = preview.findChildren<QAction*>(QStringLiteral("actKucukResimler"));
    if (!actions.isEmpty()) {
        actions.first()->trigger();
    }
    QApplication::processEvents();
    preview.grab();
    return 0;
}

int prepareScript(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return 2;
    }
    const PreparedReport report = test::hostile::prepareWithRealBudgets(file.readAll(), 30);
    std::printf("%d pages, %d warnings\n", int(report.pages.size()), int(report.warnings.size()));
    return 0;
}

// --- the parent ---

constexpr qint64 kChildAddressSpace = 4LL * 1024 * 1024 * 1024;
constexpr int kChildTimeoutMs = 600000;

QString g_self;
QTemporaryDir* g_dir = nullptr;

void runInput(benchmark::State& state, const Input& input)
{
    const QString path = g_dir->filePath(QString::fromLatin1(input.name).replace(u'/', u'_'));
    if (!QFile::exists(path)) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(input.make());
    }
    state.counters["file_KB"] = double(QFileInfo(path).size()) / 1024.0;
    for (auto _ : state) {
        // The cap is far above the targets: it only keeps a runaway input from taking the machine down.
        const test::ChildOutcome outcome =
            test::runCapped(g_self, {QStringLiteral("--case"), QString::fromLatin1(input.kind), path},
                            kChildAddressSpace, kChildTimeoutMs);
        state.SetIterationTime(double(outcome.elapsedMs) / 1000.0);
        for (const QByteArray& line : outcome.output.split('\n')) {
            if (line.startsWith("peak_kB ")) {
                state.counters["peak_MB"] = line.mid(8).toDouble() / 1024.0;
            } else if (!line.isEmpty()) {
                std::fprintf(stderr, "%s: %s\n", input.name, line.constData());
            }
        }
        if (!outcome.finished || outcome.crashed || outcome.exitCode != 0) {
            state.SkipWithError("the child failed");
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--case") == 0) {
        const QString path = QFile::decodeName(argv[3]);
        const int status = qstrcmp(argv[2], "fp3") == 0 ? openPrepared(path) : prepareScript(path);
        printPeak();
        return status;
    }
    g_self = QCoreApplication::applicationFilePath();
    QTemporaryDir dir;
    g_dir = &dir;
    for (const Input& input : inputs()) {
        benchmark::RegisterBenchmark(input.name, [&input](benchmark::State& state) { runInput(state, input); })
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
