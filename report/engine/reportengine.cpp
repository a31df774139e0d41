#include "report/engine/reportengine.h"

#include "common/error.h"
#include "report/engine/reportbuilder.h"
#include "report/engine/templatereader.h"

#include <QIODevice>

namespace ruduzav::report {

void ReportEngine::loadFromStream(QIODevice& stream)
{
    loadFromBytes(stream.readAll());
}

void ReportEngine::loadFromBytes(const QByteArray& data)
{
    m_template = Template();
    m_loaded = false;
    m_template = TemplateReader::read(data);
    m_loaded = true;
}

PreparedReport ReportEngine::prepare() const
{
    if (!m_loaded) {
        throw Error(QStringLiteral("Rapor şablonu yüklenmedi!"));
    }
    ReportBuilder builder(m_template, m_sources);
    if (m_printTime.isValid()) {
        builder.setPrintTime(m_printTime);
    }
    PreparedReport report = builder.build();
    QStringList warnings = m_template.warnings;
    for (const QString& warning : report.warnings) {
        if (!warnings.contains(warning)) {
            warnings << warning;
        }
    }
    report.warnings = warnings;
    report.printerName = m_template.printerName;
    report.copies = m_template.copies;
    return report;
}

} // namespace ruduzav::report
