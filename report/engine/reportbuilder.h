#pragma once

#include "report/engine/datasource.h"
#include "report/engine/pagemodel.h"
#include "report/engine/templatemodel.h"

#include <QDateTime>
#include <vector>

namespace ruduzav::report {

/// Prepares a template's pages from the datasets: bands in the designer's order, data bands once per
/// record, stretched bands pushing what follows and breaking onto new pages, page header and footer on
/// every page, Page# and TotalPages# (a second pass when the total is used).
class ReportBuilder
{
public:
    ReportBuilder(const Template& report, std::vector<const DataSource*> sources);

    /// The moment that Date and Time show; now when not set.
    void setPrintTime(const QDateTime& time) { m_printTime = time; }

    PreparedReport build() const;

private:
    const Template& m_template;
    std::vector<const DataSource*> m_sources;
    QDateTime m_printTime;
};

} // namespace ruduzav::report
