// Template scripts that try to exhaust memory or time, each prepared in a child process with a capped
// address space and a generous time limit: the report ends, says which budget stopped the script, and keeps
// the pages it prepared. The cap needs Linux (setrlimit between fork and exec); elsewhere the cases run uncapped.
#include "common/error.h"
#include "report/engine/preparedfile.h"
#include "report/engine/reportengine.h"
#include "report/script/interpreter.h"
#include "report/script/parser.h"
#include "tests/support/hostile/cappedchild.h"
#include "tests/support/hostile/hostileinput.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

using namespace ruduzav;
using namespace ruduzav::report;

namespace {

// Far above the script's own budgets (128 MB of text, 20 s a report; the benchmarks measure them).
constexpr qint64 kChildAddressSpace = 2LL * 1024 * 1024 * 1024;
// Each child run gets 180000 ms, three minutes.
constexpr int kChildTimeoutMs = 180000;

using test::hostile::megabyteScript;
using test::hostile::scriptTemplate;

// Child side: args holds the template path and the number of records to prepare with. A template
// that cannot be opened returns 2, which the parent's exit-code check rejects; otherwise the
// output gives warning counts, up to six warnings, a NAMES count and a final OK.
int prepareInChild(const QStringList& args)
{
    QTextStream out(stdout);
    QFile file(args.value(0));
    if (!file.open(QIODevice::ReadOnly)) {
        return 2;
    }
    const PreparedReport report = test::hostile::prepareWithRealBudgets(file.readAll(), args.value(1).toInt());
    int names = 0;
    for (const RenderedPage& page : report.pages) {
        for (const PageItem& item : page.items) {
            // Counts text items that begin with "Kayıt "; the parent expects exactly one per
            // record, so every record's band printed even after the script was stopped.
            names += item.text.startsWith(QStringLiteral("Kayıt "));
        }
    }
    // What the program prepared, it can save and open again.
    const PreparedReport back = PreparedFile::fromBytes(PreparedFile::toBytes(report));
    out << "WARNINGS " << report.warnings.size() << " " << back.warnings.size() << "\n";
    // The first three warnings and the last three are shown without repeats: with 5 warnings the
    // tail starts at max(3, 2) = 3 and adds indexes 3 and 4; with 10 it starts at 7.
    QStringList shown = report.warnings.mid(0, 3);
    if (report.warnings.size() > 3) {
        shown << report.warnings.mid(std::max<qsizetype>(3, report.warnings.size() - 3));
    }
    for (const QString& warning : std::as_const(shown)) {
        out << "WARNING " << warning.left(300) << "\n";
    }
    out << "NAMES " << names << "\n";
    // When no record name printed, the first page's texts are listed to show what it held instead.
    if (names == 0 && !report.pages.empty()) {
        for (const PageItem& item : report.pages.front().items) {
            out << "TEXT " << item.text.left(80) << "\n";
        }
    }
    out << "OK\n";
    return 0;
}

} // namespace

