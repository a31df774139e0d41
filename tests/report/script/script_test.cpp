/*
 * Tests the report script engine in two ways: single expressions evaluated against a fixed set of
 * report names, and whole programs parsed, loaded into an interpreter and run. Names answers every
 * name lookup with canned values, so the expected texts are fixed. eval and Run wrap the parse,
 * load and run calls. The data-driven slots feed tables of inputs with their expected text, parser
 * warnings or stop messages.
 */
#include "report/script/expression.h"
#include "report/script/interpreter.h"
#include "report/script/parser.h"
#include "report/script/values.h"

#include <QTest>

using namespace ruduzav::script;

namespace {

// The names a report gives: one record of "hasta" and the print moment.
class Names : public NameResolver
{
public:
    // The name is upper-cased before matching, so lookups ignore case, and ADI answers in both
    // quoted and unquoted form. BOS yields a null QVariant to test empty-value handling. Returning
    // false for any other name is what the unknown-name failure case depends on.
    bool resolve(const QString& name, QVariant* value) override
    {
        const QString key = name.toUpper();
        if (key == QLatin1String("HASTA.\"ADI\"") || key == QLatin1String("HASTA.ADI")) {
            *value = QStringLiteral("ayşe gül");
        } else if (key == QLatin1String("HASTA.\"BOS\"")) {
            *value = QVariant();
        } else if (key == QLatin1String("HASTA.\"TUTAR\"")) {
            *value = 1234.5;
        } else if (key == QLatin1String("HASTA.\"TARIH\"")) {
            *value = QDateTime(QDate(2024, 5, 6), QTime(9, 5, 7));
        } else if (key == QLatin1String("PAGE#")) {
            *value = 3.0;
        } else if (key == QLatin1String("DATE")) {
            *value = QDateTime(QDate(2024, 5, 6), QTime(0, 0));
        } else {
            return false;
        }
        return true;
    }
};

// Collapses an evaluation into one string so that table rows can compare plain text. The fixed
// marker "<hata>" stands for failure, and the message goes to error only when the caller passes
// one.
QString eval(const QString& expression, QString* error = nullptr)
{
    Names names;
    QVariant value;
    QString failure;
    if (!Expression::evaluate(expression, names, &value, &failure)) {
        if (error) {
            *error = failure;
        }
        return QStringLiteral("<hata>");
    }
    return Values::defaultText(value);
}

// Bundles the names, the interpreter and the run outcome so that a test can inspect parser
// warnings, run errors and globals after construction.
struct Run
{
    Names names;
    // The interpreter keeps a pointer to names, so names must be declared first to be built first
    // and to outlive it.
    Interpreter interpreter{&names};
    Program parsed;
    QString error;
    bool ok = false;

    explicit Run(const QString& script, Interpreter::Limits limits = {})
    {
        parsed = Parser::parseProgram(script);
        // The program is moved into shared ownership for the interpreter. The next line copies its
        // warnings back, because parsed is left moved-from and only warnings are read from it
        // afterwards.
        auto program = std::make_shared<Program>(std::move(parsed));
        parsed.warnings = program->warnings;
        // Limits are set before load and runMain, so they apply to the whole run. The default {}
        // gives the interpreter's default limits.
        interpreter.setLimits(limits);
        interpreter.load(program);
        ok = interpreter.runMain(&error);
    }
    QString global(const char* name) const
    {
        QVariant value;
        // "<yok>" marks a global that does not exist, so tests can tell it apart from a global
        // whose text is empty.
        return interpreter.global(QLatin1String(name), &value) ? Values::defaultText(value) : QStringLiteral("<yok>");
    }
};

} // namespace

class ScriptTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void functions_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("expected");
        // Each row's expression doubles as the test row name. The expected texts use a comma
        // decimal separator and dot grouping, as in "1.234,50".
        const std::pair<const char*, const char*> rows[] = {
            {"Round(2.5)", "2"},
            {"Round(3.5)", "4"},
            {"Round(-2.6)", "-3"},
            {"Trunc(-2.7)", "-2"},
            {"Int(7.9)", "7"},
            {"Frac(7.25)", "0,25"},
            {"Abs(-4)", "4"},
            {"FormatFloat('#,##0.00', <hasta.\"TUTAR\">)", "1.234,50"},
            {"FormatFloat('0.00', <hasta.\"BOS\">)", "0,00"},
            {"FormatDateTime('dd mmmm yyyy hh:nn', <hasta.\"TARIH\">)", "06 Mayıs 2024 09:05"},
            {"FormatDateTime('dd.mm.yyyy', <hasta.\"BOS\">)", ""},
            {"FormatMaskText('000 000 00 00;0;_', '5321234567')", "532 123 45 67"},
            {"FormatMaskText('(000) 000-0000;1;_', '(532) 123-4567')", "(532) 123-4567"},
            {"DateToStr(<hasta.\"TARIH\">)", "06.05.2024"},
            {"TimeToStr(<hasta.\"TARIH\">)", "09:05:07"},
            {"DateTimeToStr(<hasta.\"TARIH\">)", "06.05.2024 09:05:07"},
            {"DateToStr(<hasta.\"BOS\">)", ""},
            {"DateToStr(StrToDate('7.3.2023'))", "07.03.2023"},
            {"StrToInt(' 42 ') + 1", "43"},
            {"StrToFloat('2,5') * 2", "5"},
            {"IntToStr(7) + '/' + FloatToStr(0.5)", "7/0,5"},
            {"FormatDateTime('yyyy-mm-dd', EncodeDate(2024, 2, 29))", "2024-02-29"},
            {"Copy('Patoloji', 3, 4)", "tolo"},
            {"Copy('abc', 0, 2)", "ab"},
            {"Copy('abc', 5, 2)", ""},
            {"Pos('lo', 'Patoloji')", "5"},
            {"Pos('x', 'abc')", "0"},
            {"Length(<hasta.\"ADI\">)", "8"},
            {"Length(<hasta.\"BOS\">)", "0"},
            {"Trim('  a b  ')", "a b"},
            {"UpperCase(<hasta.\"ADI\">)", "AYŞE GÜL"},
            {"UpperCase('istanbul ılık')", "İSTANBUL ILIK"},
            {"LowerCase('İSTANBUL IŞIK')", "istanbul ışık"},
            {"NameCase('AYŞE GÜL İNCE')", "Ayşe Gül İnce"},
            {"IIF(<Page#> > 2, 'çok', 'az')", "çok"},
            {"IIF(1 = 1, 'a', <yok.\"X\">)", "a"},
            {"IIF(<hasta.\"BOS\"> = '', 'boş', 'dolu')", "boş"},
            {"<hasta.\"BOS\"> + 5", "5"},
            {"<hasta.\"BOS\"> + 'x'", "x"},
            {"7 div 2 * 2 + 7 mod 2", "7"},
            {"1 + 2 * 3 = 7", "True"},
            {"(1 < 2) and not (3 < 2)", "True"},
            {"5 and 3", "1"},
            {"1 shl 4", "16"},
            {"'a' + #65 + #$42 + 'c'''", "aABc'"},
            {"DateToStr(Date + 1)", "07.05.2024"},
            {"Date - EncodeDate(2024, 5, 1)", "5"},
            {"hasta.ADI", "ayşe gül"},
            {"Format('%s: %2.2n', ['Tutar', 1234.5])", "Tutar: 1.234,50"},
            {"StringReplace('a-b-c', '-', '+', [rfReplaceAll])", "a+b+c"},
            {"9223372036854775807 + 1 > 0", "True"},
            {"2 in [1, 2, 3]", "True"},
            {"fsBold in [fsItalic]", "False"},
        };
        for (const auto& [expression, expected] : rows) {
            QTest::newRow(expression) << QString::fromUtf8(expression) << QString::fromUtf8(expected);
        }
    }
    void functions()
    {
        QFETCH(QString, expression);
        QFETCH(QString, expected);
        QString error;
        // Only the result text is compared; failures show up as the "<hata>" marker.
        QCOMPARE(eval(expression, &error), expected);
    }

    void failuresNameTheirCause_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unsupported function") << "Arredonda(1, 2)"
                                              << "desteklenmeyen işlev: Arredonda";
        QTest::newRow("unknown name") << "<yok.\"X\"> + 1"
                                      << "bilinmeyen ad: yok.\"X\"";
        QTest::newRow("bad integer") << "StrToInt('12a')"
                                     << "'12a' geçerli bir tamsayı değil";
        QTest::newRow("bad date") << "EncodeDate(2023, 2, 29)"
                                  << "EncodeDate: geçersiz tarih";
        QTest::newRow("division by zero") << "1 / 0"
                                          << "sıfıra bölme";
        QTest::newRow("argument count") << "Copy('a')"
                                        << "COPY: bağımsız değişken sayısı yanlış";
        QTest::newRow("aggregate without a band") << "SUM(<hasta.\"TUTAR\">, MasterData1)"
                                                  << "SUM: toplam işlevi burada kullanılamaz";
        QTest::newRow("syntax") << "'abc' + "
                                << "ifade bekleniyordu, metnin sonu bulundu";
        // 500 nested parentheses must end in a depth error rather than unbounded recursion in the
        // parser.
        QTest::newRow("deep nesting") << QString(500, u'(') + "1" + QString(500, u')') << "iç içe yapı çok derin";
    }
    void failuresNameTheirCause()
    {
        QFETCH(QString, expression);
        QFETCH(QString, reason);
        QString error;
        // Every failure row must both produce the marker and report its exact message.
        QCOMPARE(eval(expression, &error), QStringLiteral("<hata>"));
        QCOMPARE(error, reason);
    }

    void programs_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("global");
        QTest::addColumn<QString>("expected");
        // Trace: i from 1 to 5 appends a, a, b, b and then c through the else branch. The while
        // loop takes i from 10 down through 7, 4 and 1 to -2. The repeat loop counts up to 2, so s
        // ends as "aabbc2".
        QTest::newRow("loops and case") << R"(
