#include "tests/support/hostile/hostileinput.h"

#include "report/engine/datasource.h"
#include "report/engine/reportengine.h"
#include "report/engine/scripthost.h"
#include "report/script/interpreter.h"

#include <QBuffer>
#include <QFile>
#include <QThread>

#if defined(Q_OS_LINUX)
#include <pthread.h>
#include <sys/mman.h>
#endif

#include <cstring>

namespace ruduzav::test::hostile {

namespace {

const QByteArray kFont = "Arial,10,-1,5,400,0,0,0,0,0,0,0,0,0,0,1";

QByteArray htmlAttribute(const QString& text)
{
    return text.toHtmlEscaped().replace(u'\n', QStringLiteral("&#10;")).toUtf8();
}

} // namespace

QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray preparedFileWithHtml(const QString& html, const QByteArray& resources)
{
    return "<preparedreport version=\"1\"><document id=\"0\" font=\"" + kFont + "\" width=\"600\" html=\"" +
           htmlAttribute(html) + "\">" + resources +
           "</document><page><item kind=\"1\" x=\"10\" y=\"10\" w=\"180\" h=\"200\" document=\"0\"/></page>"
           "</preparedreport>";
}

QByteArray preparedFileWithRtf(const QByteArray& rtf)
{
    return "<preparedreport version=\"1\"><document id=\"0\" font=\"" + kFont + "\" width=\"600\" rtf=\"" +
           rtf.toBase64() +
           "\"/><page><item kind=\"1\" x=\"10\" y=\"10\" w=\"180\" h=\"200\" document=\"0\"/></page>"
           "</preparedreport>";
}

QByteArray scriptTemplate(const QString& script)
{
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TfrxReport Version="6.9.14" ScriptLanguage="PascalScript" ScriptText.Text="%1">
  <Datasets><item DataSet="frxdsliste" DataSetName="liste"/></Datasets>
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TfrxMasterData Name="MasterData1" Height="20" Left="0" Top="100" Width="718" DataSetName="liste" OnBeforePrint="Olay">
      <TfrxMemoView Name="MemoAdi" Left="0" Top="0" Width="200" Height="20" Text="[liste.&#34;ADI&#34;]"/>
      <TfrxMemoView Name="MemoGrup" Left="210" Top="0" Width="300" Height="20" Text=""/>
    </TfrxMasterData>
  </TfrxReportPage>
</TfrxReport>
)")
        .arg(xmlEscaped(script))
        .toUtf8();
}

QString megabyteScript()
{
    return QStringLiteral("  s := 'x';\n  for k := 1 to 20 do s := s + s;\n");
}

report::PreparedReport prepareWithRealBudgets(const QByteArray& templateBytes, int records)
{
    report::ScriptHost::setLimits(script::Interpreter::Limits{});
    report::MemoryDataSource source(QStringLiteral("liste"), {QStringLiteral("ADI")});
    for (int i = 0; i < records; ++i) {
        source.addRecord({QStringLiteral("Kayıt %1").arg(i)});
    }
    report::ReportEngine engine;
    engine.loadFromBytes(templateBytes);
    engine.setDataSources({&source});
    return engine.prepare();
}

qint64 peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:")) {
                return line.mid(6).trimmed().split(' ').value(0).toLongLong();
            }
        }
    }
    return -1;
}

#if defined(Q_OS_LINUX)

namespace {

constexpr unsigned char kPaint = 0xA5;

struct Job
{
    const std::function<void()>* work;
};

void* runJob(void* argument)
{
    (*static_cast<Job*>(argument)->work)();
    return nullptr;
}

} // namespace

StackUse runOnStack(std::size_t stackBytes, const std::function<void()>& work)
{
    StackUse use;
    // One guard page below the stack, so an overflow faults at once instead of writing into other memory.
    const std::size_t page = 4096;
    const std::size_t size = (stackBytes + page - 1) / page * page;
    void* region = mmap(nullptr, size + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) {
        return use;
    }
    mprotect(region, page, PROT_NONE);
    auto* stack = static_cast<unsigned char*>(region) + page;
    std::memset(stack, kPaint, size);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstack(&attributes, stack, size);
    Job job{&work};
    pthread_t thread;
    if (pthread_create(&thread, &attributes, runJob, &job) == 0) {
        pthread_join(thread, nullptr);
        use.ran = true;
        std::size_t untouched = 0;
        while (untouched < size && stack[untouched] == kPaint) {
            ++untouched;
        }
        use.bytes = qint64(size - untouched);
    }
    pthread_attr_destroy(&attributes);
    munmap(region, size + page);
    return use;
}

#else

StackUse runOnStack(std::size_t stackBytes, const std::function<void()>& work)
{
    StackUse use;
    QThread* thread = QThread::create(work);
    thread->setStackSize(uint(stackBytes));
    thread->start();
    use.ran = thread->wait();
    delete thread;
    return use;
}

#endif

} // namespace ruduzav::test::hostile
