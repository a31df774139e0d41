#pragma once

#include <QString>

class QMainWindow;
class QSplitter;

namespace ruduzav {

class ReportGrid;

/// The list's layout memory: the window's geometry and state, the splitter, the columns' order, widths and
/// sort, and which widths the clerk set by hand. Kept per user in the profile (never in ov.ini), so users
/// sharing a workstation keep their own.
class LayoutMemory
{
public:
    LayoutMemory(QMainWindow& window, QSplitter& splitter, ReportGrid& grid);

    void save() const;
    /// Puts back what save() kept; a missing or damaged part leaves that part as it is. True when the window's
    /// geometry was put back (the window then opens as it was left, else maximised).
    bool restore();

    /// The profile's group for the main window.
    static QString group();

private:
    QMainWindow& m_window;
    QSplitter& m_splitter;
    ReportGrid& m_grid;
};

} // namespace ruduzav
