#pragma once

#include "report/engine/datasource.h"
#include "report/engine/inheritance.h"
#include "report/engine/pagemodel.h"
#include "report/engine/templatemodel.h"

#include <QByteArray>
#include <QDateTime>
#include <optional>
#include <vector>

class QIODevice;

namespace ruduzav::report {

/// The report engine the printing command drives: load a template, prepare its pages from the datasets.
class ReportEngine
{
public:
    /// Replaces the whole report definition with the template read from the stream (from its current
    /// position). Throws ruduzav::Error when it is not a readable template; the definition is then empty.
    void loadFromStream(QIODevice& stream);
    void loadFromBytes(const QByteArray& data);
    /// Reads a template file; a parent it names is looked up beside it.
    void loadFromFile(const QString& fileName);
    /// Where the next loads find the parents of templates made from another one.
    void setTemplateLoader(TemplateLoader loader) { m_loader = std::move(loader); }
    bool isLoaded() const { return m_loaded; }
    const Template& definition() const { return m_template; }

    /// The datasets the templates may use (matched by name, case-insensitively); not owned.
    void setDataSources(std::vector<const DataSource*> sources) { m_sources = std::move(sources); }
    void setPrintTime(const QDateTime& time) { m_printTime = time; }
    /// Lays every page of the template out on this paper with these margins; nullopt: the template's own.
    void setPageSetup(std::optional<PageSetup> setup) { m_pageSetup = std::move(setup); }

    /// Prepares the pages anew; template warnings come first in the result's warnings. Throws
    /// ruduzav::Error when nothing is loaded or preparing fails.
    PreparedReport prepare() const;

private:
    Template m_template;
    bool m_loaded = false;
    TemplateLoader m_loader;
    std::vector<const DataSource*> m_sources;
    QDateTime m_printTime;
    std::optional<PageSetup> m_pageSetup;
};

} // namespace ruduzav::report
