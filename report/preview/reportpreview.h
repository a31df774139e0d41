#pragma once

#include "report/engine/pagemodel.h"

#include <QDialog>
#include <QPrinter>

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

    /// Shows the preview modally and maximised; returns when the user closes it.
    static void showModal(PreparedReport report, QWidget* parent);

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
};

} // namespace ruduzav::report
