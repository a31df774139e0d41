// Feeds arbitrary HTML to the prepared report reader as a rich text's document, lays it out and paints it. A
// red picture lies at a fixed path the dictionary names: if any painted pixel is red, a resource was read
// from outside the file, and that is a finding (as are crashes, leaks and hangs).
#include "common/error.h"
#include "report/engine/imageexport.h"
#include "report/engine/preparedfile.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <cstdint>
#include <cstdlib>

using namespace ruduzav;
using namespace ruduzav::report;

namespace {

const char* const kSecret = "/tmp/ruduzav-fuzz-secret.png";

QGuiApplication* application()
{
    static int argc = 1;
    static char name[] = "fuzz_html";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        auto* created = new QGuiApplication(argc, argv);
        QImage secret(64, 64, QImage::Format_RGB32);
        secret.fill(Qt::red);
        secret.save(QString::fromLatin1(kSecret), "PNG");
        return created;
    }();
    return app;
}

bool anyRed(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qRed(line[x]) > 200 && qGreen(line[x]) < 60 && qBlue(line[x]) < 60) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    application();
    const QString html = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray file = "<preparedreport version=\"1\"><document id=\"0\" "
                            "font=\"Arial,10,-1,5,400,0,0,0,0,0,0,0,0,0,0,1\" width=\"400\" html=\"" +
                            html.toHtmlEscaped().toUtf8() +
                            "\"/><page><item kind=\"1\" x=\"0\" y=\"0\" w=\"200\" h=\"280\" document=\"0\"/></page>"
                            "</preparedreport>";
    PreparedReport report;
    try {
        report = PreparedFile::fromBytes(file);
    } catch (const Error&) {
        return 0;
    }
    for (const RenderedPage& page : report.pages) {
        if (anyRed(ImageExport::renderPage(page, 30))) {
            std::abort(); // a picture from outside the file was painted
        }
    }
    (void)PreparedFile::toBytes(report);
    return 0;
}
