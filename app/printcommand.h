#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace ruduzav {

class ReportGrid;
class ReportQuery;
class Tdm;

/// "Raporu": the current report through the stored print template into the preview; several selected rows
/// print into one preview, one transaction after the other in the list's order.
class ReportPrintCommand
{
public:
    /// Shows a modal window of the program (the window keeps count of them).
    using Modal = std::function<void(const std::function<void()>&)>;

    /// window owns the preview; tell receives what the command did, for the status line.
    ReportPrintCommand(QWidget* window, const ReportQuery& query, const ReportGrid& grid, Modal runModal,
                       std::function<void(const QString&)> tell);

    /// Throws Error("Rapor Seçiniz!") when there is no current row (and not several selected).
    void run(Tdm& dm);

private:
    QWidget* m_window;
    const ReportQuery& m_query;
    const ReportGrid& m_grid;
    Modal m_runModal;
    std::function<void(const QString&)> m_tell;
};

} // namespace ruduzav