var s: String; i: Integer;
begin
  for i := 1 to 5 do
    case i of
      1, 2: s := s + 'a';
      3..4: s := s + 'b';
    else
      s := s + 'c';
    end;
  i := 10;
  while i > 0 do i := i - 3;
  repeat i := i + 1 until i >= 2;
  s := s + IntToStr(i);
end.)"
                                        << "s"
                                        << "aabbc2";
        // Yuvarla(2.344) uses k = 100, and Round(234.4) / 100 gives 2.34. Yuvarla(1.2, 0) skips
        // the loop, giving 1, so the total is 3.34. Exit drops the empty part, so text is "bir,
        // iki 3,34".
        QTest::newRow("functions, var parameters, exit") << R"(
var total: Double; text: String;
function Yuvarla(x: Double; basamak: Integer = 2): Double;
var k: Double;
begin
  k := 1;
  while basamak > 0 do begin k := k * 10; Dec(basamak); end;
  Result := Round(x * k) / k;
end;
procedure Ekle(var hedef: String; const parca: String);
begin
  if parca = '' then Exit;
  if hedef <> '' then hedef := hedef + ', ';
  hedef := hedef + parca;
end;
begin
  total := Yuvarla(2.344) + Yuvarla(1.2, 0);
  Ekle(text, 'bir'); Ekle(text, ''); Ekle(text, 'iki');
  text := text + ' ' + FloatToStr(total);
end.)"
                                                         << "text"
                                                         << "bir, iki 3,34";
        // The three spellings of the counter are one variable: it becomes 1, then 2, and inc adds
        // 3 to give 5.
        QTest::newRow("comments and identifiers ignore case") << R"(
{ block comment } (* another *) // line
VAR Sayac: integer;
BEGIN
  sayac := 1; SAYAC := Sayac + 1; inc(SaYaC, 3);
END.)"
                                                              << "sayac"
                                                              << "5";
        QTest::newRow("try except") << R"(
var s: String;
begin
  try
    s := IntToStr(StrToInt('x'));
  except
    s := 'yakalandı';
  end;
end.)"
                                    << "s"
                                    << "yakalandı";
        QTest::newRow("report names") << R"(
var s: String;
begin
  if <hasta."BOS"> = '' then s := UpperCase(<hasta."ADI">) + ' ' + IntToStr(<Page#>);
end.)"
                                      << "s"
                                      << "AYŞE GÜL 3";
        // The initialiser of n is evaluated from the constant Kat before the empty main block
        // runs, giving 3 * 2 = 6.
        QTest::newRow("const and initialised globals") << R"(
