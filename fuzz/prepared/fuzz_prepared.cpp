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
    // At the file's own paper size (at a low resolution, so the painting stays cheap while every item is still
    // drawn), and as the preview's thumbnails.
    for (size_t i = 0; i < report.pages.size() && i < 4; ++i) {
        ImageExport::renderPage(report.pages[i], 5);
    }
    for (size_t i = 0; i < report.pages.size() && i < 64; ++i) {
        ImageExport::renderThumbnail(report.pages[i], QSize(120, 170));
    }
    (void)PreparedFile::toBytes(report);
    return 0;
}
