/*
 * Loads a report template into the engine and prepares its pages. Each load first empties the
 * definition and clears the loaded flag, so a read that throws leaves the engine empty and
 * unloaded, and prepare() refuses to run until a load succeeds. prepare() may copy the template
 * with every page's paper and margins replaced by the page setup, and builds the pages from that
 * copy (or the template itself) with the data sources and print time. It then merges the
 * template's warnings with the build's warnings and copies the template's printer name and copies
 * into the result.
 */
#include "report/engine/reportengine.h"

#include "common/error.h"
#include "report/engine/preparedfile.h"
#include "report/engine/reportbuilder.h"
#include "report/engine/templatereader.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSet>
#include <algorithm>

namespace ruduzav::report {

void ReportEngine::loadFromStream(QIODevice& stream)
{
    // Reads from the stream's current position to its end.
    loadFromBytes(stream.readAll());
}

void ReportEngine::loadFromBytes(const QByteArray& data)
{
    // The reset comes before the read, so a throwing TemplateReader::read leaves the definition
    // empty and isLoaded() false rather than keeping the previous template.
    m_template = Template();
    m_loaded = false;
    m_template = TemplateReader::read(data, m_loader);
    m_loaded = true;
}

void ReportEngine::loadFromFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw LayerError(file.errorString());
    }
    // The folder loader is used only for this load; the caller's loader is restored on both the
    // normal and the throwing path, so later loads from streams or bytes still use it.
    const TemplateLoader saved = m_loader;
    m_loader = Inheritance::folderLoader(QFileInfo(fileName).absolutePath());
    try {
        loadFromBytes(file.readAll());
    } catch (...) {
        m_loader = saved;
        throw;
    }
    m_loader = saved;
}

PreparedReport ReportEngine::prepare() const
{
    if (!m_loaded) {
        throw Error(QStringLiteral("Rapor şablonu yüklenmedi!"));
    }
    // Only the copy is changed; m_template keeps its own page settings for later calls without a
    // page setup.
    Template chosen;
    if (m_pageSetup) {
        chosen = m_template;
        const PageSetup& setup = *m_pageSetup;
        for (TemplatePage& page : chosen.pages) {
            // Paper sides are clamped to 10–5000 and margins to 0–1000; a side of 3 becomes 10.
            page.paperWidth = std::clamp(setup.paperMm.width(), 10.0, 5000.0);
            page.paperHeight = std::clamp(setup.paperMm.height(), 10.0, 5000.0);
            page.landscape = setup.landscape;
            page.leftMargin = std::clamp(setup.marginsMm.left(), 0.0, 1000.0);
            page.rightMargin = std::clamp(setup.marginsMm.right(), 0.0, 1000.0);
            page.topMargin = std::clamp(setup.marginsMm.top(), 0.0, 1000.0);
            page.bottomMargin = std::clamp(setup.marginsMm.bottom(), 0.0, 1000.0);
            // Margins that leave no printable area are dropped, as the template reader does.
            if (page.leftMargin + page.rightMargin > page.paperWidth - 5) {
                page.leftMargin = page.rightMargin = 0;
            }
            if (page.topMargin + page.bottomMargin > page.paperHeight - 5) {
                page.topMargin = page.bottomMargin = 0;
            }
        }
    }
    ReportBuilder builder(m_pageSetup ? chosen : m_template, m_sources);
    if (m_printTime.isValid()) {
        builder.setPrintTime(m_printTime);
    }
    PreparedReport report = builder.build();
    // Template warnings come first and are kept whole; build warnings are added only while the
    // list is under PreparedFile::kMaxWarnings and only if not already present.
    QStringList warnings = m_template.warnings;
    QSet<QString> seen(warnings.cbegin(), warnings.cend());
    for (const QString& warning : report.warnings) {
        if (warnings.size() < PreparedFile::kMaxWarnings && !seen.contains(warning)) {
            seen.insert(warning);
            warnings << warning;
        }
    }
    report.warnings = warnings;
    report.printerName = m_template.printerName;
    report.copies = m_template.copies;
    return report;
}

} // namespace ruduzav::report
