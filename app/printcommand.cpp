#include "app/printcommand.h"

#include "app/reportgrid.h"
#include "common/error.h"
#include "db/reportquery.h"
#include "db/reportrow.h"
#include "report/ufrmrapor.h"

namespace ruduzav {

ReportPrintCommand::ReportPrintCommand(QWidget* window, const ReportQuery& query, const ReportGrid& grid,
                                       Modal runModal, std::function<void(const QString&)> tell)
    : m_window(window), m_query(query), m_grid(grid), m_runModal(std::move(runModal)), m_tell(std::move(tell))
{
    if (!m_runModal) {
        m_runModal = [](const std::function<void()>& show) { show(); };
    }
}

void ReportPrintCommand::run(Tdm& dm)
{
    const std::vector<int> rows = m_grid.selectedQueryRows();
    if (rows.size() > 1) {
        std::vector<Tfrmrapor::Job> jobs;
        for (const int r : rows) {
            const ReportRow& row = m_query.row(r);
            if (row.KODU) {
                jobs.push_back({*row.KODU, row.DOKTOR_KODU});
            }
        }
        m_runModal([&] { printReports(dm, m_window, jobs); });
        if (m_tell) {
            m_tell(QStringLiteral("%1 rapor önizlendi").arg(jobs.size()));
        }
        return;
    }
    const ReportRow* row = m_query.currentRow();
    if (!row) {
        throw Error(QStringLiteral("Rapor Seçiniz!"));
    }
    const std::optional<double> kodu = row->KODU;
    const std::optional<double> doktorKodu = row->DOKTOR_KODU;
    m_runModal([&] { printReport(dm, m_window, kodu, doktorKodu); });
}

} // namespace ruduzav
