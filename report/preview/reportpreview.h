#pragma once

#include "report/engine/pagemodel.h"

#include <QDialog>
#include <QPrinter>
#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;
class QToolButton;

namespace ruduzav::report {

class PageView;

/// The report engine's preview: the rendered pages with navigation and zoom, printing, page setup and the
/// exports (RTF, PDF, BMP picture). It only paints and writes the page list it is given.
class ReportPreview : public QDialog
{
    Q_OBJECT

public:
    explicit ReportPreview(PreparedReport report, QWidget* parent = nullptr);
    ~ReportPreview() override;

    const PreparedReport& report() const { return m_report; }
    int currentPage() const { return m_current; }
    void setCurrentPage(int index);
    /// 1.0 = 100 %.
    double zoom() const;
    void setZoom(double zoom);

    /// Each export asks for a file name (Dialogs::saveFileName) and writes the pages; errors go to the
    /// error box. Returns false when cancelled or failed.
    bool exportRtf();
    bool exportPdf();
    bool exportBmp();
    /// The printer and copies the template names; a printer this workstation does not have leaves the default.
    static void applyPrintOptions(QPrinter& printer, const PreparedReport& report);
    /// Paints every page onto a printer set up by the caller.
    void printTo(QPrinter& printer) const;

    /// Replaces the shown pages (for example with pages the designer changed); keeps the current page
    /// where it still exists.
    void setPreparedReport(PreparedReport report);
    /// Replaces one page; an index outside the report does nothing.
    void replacePage(int index, RenderedPage page);

    /// Shows the preview modally and maximised; returns when the user closes it. setup runs on the
    /// preview before it is shown (the printing command connects the designer there).
    static void showModal(PreparedReport report, QWidget* parent,
                          const std::function<void(ReportPreview&)>& setup = {});

Q_SIGNALS:
    /// The edit button: open the designer on a copy of the page (0-based index into report().pages).
    void editPageRequested(int pageIndex);
    /// The edit button's show-template choice: open the designer on a temporary copy of the template.
    void editTemplateRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void printReport();
    void pageSetup();
    void updatePage();
    QString askFileName(const QString& caption, const QString& suggested, const QString& filter);

    PreparedReport m_report;
    int m_current = 0;
    QPrinter m_printer{QPrinter::HighResolution};
    PageView* m_view = nullptr;
    QScrollArea* m_scroll = nullptr;
    QComboBox* m_zoom = nullptr;
    QSpinBox* m_pageNumber = nullptr;
    QLabel* m_pageCount = nullptr;
    QLabel* m_warnings = nullptr;
    QToolButton* m_edit = nullptr;
    QAction* m_editAction = nullptr;
};

} // namespace ruduzav::report
