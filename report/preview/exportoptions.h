#pragma once

#include <QDialog>
#include <QString>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QVBoxLayout;

namespace ruduzav::report {

/// Which pages an export writes: all, the page shown, or a list such as "1-3, 5".
struct PageRange
{
    enum class Kind { All, Current, List };
    Kind kind = Kind::All;
    QString list;

    /// 0-based page indexes in ascending order without repeats; throws ruduzav::Error "Sayfa aralığı
    /// geçersiz: ...!" when the list is malformed or names no page of [1, pageCount].
    std::vector<int> pages(int pageCount, int currentPage) const;
};

struct PdfExportOptions
{
    PageRange range;
    bool compress = true;
    bool openAfter = false;
};

struct BmpExportOptions
{
    PageRange range;
    int dpi = 150;
    /// One file per page; otherwise the pages one below the other in one picture.
    bool separateFiles = true;
};

struct RtfExportOptions
{
    PageRange range;
    bool pictures = true;
    /// A page break after each page, as on screen; otherwise the pages run on.
    bool pageBreaks = true;
};

/// The choices of each export, kept between exports in the user's profile (QSettings, organisation
/// "RUduzav", section per export).
class ExportSettings
{
public:
    static PdfExportOptions pdf();
    static BmpExportOptions bmp();
    static RtfExportOptions rtf();
    static void save(const PdfExportOptions& options);
    static void save(const BmpExportOptions& options);
    static void save(const RtfExportOptions& options);
};

/// The options dialog an export shows before it asks for the file name. Object names: "frmDisaAktarSecenek",
/// page range "rbTumSayfalar", "rbGecerliSayfa", "rbSayfalar" with "edSayfalar", OK "btnTamam", cancel
/// "btnIptal"; per export the controls named below.
class ExportOptionsDialog : public QDialog
{
    Q_OBJECT

public:
    /// PDF: "cbSikistir", "cbAcSonra" (fonts are always embedded).
    static bool ask(QWidget* parent, PdfExportOptions* options, int pageCount = 0);
    /// BMP: "edCozunurluk" (dpi), "cbAyriDosyalar".
    static bool ask(QWidget* parent, BmpExportOptions* options, int pageCount = 0);
    /// RTF: "cbResimler", "cbSayfaSonlari".
    static bool ask(QWidget* parent, RtfExportOptions* options, int pageCount = 0);

    /// OK with a page list that names no page of the report keeps the dialog open and says why.
    void accept() override;

private:
    ExportOptionsDialog(QWidget* parent, const QString& title, const PageRange& range, int pageCount);
    QCheckBox* addCheck(const QString& objectName, const QString& text, bool checked);
    PageRange range() const;
    bool run();

    QRadioButton* m_all = nullptr;
    QRadioButton* m_current = nullptr;
    QRadioButton* m_list = nullptr;
    QLineEdit* m_pages = nullptr;
    QVBoxLayout* m_options = nullptr;
    QLabel* m_rangeError = nullptr;
    int m_pageCount = 0;
};

} // namespace ruduzav::report
