#pragma once

#include "report/engine/datasource.h"
#include "report/engine/inheritance.h"

#include <QByteArray>
#include <QDateTime>
#include <vector>

namespace ruduzav::report {
class ReportPreview;
}

namespace ruduzav {

/// Connects a preview's edit button to the designer. "Edit" opens the designer on a copy of the current
/// page, "show template" on a temporary copy of the template; what the designer changes replaces the
/// preview's pages in memory. Nothing goes back to the database; the designer saves only to ".fr3" files.
/// The page setup prepares the template's copy again on the chosen paper, and later preparations keep it.
/// The sources must outlive the preview. parents finds the parent of a template made from another one, for
/// the designer and for every preparation.
void connectDesigner(report::ReportPreview& preview, const QByteArray& templateBytes,
                     std::vector<const report::DataSource*> sources, const QDateTime& printTime = QDateTime(),
                     report::TemplateLoader parents = report::TemplateLoader());

} // namespace ruduzav
