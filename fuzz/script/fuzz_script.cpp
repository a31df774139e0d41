// Feeds arbitrary text to the script reader and interpreter: first alone (main block and every routine),
// then as the script of a small report whose band and objects name the usual event procedures. Script
// failures are warnings; anything else (crash, leak, hang, unbounded memory) is a finding.
#include "report/engine/reportengine.h"
#include "report/engine/scripthost.h"
#include "report/script/expression.h"
#include "report/script/interpreter.h"
#include "report/script/parser.h"
#include "tests/support/hostile/hostileinput.h"
#include "tests/support/xmlescape.h"

#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>

using namespace ruduzav;
using namespace ruduzav::report;

namespace {

QGuiApplication* application()
{
    static int argc = 1;
    static char name[] = "fuzz_script";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QGuiApplication(argc, argv);
    }();
    return app;
}

// The program's own budgets: a finding must hold against what a clerk's report really allows.
const script::Interpreter::Limits kLimits{};

// Names, fields and an aggregate as a report gives them.
class Names : public script::NameResolver
{
public:
    bool resolve(const QString& name, QVariant* value) override
    {
        if (name.compare(QLatin1String("liste.\"ADI\""), Qt::CaseInsensitive) == 0) {
            *value = QStringLiteral("Ayşe");
            return true;
        }
        if (name.compare(QLatin1String("Page#"), Qt::CaseInsensitive) == 0) {
            *value = 1.0;
            return true;
        }
        return false;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    application();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    auto program = std::make_shared<script::Program>(script::Parser::parseProgram(text));
    Names names;
    script::Interpreter interpreter(&names);
    interpreter.setLimits(kLimits);
    interpreter.load(program);
    QString error;
    interpreter.runMain(&error);
    for (const auto& routine : program->routines) {
        interpreter.run(routine->name, {QVariant(1), QVariant(QStringLiteral("x"))}, nullptr, &error);
    }
    QVariant value;
    script::Expression::evaluate(text, names, &value, &error);

    ScriptHost::setLimits(kLimits);
    const QString report = QStringLiteral(R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TfrxReport Version="6.9.14" ScriptLanguage="PascalScript" ScriptText.Text="%1" OnStartReport="Basla">
  <Datasets><item DataSet="frxdsliste" DataSetName="liste"/></Datasets>
  <Variables><item Name="Degisken" Value="'a'"/></Variables>
  <TfrxReportPage Name="Page1" OnBeforePrint="Page1OnBeforePrint" OnManualBuild="Page1OnManualBuild">
    <TfrxPageHeader Name="PageHeader1" Height="20" Top="10" Width="718" OnBeforePrint="PageHeader1OnBeforePrint">
      <TfrxMemoView Name="Baslik" Width="300" Height="20" Text="[Degisken] [Page#]"/>
    </TfrxPageHeader>
    <TfrxMasterData Name="MasterData1" Height="20" Top="50" Width="718" DataSetName="liste" OnBeforePrint="MasterData1OnBeforePrint" OnAfterPrint="MasterData1OnAfterPrint" OnAfterCalcHeight="MasterData1OnAfterCalcHeight">
      <TfrxMemoView Name="Memo1" Width="200" Height="20" Text="[liste.&#34;ADI&#34;]" StretchMode="smActualHeight" OnBeforePrint="Memo1OnBeforePrint" OnAfterData="Memo1OnAfterData"/>
      <TfrxMemoView Name="Memo2" Left="210" Width="200" Height="20" Text="[Toplam] [Fonk(1)]"/>
    </TfrxMasterData>
    <TfrxPageFooter Name="PageFooter1" Height="20" Top="100" Width="718" OnBeforePrint="PageFooter1OnBeforePrint">
      <TfrxMemoView Name="Sayfa" Width="300" Height="20" Text="[Page#] / [TotalPages#]"/>
    </TfrxPageFooter>
  </TfrxReportPage>
</TfrxReport>)")
                               .arg(test::xmlEscaped(text));
    MemoryDataSource source(QStringLiteral("liste"), {QStringLiteral("ADI"), QStringLiteral("SAYI")});
    for (int i = 0; i < 3; ++i) {
        source.addRecord({QStringLiteral("Ayşe %1").arg(i), double(i)});
    }
    ReportEngine engine;
    try {
        engine.loadFromBytes(report.toUtf8());
        engine.setDataSources({&source});
        engine.prepare();
    } catch (const std::exception&) {
        // the engine's own errors (too many pages ...) are answers, not findings
    }
    return 0;
}
