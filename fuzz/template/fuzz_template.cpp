// Feeds arbitrary bytes to the template reader and, for templates that read, prepares their pages from a
// small dataset. Errors are the reader's Error; anything else (crash, leak, hang) is a finding.
#include "common/error.h"
#include "report/engine/pagepainter.h"
#include "report/engine/reportengine.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdint>
#include <cstdlib>

using namespace ruduzav;
using namespace ruduzav::report;

namespace {

// Creates one offscreen application for all inputs. argc and argv are static so they outlive it,
// and setenv's 0 keeps a platform already set in the environment.
QGuiApplication* application()
{
    static int argc = 1;
    static char name[] = "fuzz_template";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QGuiApplication(argc, argv);
    }();
    return app;
}

// Skips templates whose layout could grow large: any band with more than 20 rows, any band holding
// a subreport with more than 5 rows, or more than 4 pages.
bool smallEnoughToLayOut(const Template& t)
{
    for (const TemplatePage& page : t.pages) {
        for (const Band& band : page.verticalBands) {
            if (band.rowCount > 20) {
                return false;
            }
        }
        for (const Band& band : page.bands) {
            if (band.rowCount > 20) {
                return false;
            }
            for (const View& view : band.views) {
                if (view.kind == ViewKind::Subreport && band.rowCount > 5) {
                    return false;
                }
            }
        }
    }
    return t.pages.size() <= 4;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    application();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    ReportEngine engine;
    try {
        engine.loadFromBytes(bytes);
    } catch (const Error&) {
        return 0;
    }
    // An oversized template ends the run like an unreadable one, with 0.
    if (!smallEnoughToLayOut(engine.definition())) {
        return 0;
    }
    // The records carry a line break, RTF-looking text and Turkish capitals, so the memos and rich
    // text meet such values.
    MemoryDataSource list(QStringLiteral("liste"), {QStringLiteral("ADI"), QStringLiteral("GRUP"),
                                                    QStringLiteral("METIN"), QStringLiteral("SAYI")});
    list.addRecord({QStringLiteral("AYŞE"), QStringLiteral("A"), QStringLiteral("uzun metin\nikinci satır"), 1.0});
    list.addRecord({QStringLiteral("İSMAİL"), QStringLiteral("B"), QStringLiteral("{\\rtf1 x}"), 2.0});
    MemoryDataSource hasta(QStringLiteral("hastaraporu"), {QStringLiteral("ADISOYADI"), QStringLiteral("RAPOR")});
    hasta.addRecord({QStringLiteral("Şükrü"), QStringLiteral("{\\rtf1\\ansi rapor\\par}")});
    engine.setDataSources({&list, &hasta});
    // An Error from prepare or painting counts as an answer. The painter is declared after the
    // image, so it is destroyed before it.
    try {
        const PreparedReport report = engine.prepare();
        // Paint the first pages small: clipping, line directions and split rich text run through the painter.
        QImage image(210, 297, QImage::Format_RGB32);
        QPainter painter(&image);
        // At most three pages are painted at scale 1.0 onto one reused 210×297 image.
        for (size_t i = 0; i < report.pages.size() && i < 3; ++i) {
            PagePainter::paint(&painter, report.pages[i], 1.0);
        }
    } catch (const Error&) {
    }
    return 0;
}
