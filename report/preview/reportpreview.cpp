#include "report/preview/reportpreview.h"

#include "common/dialogs.h"
#include "common/error.h"
#include "report/engine/imageexport.h"
#include "report/engine/pagepainter.h"
#include "report/engine/pdfexport.h"
#include "report/engine/rtfexport.h"
#include "report/preview/pageview.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMetaMethod>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace ruduzav::report {

namespace {

QToolButton* addButton(QToolBar* bar, const QString& objectName, const QString& text, const QString& tip)
{
    auto* button = new QToolButton(bar);
    button->setObjectName(objectName);
    button->setText(text);
    button->setToolTip(tip);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(button);
    return button;
}

} // namespace

ReportPreview::ReportPreview(PreparedReport report, QWidget* parent) : QDialog(parent), m_report(std::move(report))
{
    setObjectName(QStringLiteral("previewRapor"));
    setWindowTitle(QStringLiteral("Önizleme"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setModal(true);

    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("tbPreview"));
    QToolButton* print = addButton(toolbar, QStringLiteral("btnYazdir"), QStringLiteral("Yazdır"),
                                   QStringLiteral("Raporu yazıcıya gönder"));
    QToolButton* setup = addButton(toolbar, QStringLiteral("btnSayfaAyari"), QStringLiteral("Sayfa Ayarı"),
                                   QStringLiteral("Kağıt ve kenar boşlukları"));
    QToolButton* exportButton = addButton(toolbar, QStringLiteral("btnDisaAktar"), QStringLiteral("Dışa Aktar"),
                                          QStringLiteral("Raporu dosyaya aktar"));
    auto* exportMenu = new QMenu(exportButton);
    exportMenu->setObjectName(QStringLiteral("mnDisaAktar"));
    QAction* rtf = exportMenu->addAction(QStringLiteral("RTF dosyası..."));
    QAction* pdf = exportMenu->addAction(QStringLiteral("PDF dosyası..."));
    QAction* bmp = exportMenu->addAction(QStringLiteral("BMP resmi..."));
    rtf->setObjectName(QStringLiteral("actRtf"));
    pdf->setObjectName(QStringLiteral("actPdf"));
    bmp->setObjectName(QStringLiteral("actBmp"));
    exportButton->setMenu(exportMenu);
    exportButton->setPopupMode(QToolButton::InstantPopup);
    QToolButton* quickPdf =
        addButton(toolbar, QStringLiteral("btnPdf"), QStringLiteral("PDF"), QStringLiteral("PDF olarak kaydet"));
    toolbar->addSeparator();

    m_zoom = new QComboBox(toolbar);
    m_zoom->setObjectName(QStringLiteral("cbZoom"));
    for (int percent : {25, 50, 75, 100, 150, 200, 300, 400}) {
        m_zoom->addItem(QString::number(percent) + u'%', percent / 100.0);
    }
    m_zoom->addItem(QStringLiteral("Sayfa genişliği"), -1.0);
    m_zoom->addItem(QStringLiteral("Tüm sayfa"), -2.0);
    toolbar->addWidget(m_zoom);
    toolbar->addSeparator();

    QToolButton* first =
        addButton(toolbar, QStringLiteral("btnIlk"), QStringLiteral("|<"), QStringLiteral("İlk sayfa"));
    QToolButton* previous =
        addButton(toolbar, QStringLiteral("btnOnceki"), QStringLiteral("<"), QStringLiteral("Önceki sayfa"));
    m_pageNumber = new QSpinBox(toolbar);
    m_pageNumber->setObjectName(QStringLiteral("edSayfa"));
    m_pageNumber->setRange(1, std::max(1, int(m_report.pages.size())));
    toolbar->addWidget(m_pageNumber);
    m_pageCount = new QLabel(toolbar);
    m_pageCount->setObjectName(QStringLiteral("lbSayfaSayisi"));
    toolbar->addWidget(m_pageCount);
    QToolButton* next =
        addButton(toolbar, QStringLiteral("btnSonraki"), QStringLiteral(">"), QStringLiteral("Sonraki sayfa"));
    QToolButton* last = addButton(toolbar, QStringLiteral("btnSon"), QStringLiteral(">|"), QStringLiteral("Son sayfa"));
    toolbar->addSeparator();
    m_edit = addButton(toolbar, QStringLiteral("btnDuzenle"), QStringLiteral("Düzenle"),
                       QStringLiteral("Sayfayı tasarımcıda düzenle"));
    auto* editMenu = new QMenu(m_edit);
    editMenu->setObjectName(QStringLiteral("mnDuzenle"));
    QAction* editPage = editMenu->addAction(QStringLiteral("Sayfayı düzenle..."));
    editPage->setObjectName(QStringLiteral("actSayfaDuzenle"));
    QAction* editTemplate = editMenu->addAction(QStringLiteral("Şablonu göster..."));
    editTemplate->setObjectName(QStringLiteral("actSablonGoster"));
    m_edit->setMenu(editMenu);
    m_edit->setPopupMode(QToolButton::MenuButtonPopup);
    m_editAction = toolbar->actions().constLast();
    m_editAction->setVisible(false); // shown when a designer listens (see showEvent)
    toolbar->addSeparator();
    QToolButton* close =
        addButton(toolbar, QStringLiteral("btnKapat"), QStringLiteral("Kapat"), QStringLiteral("Önizlemeyi kapat"));

    m_view = new PageView;
    m_view->setObjectName(QStringLiteral("pageView"));
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scrollPages"));
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setWidget(m_view);

    m_warnings = new QLabel(this);
    m_warnings->setObjectName(QStringLiteral("lbUyari"));
    m_warnings->setWordWrap(false);
    m_warnings->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_warnings->setStyleSheet(QStringLiteral("QLabel { color: #8a4b00; background: #fff4d6; padding: 3px; }"));
    if (m_report.warnings.isEmpty()) {
        m_warnings->hide();
    } else {
        // The first warnings on one line; the whole list in the tooltip.
        const QStringList& all = m_report.warnings;
        QString text = QStringLiteral("Uyarı: ") + all.mid(0, 2).join(QStringLiteral("; "));
        if (all.size() > 2) {
            text += QStringLiteral(" (ve %1 uyarı daha)").arg(all.size() - 2);
        }
        m_warnings->setText(text);
        m_warnings->setToolTip(all.join(u'\n'));
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_warnings);

    connect(print, &QToolButton::clicked, this, &ReportPreview::printReport);
    connect(setup, &QToolButton::clicked, this, &ReportPreview::pageSetup);
    connect(rtf, &QAction::triggered, this, &ReportPreview::exportRtf);
    connect(pdf, &QAction::triggered, this, &ReportPreview::exportPdf);
    connect(bmp, &QAction::triggered, this, &ReportPreview::exportBmp);
    connect(quickPdf, &QToolButton::clicked, this, &ReportPreview::exportPdf);
    connect(first, &QToolButton::clicked, this, [this] { setCurrentPage(0); });
    connect(previous, &QToolButton::clicked, this, [this] { setCurrentPage(m_current - 1); });
    connect(next, &QToolButton::clicked, this, [this] { setCurrentPage(m_current + 1); });
    connect(last, &QToolButton::clicked, this, [this] { setCurrentPage(int(m_report.pages.size()) - 1); });
    connect(m_pageNumber, &QSpinBox::valueChanged, this, [this](int value) { setCurrentPage(value - 1); });
    connect(close, &QToolButton::clicked, this, &QDialog::accept);
    connect(m_edit, &QToolButton::clicked, this, [this] {
        if (!m_report.pages.empty()) {
            Q_EMIT editPageRequested(m_current);
        }
    });
    connect(editPage, &QAction::triggered, this, [this] {
        if (!m_report.pages.empty()) {
            Q_EMIT editPageRequested(m_current);
        }
    });
    connect(editTemplate, &QAction::triggered, this, &ReportPreview::editTemplateRequested);
    connect(m_zoom, &QComboBox::currentIndexChanged, this, [this](int index) {
        const double value = m_zoom->itemData(index).toDouble();
        const QSizeF paper = m_report.pages.empty() ? QSizeF(210, 297) : m_report.pages[size_t(m_current)].paperMm;
        const double perMm = logicalDpiX() / 25.4;
        const QSize room = m_scroll->viewport()->size() - QSize(30, 30);
        if (value == -1.0) {
            m_view->setZoom(room.width() / (paper.width() * perMm));
        } else if (value == -2.0) {
            m_view->setZoom(std::min(room.width() / (paper.width() * perMm), room.height() / (paper.height() * perMm)));
        } else {
            m_view->setZoom(value);
        }
    });

    m_zoom->setCurrentIndex(3); // 100 %
    m_printer.setDocName(QStringLiteral("Rapor"));
    applyPrintOptions(m_printer, m_report);
    if (!m_report.pages.empty()) {
        const RenderedPage& page = m_report.pages.front();
        m_printer.setPageSize(QPageSize(page.paperMm, QPageSize::Millimeter));
        m_printer.setFullPage(true);
    }
    updatePage();
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::setCurrentPage(int index)
{
    if (m_report.pages.empty()) {
        return;
    }
    m_current = std::clamp(index, 0, int(m_report.pages.size()) - 1);
    updatePage();
}

double ReportPreview::zoom() const
{
    return m_view->zoom();
}

void ReportPreview::setZoom(double zoom)
{
    const int index = m_zoom->findData(zoom);
    if (index >= 0) {
        m_zoom->setCurrentIndex(index);
    } else {
        m_view->setZoom(zoom);
    }
}

void ReportPreview::updatePage()
{
    const int count = int(m_report.pages.size());
    m_view->setPage(count ? &m_report.pages[size_t(m_current)] : nullptr);
    const QSignalBlocker blocker(m_pageNumber);
    m_pageNumber->setValue(m_current + 1);
    m_pageCount->setText(QStringLiteral(" / ") + QString::number(count) + u' ');
}

QString ReportPreview::askFileName(const QString& caption, const QString& suggested, const QString& filter)
{
    return Dialogs::saveFileName(this, caption, suggested, filter);
}

bool ReportPreview::exportRtf()
{
    const QString file =
        askFileName(QStringLiteral("RTF dosyası"), QStringLiteral("Rapor.rtf"), QStringLiteral("RTF dosyası (*.rtf)"));
    if (file.isEmpty()) {
        return false;
    }
    try {
        RtfExport::write(m_report, file);
        return true;
    } catch (const Failure& failure) {
        Dialogs::showError(this, failure.message());
        return false;
    }
}

bool ReportPreview::exportPdf()
{
    const QString file =
        askFileName(QStringLiteral("PDF dosyası"), QStringLiteral("Rapor.pdf"), QStringLiteral("PDF dosyası (*.pdf)"));
    if (file.isEmpty()) {
        return false;
    }
    try {
        PdfExport::write(m_report, file);
        return true;
    } catch (const Failure& failure) {
        Dialogs::showError(this, failure.message());
        return false;
    }
}

bool ReportPreview::exportBmp()
{
    const QString file =
        askFileName(QStringLiteral("BMP resmi"), QStringLiteral("Rapor.bmp"), QStringLiteral("BMP resmi (*.bmp)"));
    if (file.isEmpty()) {
        return false;
    }
    try {
        ImageExport::writeBmp(m_report, file);
        return true;
    } catch (const Failure& failure) {
        Dialogs::showError(this, failure.message());
        return false;
    }
}

void ReportPreview::applyPrintOptions(QPrinter& printer, const PreparedReport& report)
{
    const QString name = report.printerName.trimmed();
    const bool systemDefault = name.isEmpty() || name == QStringLiteral("Varsayılan") ||
                               name.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0;
    if (!systemDefault) {
        const QPrinterInfo info = QPrinterInfo::printerInfo(name);
        if (!info.isNull()) {
            printer.setPrinterName(name);
        }
    }
    printer.setCopyCount(std::max(1, report.copies));
}

void ReportPreview::printTo(QPrinter& printer) const
{
    QPainter painter;
    if (!painter.begin(&printer)) {
        return;
    }
    const int from = printer.fromPage() > 0 ? printer.fromPage() - 1 : 0;
    const int to = printer.toPage() > 0 ? std::min(printer.toPage(), int(m_report.pages.size())) - 1
                                        : int(m_report.pages.size()) - 1;
    for (int i = from; i <= to; ++i) {
        if (i > from) {
            printer.newPage();
        }
        // The paper's corner, whatever margins the printer keeps.
        const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
        const QRectF page = printer.pageRect(QPrinter::DevicePixel);
        painter.save();
        painter.translate(paper.left() - page.left(), paper.top() - page.top());
        PagePainter::paint(&painter, m_report.pages[size_t(i)], printer.resolution() / 25.4);
        painter.restore();
    }
    painter.end();
}

void ReportPreview::printReport()
{
    QPrintDialog dialog(&m_printer, this);
    dialog.setMinMax(1, std::max(1, int(m_report.pages.size())));
    if (dialog.exec() == QDialog::Accepted) {
        printTo(m_printer);
    }
}

void ReportPreview::pageSetup()
{
    QPageSetupDialog dialog(&m_printer, this);
    dialog.exec();
}

void ReportPreview::setPreparedReport(PreparedReport report)
{
    m_report = std::move(report);
    const int count = int(m_report.pages.size());
    m_current = std::clamp(m_current, 0, std::max(0, count - 1));
    {
        const QSignalBlocker blocker(m_pageNumber);
        m_pageNumber->setRange(1, std::max(1, count));
    }
    updatePage();
}

void ReportPreview::replacePage(int index, RenderedPage page)
{
    if (index < 0 || index >= int(m_report.pages.size())) {
        return;
    }
    m_report.pages[size_t(index)] = std::move(page);
    updatePage();
}

void ReportPreview::showEvent(QShowEvent* event)
{
    // The edit button only makes sense when a designer is connected.
    const bool connected = isSignalConnected(QMetaMethod::fromSignal(&ReportPreview::editPageRequested)) ||
                           isSignalConnected(QMetaMethod::fromSignal(&ReportPreview::editTemplateRequested));
    m_editAction->setVisible(connected);
    QDialog::showEvent(event);
}

void ReportPreview::showModal(PreparedReport report, QWidget* parent, const std::function<void(ReportPreview&)>& setup)
{
    ReportPreview preview(std::move(report), parent);
    if (setup) {
        setup(preview);
    }
    preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
    preview.exec();
}

} // namespace ruduzav::report
