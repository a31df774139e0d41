#include "report/preview/exportoptions.h"

#include "common/error.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>
#include <set>

namespace ruduzav::report {

namespace {

[[noreturn]] void badRange(const QString& list)
{
    throw Error(QStringLiteral("Sayfa aralığı geçersiz: %1!").arg(list));
}

QSettings profile()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("RUduzav"), QStringLiteral("onizleme"));
}

PageRange readRange(QSettings& settings)
{
    PageRange range;
    const int kind = settings.value(QStringLiteral("range"), 0).toInt();
    range.kind = kind >= 0 && kind <= 2 ? PageRange::Kind(kind) : PageRange::Kind::All;
    range.list = settings.value(QStringLiteral("pages")).toString();
    return range;
}

void writeRange(QSettings& settings, const PageRange& range)
{
    settings.setValue(QStringLiteral("range"), int(range.kind));
    settings.setValue(QStringLiteral("pages"), range.list);
}

} // namespace

std::vector<int> PageRange::pages(int pageCount, int currentPage) const
{
    std::vector<int> result;
    if (kind == Kind::All) {
        for (int i = 0; i < pageCount; ++i) {
            result.push_back(i);
        }
        return result;
    }
    if (kind == Kind::Current) {
        if (currentPage >= 0 && currentPage < pageCount) {
            result.push_back(currentPage);
        }
        return result;
    }
    // "1-3, 5; 7-" : numbers and ranges separated by commas or semicolons; an open end runs to the last page.
    static const QRegularExpression part(QStringLiteral("^\\s*(\\d{1,6})?\\s*(-\\s*(\\d{1,6})?)?\\s*$"));
    std::set<int> chosen;
    const QStringList parts = list.split(QRegularExpression(QStringLiteral("[,;]")));
    for (const QString& text : parts) {
        const QRegularExpressionMatch match = part.match(text);
        if (!match.hasMatch() || (match.captured(1).isEmpty() && match.captured(3).isEmpty())) {
            badRange(list);
        }
        const bool isRange = !match.captured(2).isEmpty();
        const int from = match.captured(1).isEmpty() ? 1 : match.captured(1).toInt();
        const int to = isRange ? (match.captured(3).isEmpty() ? pageCount : match.captured(3).toInt()) : from;
        if (from < 1 || to < from || from > pageCount) {
            badRange(list);
        }
        for (int page = from; page <= std::min(to, pageCount); ++page) {
            chosen.insert(page - 1);
        }
    }
    return std::vector<int>(chosen.begin(), chosen.end());
}

PdfExportOptions ExportSettings::pdf()
{
    QSettings settings = profile();
    settings.beginGroup(QStringLiteral("pdf"));
    PdfExportOptions options;
    options.range = readRange(settings);
    options.compress = settings.value(QStringLiteral("compress"), options.compress).toBool();
    options.openAfter = settings.value(QStringLiteral("openAfter"), options.openAfter).toBool();
    return options;
}

BmpExportOptions ExportSettings::bmp()
{
    QSettings settings = profile();
    settings.beginGroup(QStringLiteral("bmp"));
    BmpExportOptions options;
    options.range = readRange(settings);
    options.dpi = std::clamp(settings.value(QStringLiteral("dpi"), options.dpi).toInt(), 36, 600);
    options.separateFiles = settings.value(QStringLiteral("separateFiles"), options.separateFiles).toBool();
    return options;
}

RtfExportOptions ExportSettings::rtf()
{
    QSettings settings = profile();
    settings.beginGroup(QStringLiteral("rtf"));
    RtfExportOptions options;
    options.range = readRange(settings);
    options.pictures = settings.value(QStringLiteral("pictures"), options.pictures).toBool();
    options.pageBreaks = settings.value(QStringLiteral("pageBreaks"), options.pageBreaks).toBool();
    return options;
}

void ExportSettings::save(const PdfExportOptions& options)
{
    QSettings settings = profile();
    settings.beginGroup(QStringLiteral("pdf"));
    writeRange(settings, options.range);
    settings.setValue(QStringLiteral("compress"), options.compress);
    settings.setValue(QStringLiteral("openAfter"), options.openAfter);
}

void ExportSettings::save(const BmpExportOptions& options)
{
    QSettings settings = profile();
    settings.beginGroup(QStringLiteral("bmp"));
    writeRange(settings, options.range);
    settings.setValue(QStringLiteral("dpi"), options.dpi);
    settings.setValue(QStringLiteral("separateFiles"), options.separateFiles);
}

void ExportSettings::save(const RtfExportOptions& options)
{
    QSettings settings = profile();
    settings.beginGroup(QStringLiteral("rtf"));
    writeRange(settings, options.range);
    settings.setValue(QStringLiteral("pictures"), options.pictures);
    settings.setValue(QStringLiteral("pageBreaks"), options.pageBreaks);
}