const Baslik = 'REVİZE'; Kat = 3;
var n: Integer = Kat * 2;
begin
end.)"
                                                       << "n"
                                                       << "6";
    }
    void programs()
    {
        QFETCH(QString, script);
        QFETCH(QString, global);
        QFETCH(QString, expected);
        Run run(script);
        // Warnings are checked before the run result, so a script that was silently partly skipped
        // fails here even if it ran.
        QVERIFY2(run.parsed.warnings.isEmpty(), qPrintable(run.parsed.warnings.join(u'\n')));
        QVERIFY2(run.ok, qPrintable(run.error));
        QCOMPARE(run.global(global.toLatin1().constData()), expected);
    }

    // A syntax error skips only its part and names the line; the rest of the unit still runs.
    void syntaxErrorSkipsThePart()
    {
        Run run(QStringLiteral("var a: Integer;\n"
                               "procedure Bozuk;\n"
                               "begin\n"
                               "  a := (1 + ;\n"
                               "end;\n"
                               "procedure Saglam;\n"
                               "begin\n"
                               "  a := 7;\n"
                               "end;\n"
                               "begin\n"
                               "  Saglam;\n"
                               "end."));
        QVERIFY2(run.ok, qPrintable(run.error));
        QCOMPARE(run.global("a"), QStringLiteral("7"));
        QCOMPARE(run.parsed.warnings.size(), 1);
        QVERIFY2(run.parsed.warnings.at(0).startsWith(QStringLiteral("Betik satır 4:")),
                 qPrintable(run.parsed.warnings.at(0)));
        QVERIFY(run.parsed.warnings.at(0).contains(QStringLiteral("Bozuk atlandı")));
        // The skipped routine must not be registered at all, rather than being kept in a broken
        // form.
        QVERIFY(!run.interpreter.hasRoutine(QStringLiteral("Bozuk")));
    }

    void unsupportedConstructsAreNamed_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("warning");
        QTest::newRow("class type") << "type TSinif = class end;\nbegin end."
                                    << "Betik satır 1: desteklenmeyen tür: class; tür bildirimi atlandı";
        QTest::newRow("set variable") << "var a: set of Byte;\nbegin end."
                                      << "Betik satır 1: desteklenmeyen tür: set; bildirim atlandı";
        QTest::newRow("unterminated string") << "begin\n  ShowMessage('abc);\nend."
                                             << "Betik satır 2: metin kapanmamış; ana blok (satır 1) atlandı";
        QTest::newRow("unclosed comment") << "begin { ...\nend."
                                          << "Betik satır 1: açıklama kapanmamış; ana blok (satır 1) atlandı";
    }
    void unsupportedConstructsAreNamed()
    {
        QFETCH(QString, script);
        QFETCH(QString, warning);
        // These cases only parse the script; each asserts that the first warning names the
        // construct, the line and what was skipped.
        const Program program = Parser::parseProgram(script);
        QVERIFY2(!program.warnings.isEmpty(), "no warning");
        QCOMPARE(program.warnings.at(0), warning);
    }

    // Endless loops and runaway recursion stop with a message naming the procedure.
    void runsAreBounded_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("message");
        QTest::newRow("endless while") << "procedure Dongu;\nbegin\n  while True do ;\nend;\nbegin end."
                                       << "Betik durduruldu: Dongu, satır 3: adım sınırı aşıldı";
        QTest::newRow("endless repeat with try") << "procedure Dongu;\nbegin\n  repeat try Abs(1); except end; "
                                                    "until False;\nend;\nbegin end."
                                                 << "Betik durduruldu: Dongu, satır 3: adım sınırı aşıldı";
        QTest::newRow("recursion") << "function Derin(n: Integer): Integer;\nbegin\n  Result := Derin(n + 1);\nend;\n"
                                      "procedure Dongu;\nbegin\n  Derin(1);\nend;\nbegin end."
                                   << "Betik durduruldu: Dongu > Derin, satır 3: çok derin özyineleme";
        QTest::newRow("doubling text")
            << "procedure Dongu;\nvar s: String;\nbegin\n  s := 'x';\n  while True do s := s + "
               "s;\nend;\nbegin end."
            << "Betik hatası: Dongu, satır 5: metin çok uzun";
    }
    void runsAreBounded()
    {
        QFETCH(QString, script);
        QFETCH(QString, message);
        Names names;
        Interpreter interpreter(&names);
        // The limits are set before load, as in Run. Each script's main block is empty, so the
        // endless code runs only through the named procedure Dongu.
        interpreter.setLimits({200000, 64});
        interpreter.load(std::make_shared<Program>(Parser::parseProgram(script)));
        QString error;
        bool stopped = false;
        // The call must fail; stopped reports whether the run was halted by a limit.
        QVERIFY(!interpreter.run(QStringLiteral("Dongu"), {}, nullptr, &error, &stopped));
        QCOMPARE(error, message);
        // Step and recursion limits count as a stop ("Betik durduruldu"), while over-long text is
        // an ordinary error ("Betik hatası"), so stopped must be false for that row only.
        QCOMPARE(stopped, message.startsWith(QStringLiteral("Betik durduruldu")));
    }
};

// Builds a test entry point that needs no GUI application object, which suits a headless engine.
QTEST_GUILESS_MAIN(ScriptTest)
#include "script_test.moc"
