#pragma once

#include "report/engine/listprint.h"

#include <QObject>
#include <functional>

class QAction;
class QTableView;

namespace ruduzav {

/// The commands that take the list out of the program: copy the selected rows, export the shown rows to
/// XLSX or CSV, print the shown rows. They sit in the view's context menu and answer their shortcuts anywhere
/// in the view's window (Ctrl+C in a text field copies that field's text). They read only what the view shows
/// (its model, header and selection).
class ListCommands : public QObject
{
    Q_OBJECT

public:
    /// What the window around the list provides.
    struct Host
    {
        /// Runs a command and shows its error in the error box.
        std::function<void(const std::function<void()>&)> guard;
        /// Institution and time range for the printed list's page header.
        std::function<report::ListPrintInfo()> printInfo;
        /// Shows the printed list's pages (the report preview, from which they print or go to PDF).
        std::function<void(report::PreparedReport)> showPages;
        /// Tells the window what a command did ("Excel dosyasına aktarıldı: liste.xlsx"), for its status line.
        std::function<void(const QString&)> reportResult;
    };

    /// Adds the commands to view; they live as long as it does.
    ListCommands(QTableView* view, Host host);

    QAction* copyAction() const { return m_copy; }
    QAction* xlsxAction() const { return m_xlsx; }
    QAction* csvAction() const { return m_csv; }
    QAction* printAction() const { return m_print; }

    /// Puts the selected rows (or the current one) on the clipboard; nothing when there is none.
    void copyRows();
    /// Ask for a file name and write the rows; false when cancelled.
    bool exportXlsx();
    bool exportCsv();
    /// The shown rows as pages, with the host's page header and the current time as print date.
    report::PreparedReport listPages() const;
    /// Shows the list's pages; beyond kPrintPagesToAsk pages (about kPrintedRowsPerPage rows a page) it asks first.
    void printList();
    static constexpr int kPrintPagesToAsk = 300;
    /// How long an export may take before its progress window shows (tests use 0).
    void setProgressDelay(int ms) { m_progressDelayMs = ms; }
    static constexpr int kPrintedRowsPerPage = 30;
    /// Fewer rows than this are copied to the clipboard at once; more are read aside with progress.
    static constexpr int kRowsReadAtOnce = 5000;
    /// The printed list of a table: columns fitted for paper, the colour legend, waiting rows as a light tint,
    /// the institution's name when the rows agree on one. Any thread.
    static report::PreparedReport pagesOf(report::ListTable table, report::ListPrintInfo info,
                                          const report::ListPrint::PageStarted& pageStarted = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString askFileName(const QString& caption, const QString& extension, const QString& filter) const;
    void run(const std::function<void()>& command);
    /// The host's page header, with the print date and without a blank time range.
    report::ListPrintInfo printInfo() const;
    void tell(const QString& text) const;
    /// The rows a list command takes: the selected ones when several are, else every shown row.
    qsizetype readRowCount() const;

    QTableView* m_view;
    Host m_host;
    QAction* m_copy = nullptr;
    QAction* m_xlsx = nullptr;
    QAction* m_csv = nullptr;
    QAction* m_print = nullptr;
    int m_progressDelayMs = 300;
};

} // namespace ruduzav
