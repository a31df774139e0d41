#pragma once

#include "report/engine/pagemodel.h"
#include "report/preview/exportoptions.h"
#include "report/preview/pagesearch.h"

#include <QDialog>
#include <QPageLayout>
#include <QPrinter>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QUrl;

namespace ruduzav::report {

class PageView;

/// The report engine's preview: the rendered pages with navigation, zoom, search and an outline panel;
/// printing, page setup, the exports (RTF, PDF, BMP picture) with their options, and prepared report files
/// (".fp3"). It only paints and writes the page list it is given.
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

    /// Each export asks for its options, then a file name (Dialogs::saveFileName), and writes the chosen
    /// pages; the options are remembered. Errors go to the error box. Returns false when cancelled or failed.
    bool exportRtf();
    bool exportPdf();
    bool exportBmp();
    /// The quick PDF button: the remembered PDF options, only the file name is asked.
    bool quickExportPdf();
    /// Writes the shown pages to a prepared report file (".fp3"); false when cancelled or failed.
    bool savePrepared();
    /// Replaces the shown pages with a prepared report file's; a bad file leaves them as they are.
    bool openPrepared();

    /// Searching: the hits of the last search and the one shown (-1: none).
    const std::vector<SearchHit>& searchHits() const { return m_hits; }
    int currentHit() const { return m_hit; }
    /// Finds the next (or previous) occurrence of the find box's text after the one shown, wrapping round.
    bool findNext(bool backwards = false);

    /// The printer and copies the template names; a printer this workstation does not have leaves the default.
    static void applyPrintOptions(QPrinter& printer, const PreparedReport& report);
    /// Paints the printer's page range (every page when it has none) onto a printer set up by the caller,
    /// each page on a sheet of its own paper and orientation.
    void printTo(QPrinter& printer) const;
    /// A sheet of the page's paper in the orientation it stands, without margins.
    static QPageLayout sheetOf(const RenderedPage& page);

    /// How the report is prepared again on other paper, orientation or margins ("Sayfa Ayarı"); without
    /// one the page setup is not offered.
    void setPageSetupHandler(std::function<PreparedReport(const PageSetup&)> prepareAgain);
    /// Prepares the report again with setup and shows it; false without a handler, when the user keeps
    /// pages edited in the designer, or when it fails (the error is shown and the pages stay).
    bool applyPageSetup(const PageSetup& setup);
    /// Pages were changed in the designer since the report was prepared or opened.
    bool pagesEdited() const { return m_pagesEdited; }
    /// Before the shown pages give way to a new preparation: with pages edited in the designer, asks
    /// (why says what is about to happen) whether those changes may go; true when they may or there are none.
    bool mayPrepareAgain(const QString& why);

    /// Replaces the shown pages (for example with pages the designer changed); keeps the current page
    /// where it still exists.
    void setPreparedReport(PreparedReport report);
    /// Replaces one page; an index outside the report does nothing.
    void replacePage(int index, RenderedPage page);

    /// Shows the preview modally and maximised; returns when the user closes it. setup runs on the
    /// preview before it is shown (the printing command connects the designer there).
    static void showModal(PreparedReport report, QWidget* parent,
                          const std::function<void(ReportPreview&)>& setup = {});

    /// The name the save dialogs suggest for exports and prepared files (the patient and the protocol
    /// number), made safe for a file name; "Rapor" without one.
    void setFileNameBase(const QString& base);
    QString suggestedName(const QString& extension) const;

    /// How an exported file is opened when the options ask for it; tests record instead of starting a viewer.
    static void setOpenUrlHook(std::function<bool(const QUrl&)> hook);

    /// Page pictures in the thumbnail list together; later pages show a plain sheet.
    static constexpr qint64 kThumbnailBudgetBytes = 32LL * 1024 * 1024;

Q_SIGNALS:
    /// The edit button: open the designer on a copy of the page (0-based index into report().pages).
    void editPageRequested(int pageIndex);
    /// The edit button's show-template choice: open the designer on a temporary copy of the template.
    void editTemplateRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void printReport();
    void pageSetup();
    void updatePage();
    /// The zoom list's entry: a percentage, the page's width or the whole page.
    void applyZoomChoice(int index);
    /// The zoom field shows the zoom in use.
    void showZoom();
    void reportChanged();
    void fillOutline();
    void fillThumbnails();
    void showFindBar(bool show);
    void searchChanged();
    void showHit();
    /// Scrolls the strip to a point of a page without taking the page in sight as the current one.
    void scrollTo(int page, double yMm);
    bool writePdf(const PdfExportOptions& options, bool remember);
    PreparedReport chosenPages(const PageRange& range) const;
    /// Opens an exported file with the system's program; without one, says so and offers its folder.
    void openExported(const QString& file);
    QString askFileName(const QString& caption, const QString& suggested, const QString& filter);

    PreparedReport m_report;
    int m_current = 0;
    QPrinter m_printer{QPrinter::HighResolution};
    PageView* m_view = nullptr;
    /// Set while the preview scrolls the pages itself.
    bool m_scrolling = false;
    /// Pages were changed in the designer since the report was prepared or opened.
    bool m_pagesEdited = false;
    QComboBox* m_zoom = nullptr;
    QSpinBox* m_pageNumber = nullptr;
    QLabel* m_pageCount = nullptr;
    QLabel* m_warnings = nullptr;
    QToolButton* m_edit = nullptr;
    QAction* m_editAction = nullptr;
    QToolButton* m_findButton = nullptr;
    QToolButton* m_outlineButton = nullptr;
    QToolButton* m_setupButton = nullptr;
    std::function<PreparedReport(const PageSetup&)> m_prepareAgain;
    QString m_fileNameBase;

    QWidget* m_findBar = nullptr;
    QLineEdit* m_findText = nullptr;
    QCheckBox* m_matchCase = nullptr;
    QLabel* m_findResult = nullptr;
    std::vector<SearchHit> m_hits;
    int m_hit = -1;

    QSplitter* m_splitter = nullptr;
    QTabWidget* m_sidePanel = nullptr;
    QTreeWidget* m_outline = nullptr;
    QListWidget* m_thumbnails = nullptr;
    bool m_thumbnailsFilled = false;
};

} // namespace ruduzav::report