// Each case writes a template into m_dir and relaunches this executable with --child-prepare, the
// path and a record count; the checks read only what the child printed.
class HostileScriptTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void budgetsStopTheScript_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("warning"); // a pattern

        // Both are matched as regular expressions against the child's whole output.
        const QString bytes = QStringLiteral("betiğin bellek sınırı");
        const QString time = QStringLiteral("betik süresi");
        QTest::newRow("megabytes in Report.Variables")
            << megabyteScript() + "  i := 0;\n  while True do begin\n    Report.Variables['v' + IntToStr(i)] := s;\n"
                                  "    i := i + 1;\n  end;\n"
            << 3 << bytes;
        QTest::newRow("megabytes through Set")
            << megabyteScript() +
                   "  i := 0;\n  while True do begin\n    Set('v' + IntToStr(i), s);\n    i := i + 1;\n  end;\n"
            << 3 << bytes;
        QTest::newRow("megabytes in messages")
            << megabyteScript() +
                   "  i := 0;\n  while True do begin\n    ShowMessage(IntToStr(i) + Copy(s, 2, 400000));\n    "
                   "i := i + 1;\n"
                   "  end;\n"
            << 3 << bytes;
        // Olay calls Tut, which never returns: every level doubles 'x' 19 times into s, 2^19 =
        // 524288 characters, and t, u and v are each one longer, about 2 M characters a level
        // before the next call.
        QTest::newRow("megabytes in the locals of a recursion") << QStringLiteral("  n := Tut(0);\n") << 3 << bytes;
        // 40000 lines go into the memo, then an endless loop reads its count and one line; with 30
        // records either the step or the time budget may stop it first, so the pattern accepts
        // both.
        QTest::newRow("costly steps on a long memo")
            << QStringLiteral("  for k := 1 to 40000 do MemoGrup.Lines.Add('satır ' + IntToStr(k));\n"
                              "  while True do n := MemoGrup.Lines.Count + Length(MemoGrup.Lines[k mod 100]);\n")
            << 30 << QStringLiteral("adım sınırı aşıldı|betik süresi");
        // Each record runs 600000 steps on a text held at 3000 characters; over 2000 records the
        // time budget must be what stops the script.
        QTest::newRow("every record nearly at the step budget")
            << QStringLiteral("  for k := 1 to 600000 do s := Copy(s + 'ab', 1, 3000);\n") << 2000 << time;
    }

    void budgetsStopTheScript()
    {
        QFETCH(QString, body);
        QFETCH(int, records);
        QFETCH(QString, warning);
        // Tut keeps four half-megabyte texts in each of its nested calls.
        const QString script =
            QStringLiteral("function Tut(d: Integer): Integer;\nvar s, t, u, v: String; k: Integer;\nbegin\n"
                           "  s := 'x';\n  for k := 1 to 19 do s := s + s;\n"
                           "  t := s + 't'; u := s + 'u'; v := s + 'v';\n  Result := Tut(d + 1);\nend;\n\n"
                           "procedure Olay(Sender: TfrxComponent);\nvar s: String;\n    i, k, n: Integer;\nbegin\n") +
            body + QStringLiteral("end;\n\nbegin\nend.");
        const QString path = m_dir.filePath(QStringLiteral("script.fr3"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(scriptTemplate(script));
        file.close();
        // The child's arguments are the flag, the template path and the record count as text.
        const test::ChildOutcome outcome = test::runCapped(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--child-prepare"), path, QString::number(records)}, kChildAddressSpace, kChildTimeoutMs);
        qInfo("child ended after %lld ms", outcome.elapsedMs);
        // On failure the message carries the child's output and the last 2000 bytes of its error
        // output.
        QVERIFY2(outcome.finished && !outcome.crashed && outcome.exitCode == 0,
                 QByteArray(outcome.output + outcome.errors.right(2000)).constData());
        const QString output = QString::fromUtf8(outcome.output);
        QVERIFY2(output.contains(QStringLiteral("\nOK\n")), qPrintable(output));
        // The warning must name the event Olay, either as stopped or as a script error.
        QVERIFY2(output.contains(QStringLiteral("WARNING Betik durduruldu: Olay")) ||
                     output.contains(QStringLiteral("WARNING Betik hatası: Olay")),
                 qPrintable(output));
        // Which budget stops a script first may depend on the machine's speed: either is a right answer.
        QVERIFY2(output.contains(QRegularExpression(warning)), qPrintable(output));
        // Every record's band still printed.
        QVERIFY2(output.contains(QStringLiteral("NAMES %1\n").arg(records)), qPrintable(output));
    }

    // The deepest evaluation the interpreter allows fits a Windows main thread's 1 MB stack with a wide margin.
    void deepestScriptFitsTheStack()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("sanitizer frames are several times larger than a release build's");
#endif
        // F calls itself from inside 16 pairs of brackets, so each call adds bracket levels to the
        // evaluation's nesting as well as one call.
        const QString script = QStringLiteral("function F(d: Integer): Integer;\nbegin\n"
                                              "  Result := ((((((((((((((((F(d + 1)))))))))))))))));\nend;\n"
                                              "begin\nend.");
        auto program = std::make_shared<script::Program>(script::Parser::parseProgram(script));
        script::Interpreter interpreter;
        script::Interpreter::Limits limits;
        limits.calls = 100000; // the nesting cap, not the call depth, ends it
        interpreter.setLimits(limits);
        interpreter.load(program);
        QString error;
        bool stopped = false;
        // run must return false, with stopped set and the recursion message in error.
        QVERIFY(!interpreter.run(QStringLiteral("F"), {QVariant(0)}, nullptr, &error, &stopped));
        QVERIFY2(stopped && error.contains(QStringLiteral("çok derin özyineleme")), qPrintable(error));
        const qint64 deepest = interpreter.deepestStackBytes();
        qInfo("deepest evaluation: %lld bytes of stack for %d levels (%.0f bytes a level)", deepest,
              script::Interpreter::maxNesting(), double(deepest) / script::Interpreter::maxNesting());
        QVERIFY(deepest > 0);
        // Below 512 KiB is half of the 1 MB stack named above.
        QVERIFY2(deepest < 512 * 1024, qPrintable(QString::number(deepest)));
    }

    // A message per step, more than a prepared file holds: linear time, and the file opens again.
    void manyMessages()
    {
        // i runs from 0 to 100000, so 100001 messages, prepared with 2 records.
        const QString script = QStringLiteral("procedure Olay(Sender: TfrxComponent);\nvar i: Integer;\nbegin\n"
                                              "  for i := 0 to 100000 do ShowMessage(IntToStr(i));\n"
                                              "end;\n\nbegin\nend.");
        const QString path = m_dir.filePath(QStringLiteral("messages.fr3"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(scriptTemplate(script));
        file.close();
        const test::ChildOutcome outcome = test::runCapped(
            QCoreApplication::applicationFilePath(), {QStringLiteral("--child-prepare"), path, QStringLiteral("2")},
            kChildAddressSpace, kChildTimeoutMs);
        qInfo("child ended after %lld ms", outcome.elapsedMs);
        const QString output = QString::fromUtf8(outcome.output);
        QVERIFY2(output.contains(QStringLiteral("\nOK\n")), qPrintable(output + outcome.errors.right(2000)));
        // Both counts, before and after the round trip, must equal kMaxWarnings: the prepared
        // report already holds no more warnings than a file does.
        QVERIFY2(output.contains(QStringLiteral("WARNINGS %1 %1\n").arg(PreparedFile::kMaxWarnings)),
                 qPrintable(output));
    }
};

int main(int argc, char** argv)
{
    // A QGuiApplication is enough here, since the child prepares reports without showing widgets.
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // With --child-prepare first, the template path and record count go to prepareInChild and
    // QTest never runs.
    if (args.size() > 1 && args.at(1) == QLatin1String("--child-prepare")) {
        return prepareInChild(args.mid(2));
    }
    HostileScriptTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "hostile_script_test.moc"