ExportOptionsDialog::ExportOptionsDialog(QWidget* parent, const QString& title, const PageRange& range, int pageCount)
    : QDialog(parent), m_pageCount(pageCount)
{
    setObjectName(QStringLiteral("frmDisaAktarSecenek"));
    setWindowTitle(title);
    setModal(true);

    auto* pages = new QGroupBox(QStringLiteral("Sayfa aralığı"), this);
    m_all = new QRadioButton(QStringLiteral("Tümü"), pages);
    m_all->setObjectName(QStringLiteral("rbTumSayfalar"));
    m_current = new QRadioButton(QStringLiteral("Geçerli sayfa"), pages);
    m_current->setObjectName(QStringLiteral("rbGecerliSayfa"));
    m_list = new QRadioButton(QStringLiteral("Sayfalar:"), pages);
    m_list->setObjectName(QStringLiteral("rbSayfalar"));
    m_pages = new QLineEdit(range.list, pages);
    m_pages->setObjectName(QStringLiteral("edSayfalar"));
    m_pages->setPlaceholderText(QStringLiteral("örnek: 1-3, 5"));
    auto* hint = new QLabel(QStringLiteral("Sayfa numaralarını ve aralıklarını virgülle ayırın."), pages);
    hint->setEnabled(false);
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(m_list);
    listRow->addWidget(m_pages, 1);
    auto* pagesLayout = new QVBoxLayout(pages);
    pagesLayout->addWidget(m_all);
    pagesLayout->addWidget(m_current);
    pagesLayout->addLayout(listRow);
    pagesLayout->addWidget(hint);
    m_rangeError = new QLabel(pages);
    m_rangeError->setObjectName(QStringLiteral("lbAralikHatasi"));
    m_rangeError->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_rangeError->hide();
    pagesLayout->addWidget(m_rangeError);
    (range.kind == PageRange::Kind::Current ? m_current
     : range.kind == PageRange::Kind::List  ? m_list
                                            : m_all)
        ->setChecked(true);
    m_pages->setEnabled(m_list->isChecked());
    connect(m_list, &QRadioButton::toggled, m_pages, &QLineEdit::setEnabled);
    connect(m_pages, &QLineEdit::textEdited, this, [this] { m_list->setChecked(true); });

    auto* options = new QGroupBox(QStringLiteral("Seçenekler"), this);
    m_options = new QVBoxLayout(options);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnTamam"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnIptal"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addWidget(options);
    layout->addWidget(buttons);
}

QCheckBox* ExportOptionsDialog::addCheck(const QString& objectName, const QString& text, bool checked)
{
    auto* box = new QCheckBox(text);
    box->setObjectName(objectName);
    box->setChecked(checked);
    m_options->addWidget(box);
    return box;
}

PageRange ExportOptionsDialog::range() const
{
    PageRange range;
    range.kind = m_current->isChecked() ? PageRange::Kind::Current
                 : m_list->isChecked()  ? PageRange::Kind::List
                                        : PageRange::Kind::All;
    range.list = m_pages->text().trimmed();
    return range;
}

void ExportOptionsDialog::accept()
{
    if (m_pageCount > 0) {
        try {
            range().pages(m_pageCount, 0);
        } catch (const Failure& failure) {
            m_rangeError->setText(failure.message());
            m_rangeError->show();
            m_pages->setFocus();
            m_pages->selectAll();
            return;
        }
    }
    QDialog::accept();
}

bool ExportOptionsDialog::run()
{
    return exec() == QDialog::Accepted;
}

bool ExportOptionsDialog::ask(QWidget* parent, PdfExportOptions* options, int pageCount)
{
    ExportOptionsDialog dialog(parent, QStringLiteral("PDF dışa aktarma"), options->range, pageCount);
    QCheckBox* compress = dialog.addCheck(QStringLiteral("cbSikistir"), QStringLiteral("Sıkıştır"), options->compress);
    QCheckBox* open =
        dialog.addCheck(QStringLiteral("cbAcSonra"), QStringLiteral("Dışa aktardıktan sonra aç"), options->openAfter);
    if (!dialog.run()) {
        return false;
    }
    options->range = dialog.range();
    options->compress = compress->isChecked();
    options->openAfter = open->isChecked();
    return true;
}

bool ExportOptionsDialog::ask(QWidget* parent, BmpExportOptions* options, int pageCount)
{
    ExportOptionsDialog dialog(parent, QStringLiteral("BMP resmi dışa aktarma"), options->range, pageCount);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Çözünürlük (dpi):"));
    auto* dpi = new QSpinBox;
    dpi->setObjectName(QStringLiteral("edCozunurluk"));
    dpi->setRange(36, 600);
    dpi->setValue(options->dpi);
    label->setBuddy(dpi);
    row->addWidget(label);
    row->addWidget(dpi);
    row->addStretch(1);
    dialog.m_options->addLayout(row);
    QCheckBox* separate = dialog.addCheck(QStringLiteral("cbAyriDosyalar"), QStringLiteral("Her sayfa ayrı dosyaya"),
                                          options->separateFiles);
    if (!dialog.run()) {
        return false;
    }
    options->range = dialog.range();
    options->dpi = dpi->value();
    options->separateFiles = separate->isChecked();
    return true;
}

bool ExportOptionsDialog::ask(QWidget* parent, RtfExportOptions* options, int pageCount)
{
    ExportOptionsDialog dialog(parent, QStringLiteral("RTF dışa aktarma"), options->range, pageCount);
    QCheckBox* pictures =
        dialog.addCheck(QStringLiteral("cbResimler"), QStringLiteral("Resimleri aktar"), options->pictures);
    QCheckBox* breaks = dialog.addCheck(QStringLiteral("cbSayfaSonlari"),
                                        QStringLiteral("Sayfa sonları ekrandaki gibi"), options->pageBreaks);
    if (!dialog.run()) {
        return false;
    }
    options->range = dialog.range();
    options->pictures = pictures->isChecked();
    options->pageBreaks = breaks->isChecked();
    return true;
}

} // namespace ruduzav::report
