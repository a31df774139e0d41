// Feeds arbitrary bytes to the prepared report reader and paints every page of what it accepts. Errors are
// the reader's Error; anything else (crash, leak, hang) is a finding.
#include "common/error.h"
#include "report/engine/imageexport.h"
#include "report/engine/preparedfile.h"

#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>

using namespace ruduzav;
using namespace ruduzav::report;

namespace {

QGuiApplication* application()
{
    static int argc = 1;
    static char name[] = "fuzz_prepared";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QGuiApplication(argc, argv);
    }();
    return app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    application();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    PreparedReport report;
    try {
        report = PreparedFile::fromBytes(bytes);
    } catch (const Error&) {
        return 0;
    }
    // Painting at a low resolution keeps huge paper sizes cheap while every item is still drawn.
    for (size_t i = 0; i < report.pages.size() && i < 4; ++i) {
        RenderedPage page = report.pages[i];
        page.paperMm = page.paperMm.boundedTo(QSizeF(420, 420));
        ImageExport::renderPage(page, 10);
    }
    (void)PreparedFile::toBytes(report);
    return 0;
}
