#include "report/preview/reportpreview.h"

#include "common/dialogs.h"
#include "common/error.h"
#include "common/filenames.h"
#include "report/engine/imageexport.h"
#include "report/engine/pagepainter.h"
#include "report/engine/pdfexport.h"
#include "report/engine/preparedfile.h"
#include "report/engine/rtfexport.h"
#include "report/preview/pageview.h"
#include "report/preview/previewexports.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPageRanges>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QScopedValueRollback>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace ruduzav::report {

namespace {

std::function<bool(const QUrl&)> s_openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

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
                                   QStringLiteral("Raporu yazıcıya gönder (Ctrl+P)"));
    print->setShortcut(QKeySequence::Print);
    QToolButton* open = addButton(toolbar, QStringLiteral("btnAc"), QStringLiteral("Aç"),
                                  QStringLiteral("Hazırlanmış raporu dosyadan aç (.fp3)"));
    QToolButton* save = addButton(toolbar, QStringLiteral("btnKaydet"), QStringLiteral("Kaydet"),
                                  QStringLiteral("Hazırlanmış raporu dosyaya kaydet (.fp3)"));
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
    QToolButton* quickPdf = addButton(toolbar, QStringLiteral("btnPdf"), QStringLiteral("PDF"),
                                      QStringLiteral("Hızlı PDF: son seçeneklerle PDF olarak kaydet"));
    toolbar->addSeparator();

    m_zoom = new QComboBox(toolbar);
    m_zoom->setObjectName(QStringLiteral("cbZoom"));
    for (int percent : {25, 50, 75, 100, 150, 200, 300, 400}) {
        m_zoom->addItem(QString::number(percent) + u'%', percent / 100.0);
    }
    m_zoom->addItem(QStringLiteral("Sayfa genişliği"), -1.0);
    m_zoom->addItem(QStringLiteral("Tüm sayfa"), -2.0);
    m_zoom->setToolTip(QStringLiteral("Yakınlaştırma: bir değer de yazılabilir (Ctrl+fare tekerleği, Ctrl++, Ctrl+-)"));
    // A value can be typed: "130" or "130%" (10 to 800).
    m_zoom->setEditable(true);
    m_zoom->setInsertPolicy(QComboBox::NoInsert);
    m_zoom->lineEdit()->setObjectName(QStringLiteral("edZoom"));
    toolbar->addWidget(m_zoom);
    m_findButton = addButton(toolbar, QStringLiteral("btnBul"), QStringLiteral("Bul"),
                             QStringLiteral("Raporda metin ara (Ctrl+F)"));
    m_findButton->setCheckable(true);
    m_outlineButton = addButton(toolbar, QStringLiteral("btnAnahat"), QStringLiteral("Anahat"),
                                QStringLiteral("Anahat ve küçük resimler panelini göster ya da gizle"));
    m_outlineButton->setCheckable(true);
    QToolButton* setup = addButton(toolbar, QStringLiteral("btnSayfaAyari"), QStringLiteral("Sayfa Ayarı"),
                                   QStringLiteral("Kağıt ve kenar boşlukları: rapor yeniden hazırlanır"));
    // Only a preview that can prepare its report again offers other paper.
    m_setupButton = setup;
    setup->setEnabled(false);
    QToolButton* tools =
        addButton(toolbar, QStringLiteral("btnAraclar"), QStringLiteral("Araçlar"), QStringLiteral("Araçlar"));
    auto* toolsMenu = new QMenu(tools);
    toolsMenu->setObjectName(QStringLiteral("mnAraclar"));
    QAction* thumbnails = toolsMenu->addAction(QStringLiteral("Küçük resimler"));
    thumbnails->setObjectName(QStringLiteral("actKucukResimler"));
    QAction* fullScreen = toolsMenu->addAction(QStringLiteral("Tam ekran"));
    fullScreen->setObjectName(QStringLiteral("actTamEkran"));
    fullScreen->setCheckable(true);
    fullScreen->setShortcut(QKeySequence(Qt::Key_F11));
    addAction(fullScreen);
    QAction* warningList = toolsMenu->addAction(QStringLiteral("Uyarıları göster"));
    warningList->setObjectName(QStringLiteral("actUyarilar"));
    warningList->setEnabled(!m_report.warnings.isEmpty());
    tools->setMenu(toolsMenu);
    tools->setPopupMode(QToolButton::InstantPopup);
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

    QToolButton* first =
        addButton(toolbar, QStringLiteral("btnIlk"), QStringLiteral("|<"), QStringLiteral("İlk sayfa (Home)"));
    QToolButton* previous =
        addButton(toolbar, QStringLiteral("btnOnceki"), QStringLiteral("<"), QStringLiteral("Önceki sayfa (PgUp)"));
    m_pageNumber = new QSpinBox(toolbar);
    m_pageNumber->setObjectName(QStringLiteral("edSayfa"));
    m_pageNumber->setRange(1, std::max(1, int(m_report.pages.size())));
    m_pageNumber->setToolTip(QStringLiteral("Sayfa numarası"));
    toolbar->addWidget(m_pageNumber);
    m_pageCount = new QLabel(toolbar);
    m_pageCount->setObjectName(QStringLiteral("lbSayfaSayisi"));
    toolbar->addWidget(m_pageCount);
    QToolButton* next =
        addButton(toolbar, QStringLiteral("btnSonraki"), QStringLiteral(">"), QStringLiteral("Sonraki sayfa (PgDn)"));
    QToolButton* last =
        addButton(toolbar, QStringLiteral("btnSon"), QStringLiteral(">|"), QStringLiteral("Son sayfa (End)"));
    toolbar->addSeparator();
    QToolButton* close =
        addButton(toolbar, QStringLiteral("btnKapat"), QStringLiteral("Kapat"), QStringLiteral("Önizlemeyi kapat"));

    // The find bar, shown by the find button or Ctrl+F.
    m_findBar = new QWidget(this);
    m_findBar->setObjectName(QStringLiteral("pnlBul"));
    auto* findLabel = new QLabel(QStringLiteral("Bul:"), m_findBar);
    m_findText = new QLineEdit(m_findBar);
    m_findText->setObjectName(QStringLiteral("edBul"));
    m_findText->setClearButtonEnabled(true);
    m_findText->setPlaceholderText(QStringLiteral("Aranacak metin"));
    findLabel->setBuddy(m_findText);
    auto* findPrevious = new QToolButton(m_findBar);
    findPrevious->setObjectName(QStringLiteral("btnBulOnceki"));
    findPrevious->setText(QStringLiteral("Önceki"));
    findPrevious->setToolTip(QStringLiteral("Önceki eşleşme (Shift+Enter)"));
    auto* findNextButton = new QToolButton(m_findBar);
    findNextButton->setObjectName(QStringLiteral("btnBulSonraki"));
    findNextButton->setText(QStringLiteral("Sonraki"));
    findNextButton->setToolTip(QStringLiteral("Sonraki eşleşme (Enter)"));
    m_matchCase = new QCheckBox(QStringLiteral("Büyük/küçük harf duyarlı"), m_findBar);
    m_matchCase->setObjectName(QStringLiteral("cbBuyukKucuk"));
    m_findResult = new QLabel(m_findBar);
    m_findResult->setObjectName(QStringLiteral("lbBulSonuc"));
    auto* findClose = new QToolButton(m_findBar);
    findClose->setObjectName(QStringLiteral("btnBulKapat"));
    findClose->setText(QStringLiteral("×"));
    findClose->setToolTip(QStringLiteral("Arama çubuğunu kapat (Esc)"));
    auto* findLayout = new QHBoxLayout(m_findBar);
    findLayout->setContentsMargins(6, 3, 6, 3);
    findLayout->addWidget(findLabel);
    findLayout->addWidget(m_findText, 1);
    findLayout->addWidget(findPrevious);
    findLayout->addWidget(findNextButton);
    findLayout->addWidget(m_matchCase);
    findLayout->addWidget(m_findResult);
    findLayout->addStretch(1);
    findLayout->addWidget(findClose);
    m_findBar->hide();

    // The pages one below the other, scrolled through as one strip.
    m_view = new PageView(this);
    m_view->setObjectName(QStringLiteral("pageView"));

    // The side panel: the outline and the page thumbnails.
    m_sidePanel = new QTabWidget(this);
    m_sidePanel->setObjectName(QStringLiteral("tabAnahat"));
    m_outline = new QTreeWidget(m_sidePanel);
    m_outline->setObjectName(QStringLiteral("tvAnahat"));
    m_outline->setHeaderHidden(true);
    m_sidePanel->addTab(m_outline, QStringLiteral("Anahat"));
    m_thumbnails = new QListWidget(m_sidePanel);
    m_thumbnails->setObjectName(QStringLiteral("lvKucukResim"));
    m_thumbnails->setViewMode(QListView::IconMode);
    m_thumbnails->setFlow(QListView::TopToBottom);
    m_thumbnails->setWrapping(false);
    m_thumbnails->setMovement(QListView::Static);
    m_thumbnails->setIconSize(QSize(120, 170));
    m_thumbnails->setSpacing(6);
    m_sidePanel->addTab(m_thumbnails, QStringLiteral("Küçük Resimler"));
    m_splitter = new QSplitter(this);
    m_splitter->setObjectName(QStringLiteral("spOnizleme"));
    m_splitter->addWidget(m_sidePanel);
    m_splitter->addWidget(m_view);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({220, 1000});
    m_splitter->setCollapsible(1, false);

    m_warnings = new QLabel(this);
    m_warnings->setObjectName(QStringLiteral("lbUyari"));
    m_warnings->setWordWrap(false);
    m_warnings->setTextFormat(Qt::PlainText);
    m_warnings->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_warnings->setStyleSheet(QStringLiteral("QLabel { color: #8a4b00; background: #fff4d6; padding: 3px; }"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(m_findBar);
    layout->addWidget(m_splitter, 1);
    layout->addWidget(m_warnings);

    connect(print, &QToolButton::clicked, this, &ReportPreview::printReport);
    connect(open, &QToolButton::clicked, this, &ReportPreview::openPrepared);
    connect(save, &QToolButton::clicked, this, &ReportPreview::savePrepared);
    connect(setup, &QToolButton::clicked, this, &ReportPreview::pageSetup);
    connect(rtf, &QAction::triggered, this, &ReportPreview::exportRtf);
    connect(pdf, &QAction::triggered, this, &ReportPreview::exportPdf);
    connect(bmp, &QAction::triggered, this, &ReportPreview::exportBmp);
    connect(quickPdf, &QToolButton::clicked, this, &ReportPreview::quickExportPdf);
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
    connect(m_zoom, &QComboBox::currentIndexChanged, this, &ReportPreview::applyZoomChoice);

    connect(m_findButton, &QToolButton::toggled, this, &ReportPreview::showFindBar);
    auto* findShortcut = new QShortcut(QKeySequence::Find, this);
    connect(findShortcut, &QShortcut::activated, this, [this] { showFindBar(true); });
    connect(findClose, &QToolButton::clicked, this, [this] { showFindBar(false); });
    connect(m_findText, &QLineEdit::textChanged, this, &ReportPreview::searchChanged);
    connect(m_matchCase, &QCheckBox::toggled, this, &ReportPreview::searchChanged);
    connect(m_findText, &QLineEdit::returnPressed, this,
            [this] { findNext(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier); });
    connect(findNextButton, &QToolButton::clicked, this, [this] { findNext(false); });
    connect(findPrevious, &QToolButton::clicked, this, [this] { findNext(true); });

    connect(m_outlineButton, &QToolButton::toggled, m_sidePanel, &QWidget::setVisible);
    connect(m_outline, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        setCurrentPage(item->data(0, Qt::UserRole).toInt());
        scrollTo(m_current, item->data(0, Qt::UserRole + 1).toDouble());
    });
    connect(m_outline, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        setCurrentPage(item->data(0, Qt::UserRole).toInt());
        scrollTo(m_current, item->data(0, Qt::UserRole + 1).toDouble());
    });
    connect(m_sidePanel, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1) {
            fillThumbnails();
        }
    });
    connect(m_thumbnails, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) {
            setCurrentPage(row);
        }
    });
    connect(thumbnails, &QAction::triggered, this, [this] {
        m_outlineButton->setChecked(true);
        m_sidePanel->setCurrentIndex(1);
    });
    connect(fullScreen, &QAction::toggled, this, [this](bool on) {
        setWindowState(on ? (windowState() | Qt::WindowFullScreen) : (windowState() & ~Qt::WindowFullScreen));
    });
    connect(warningList, &QAction::triggered, this, [this] {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Uyarılar"),
                        QStringLiteral("Rapor hazırlanırken %1 uyarı oluştu.").arg(m_report.warnings.size()),
                        QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("msgUyarilar"));
        box.setDetailedText(m_report.warnings.join(u'\n'));
        // Wide enough to read a warning on one line.
        if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
            grid->addItem(new QSpacerItem(760, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(), 0, 1,
                          grid->columnCount());
        }
        if (auto* details = box.findChild<QTextEdit*>()) {
            details->setLineWrapMode(QTextEdit::NoWrap);
            details->setMinimumHeight(220);
        }
        box.exec();
    });

    // Page keys move through the report even while the scroll area has the focus.
    const std::pair<QKeySequence, int> pageKeys[] = {{QKeySequence(Qt::Key_PageDown), 1},
                                                     {QKeySequence(Qt::Key_PageUp), -1},
                                                     {QKeySequence(Qt::CTRL | Qt::Key_Home), -1000000},
                                                     {QKeySequence(Qt::CTRL | Qt::Key_End), 1000000}};
    for (const auto& [key, step] : pageKeys) {
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this, [this, step = step] { setCurrentPage(m_current + step); });
    }

    connect(m_zoom->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        QString typed = m_zoom->lineEdit()->text().trimmed();
        if (m_zoom->findText(typed) >= 0) {
            return; // one of the list's own entries
        }
        typed.remove(u'%');
        bool ok = false;
        const double percent = typed.replace(u',', u'.').toDouble(&ok);
        if (ok && percent >= 10 && percent <= 800) {
            setZoom(percent / 100.0);
        } else {
            showZoom();
        }
    });
    const std::pair<QKeySequence, double> zoomKeys[] = {{QKeySequence::ZoomIn, 1.25},
                                                        {QKeySequence(Qt::CTRL | Qt::Key_Equal), 1.25},
                                                        {QKeySequence::ZoomOut, 0.8},
                                                        {QKeySequence(Qt::CTRL | Qt::Key_0), 0.0}};
    for (const auto& [key, factor] : zoomKeys) {
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this,
                [this, factor = factor] { setZoom(factor == 0.0 ? 1.0 : zoom() * factor); });
    }
    m_view->viewport()->installEventFilter(this);
    connect(m_view, &PageView::pageInSightChanged, this, [this](int page) {
        // Scrolling the strip makes the page in sight the current one; moves of our own leave it.
        if (!m_scrolling && page >= 0 && page != m_current) {
            m_current = page;
            updatePage();
        }
    });

    m_zoom->setCurrentIndex(3); // 100 %
    m_printer.setDocName(QStringLiteral("Rapor"));
    reportChanged();
    m_outlineButton->setChecked(true);
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::setCurrentPage(int index)
{
    if (m_report.pages.empty()) {
        return;
    }
    m_current = std::clamp(index, 0, int(m_report.pages.size()) - 1);
    scrollTo(m_current, 0.0);
    updatePage();
}

void ReportPreview::scrollTo(int page, double yMm)
{
    const QScopedValueRollback<bool> guard(m_scrolling, true);
    m_view->scrollToPage(page, yMm);
}

double ReportPreview::zoom() const
{
    return m_view->zoom();
}

void ReportPreview::setZoom(double zoom)
{
    zoom = std::clamp(zoom, 0.1, 8.0);
    const int index = m_zoom->findData(zoom);
    if (index >= 0) {
        m_zoom->setCurrentIndex(index);
    } else {
        {
            const QSignalBlocker blocker(m_zoom);
            m_zoom->setCurrentIndex(-1);
        }
        const QScopedValueRollback<bool> guard(m_scrolling, true);
        m_view->setZoom(zoom);
    }
    showZoom();
}

void ReportPreview::applyZoomChoice(int index)
{
    if (index < 0) {
        return;
    }
    const QScopedValueRollback<bool> guard(m_scrolling, true);
    const double value = m_zoom->itemData(index).toDouble();
    const QSizeF paper = m_report.pages.empty() ? QSizeF(210, 297) : m_report.pages[size_t(m_current)].paperMm;
    const double perMm = m_view->viewport()->logicalDpiX() / 25.4;
    const QSize room = m_view->viewport()->size() - QSize(2 * PageView::kBorder + 6, 2 * PageView::kBorder + 6);
    if (value == -1.0) {
        m_view->setZoom(room.width() / (paper.width() * perMm));
    } else if (value == -2.0) {
        m_view->setZoom(std::min(room.width() / (paper.width() * perMm), room.height() / (paper.height() * perMm)));
        // The whole of the current page in sight.
        m_view->scrollToPage(m_current, 0.0);
    } else {
        m_view->setZoom(value);
    }
}

void ReportPreview::showZoom()
{
    const QSignalBlocker blocker(m_zoom);
    const int fitting = m_zoom->currentIndex();
    if (fitting >= 0 && m_zoom->itemData(fitting).toDouble() < 0) {
        return; // "Sayfa genişliği" and "Tüm sayfa" keep their names
    }
    m_zoom->setEditText(QString::number(std::lround(m_view->zoom() * 100)) + u'%');
}

void ReportPreview::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the search first; only without it does it close the preview.
    if (event->key() == Qt::Key_Escape && m_findBar->isVisible()) {
        showFindBar(false);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool ReportPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::Wheel) {
        // Ctrl+wheel zooms; the plain wheel scrolls the strip of pages.
        auto* wheel = static_cast<QWheelEvent*>(event);
        const int delta = wheel->angleDelta().y();
        if (delta != 0 && (wheel->modifiers() & Qt::ControlModifier)) {
            setZoom(zoom() * (delta > 0 ? 1.1 : 1.0 / 1.1));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ReportPreview::updatePage()
{
    const int count = int(m_report.pages.size());
    if (m_hit >= 0 && m_hit < int(m_hits.size())) {
        m_view->setHighlight(m_hits[size_t(m_hit)].page, m_hits[size_t(m_hit)].rectMm);
    } else {
        m_view->setHighlight(-1, QRectF());
    }
    {
        const QSignalBlocker blocker(m_pageNumber);
        m_pageNumber->setValue(m_current + 1);
    }
    m_pageCount->setText(QStringLiteral(" / ") + QString::number(count) + u' ');
    // The outline follows: the first entry on the shown page, else the last one before it.
    QTreeWidgetItem* follow = nullptr;
    for (QTreeWidgetItemIterator it(m_outline); *it; ++it) {
        const int page = (*it)->data(0, Qt::UserRole).toInt();
        if (page < m_current || (page == m_current && (!follow || follow->data(0, Qt::UserRole).toInt() < m_current))) {
            follow = *it;
        }
    }
    if (follow && m_outline->currentItem() != follow &&
        (!m_outline->currentItem() || m_outline->currentItem()->data(0, Qt::UserRole).toInt() != m_current)) {
        const QSignalBlocker blocker(m_outline);
        m_outline->setCurrentItem(follow);
        m_outline->scrollToItem(follow);
    }
    if (m_thumbnailsFilled && m_thumbnails->currentRow() != m_current) {
        const QSignalBlocker blocker(m_thumbnails);
        m_thumbnails->setCurrentRow(m_current);
    }
}

// Everything that depends on the page list: print options, warnings, outline, thumbnails, search.
void ReportPreview::reportChanged()
{
    const int count = int(m_report.pages.size());
    m_current = std::clamp(m_current, 0, std::max(0, count - 1));
    {
        const QSignalBlocker blocker(m_pageNumber);
        m_pageNumber->setRange(1, std::max(1, count));
    }
    applyPrintOptions(m_printer, m_report);
    if (!m_report.pages.empty()) {
        const RenderedPage& page = m_report.pages.front();
        m_printer.setPageSize(QPageSize(page.paperMm, QPageSize::Millimeter));
        m_printer.setFullPage(true);
    }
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
        // Warnings come from the report's script or file: escaped, so a tooltip shows them as text and never
        // turns them into a rich text document; the whole list is under "Uyarılar".
        QStringList shown = all.mid(0, 20);
        if (all.size() > shown.size()) {
            shown << QStringLiteral("…");
        }
        m_warnings->setToolTip(QStringLiteral("<p style='white-space:pre-wrap'>%1</p>")
                                   .arg(shown.join(u'\n').left(20000).toHtmlEscaped()));
        m_warnings->show();
    }
    fillOutline();
    m_thumbnails->clear();
    m_thumbnailsFilled = false;
    if (m_sidePanel->currentIndex() == 1) {
        fillThumbnails();
    }
    {
        const QScopedValueRollback<bool> guard(m_scrolling, true);
        m_view->setPages(&m_report.pages);
    }
    searchChanged();
    scrollTo(m_current, 0.0);
    updatePage();
}

void ReportPreview::fillOutline()
{
    m_outline->clear();
    auto entry = [](const QString& text, int page, double yMm) {
        auto* item = new QTreeWidgetItem(QStringList{text});
        item->setData(0, Qt::UserRole, page);
        item->setData(0, Qt::UserRole + 1, yMm);
        item->setToolTip(0, QStringLiteral("Sayfa %1").arg(page + 1));
        return item;
    };
    if (m_report.outline.empty()) {
        for (size_t i = 0; i < m_report.pages.size(); ++i) {
            m_outline->addTopLevelItem(entry(QStringLiteral("Sayfa %1").arg(i + 1), int(i), 0.0));
        }
        return;
    }
    // Levels nest: each entry hangs under the nearest earlier entry one level up.
    std::vector<QTreeWidgetItem*> parents;
    for (const OutlineEntry& e : m_report.outline) {
        QTreeWidgetItem* item = entry(e.text, e.page, e.yMm);
        const size_t level = std::min(size_t(std::max(0, e.level)), parents.size());
        parents.resize(level);
        if (parents.empty()) {
            m_outline->addTopLevelItem(item);
        } else {
            parents.back()->addChild(item);
        }
        parents.push_back(item);
    }
    m_outline->expandToDepth(0);
}

void ReportPreview::fillThumbnails()
{
    if (m_thumbnailsFilled) {
        return;
    }
    m_thumbnailsFilled = true;
    const QSize box = m_thumbnails->iconSize();
    // Pictures of the pages fit the icon box whatever the paper size, and all of them together stay within
    // a fixed budget; pages past it show a plain sheet (and cost no painting time).
    qint64 budget = kThumbnailBudgetBytes;
    QIcon plainSheet;
    for (size_t i = 0; i < m_report.pages.size(); ++i) {
        const RenderedPage& page = m_report.pages[i];
        QIcon icon;
        if (budget >= qint64(box.width()) * box.height() * 4) {
            QImage image = ImageExport::renderThumbnail(page, box);
            QPainter painter(&image);
            painter.setPen(QColor(120, 120, 120));
            painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
            painter.end();
            budget -= image.sizeInBytes();
            icon = QIcon(QPixmap::fromImage(image));
        } else {
            if (plainSheet.isNull()) {
                QImage sheet(box.width() * 7 / 10, box.height(), QImage::Format_RGB32);
                sheet.fill(Qt::white);
                QPainter painter(&sheet);
                painter.setPen(QColor(120, 120, 120));
                painter.drawRect(sheet.rect().adjusted(0, 0, -1, -1));
                painter.end();
                plainSheet = QIcon(QPixmap::fromImage(sheet));
            }
            icon = plainSheet;
        }
        auto* item = new QListWidgetItem(icon, QString::number(i + 1));
        item->setTextAlignment(Qt::AlignHCenter);
        m_thumbnails->addItem(item);
    }
    const QSignalBlocker blocker(m_thumbnails);
    m_thumbnails->setCurrentRow(m_current);
}

void ReportPreview::showFindBar(bool show)
{
    m_findBar->setVisible(show);
    // "Tüm sayfa" and "Sayfa genişliği" fit the room the bar leaves.
    if (m_zoom->itemData(m_zoom->currentIndex()).toDouble() < 0) {
        QTimer::singleShot(0, this, [this] { applyZoomChoice(m_zoom->currentIndex()); });
    }
    {
        const QSignalBlocker blocker(m_findButton);
        m_findButton->setChecked(show);
    }
    if (show) {
        m_findText->setFocus();
        m_findText->selectAll();
    } else {
        m_hit = -1;
        updatePage();
    }
}

void ReportPreview::searchChanged()
{
    m_hits = PageSearch::find(m_report, m_findText->text(),
                              m_matchCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive);
    m_hit = -1;
    if (m_findText->text().isEmpty()) {
        m_findResult->clear();
    } else if (m_hits.empty()) {
        m_findResult->setText(QStringLiteral("Bulunamadı"));
    } else {
        m_findResult->setText(QStringLiteral("%1 eşleşme").arg(m_hits.size()));
    }
    updatePage();
}

bool ReportPreview::findNext(bool backwards)
{
    if (m_hits.empty()) {
        if (!m_findText->text().isEmpty()) {
            m_findResult->setText(QStringLiteral("Bulunamadı"));
        }
        return false;
    }
    const int count = int(m_hits.size());
    if (m_hit < 0) {
        // The first hit from the page shown on, in the search's direction.
        m_hit = backwards ? count - 1 : 0;
        for (int i = 0; i < count; ++i) {
            const int candidate = backwards ? count - 1 - i : i;
            const int page = m_hits[size_t(candidate)].page;
            if (backwards ? page <= m_current : page >= m_current) {
                m_hit = candidate;
                break;
            }
        }
    } else {
        m_hit = (m_hit + (backwards ? count - 1 : 1)) % count;
    }
    showHit();
    return true;
}

void ReportPreview::showHit()
{
    const SearchHit& hit = m_hits[size_t(m_hit)];
    m_findResult->setText(QStringLiteral("%1 / %2").arg(m_hit + 1).arg(m_hits.size()));
    m_current = hit.page;
    {
        // Scroll so that the found text is on screen with some room around it.
        const QScopedValueRollback<bool> guard(m_scrolling, true);
        m_view->ensureVisible(hit.page, hit.rectMm);
    }
    updatePage();
}

void ReportPreview::setFileNameBase(const QString& base)
{
    m_fileNameBase = base.simplified();
}

QString ReportPreview::suggestedName(const QString& extension) const
{
    const QString base = m_fileNameBase.isEmpty() ? QStringLiteral("Rapor") : m_fileNameBase;
    return safeFileName(base, extension);
}

QString ReportPreview::askFileName(const QString& caption, const QString& suggested, const QString& filter)
{
    return Dialogs::saveFileName(this, caption, suggested, filter);
}

PreparedReport ReportPreview::chosenPages(const PageRange& range) const
{
    PreparedReport chosen;
    chosen.printerName = m_report.printerName;
    chosen.copies = m_report.copies;
    for (int index : range.pages(int(m_report.pages.size()), m_current)) {
        chosen.pages.push_back(m_report.pages[size_t(index)]);
    }
    if (chosen.pages.empty()) {
        throw Error(QStringLiteral("Aktarılacak sayfa yok!"));
    }
    return chosen;
}

bool ReportPreview::exportRtf()
{
    RtfExportOptions options = ExportSettings::rtf();
    if (!ExportOptionsDialog::ask(this, &options, int(m_report.pages.size()))) {
        return false;
    }
    try {
        PreparedReport chosen = chosenPages(options.range);
        ExportSettings::save(options);
        const QString file = askFileName(QStringLiteral("RTF dosyası"), suggestedName(QStringLiteral(".rtf")),
                                         QStringLiteral("RTF dosyası (*.rtf)"));
        if (file.isEmpty()) {
            return false;
        }
        PreviewExports::prepareRtf(&chosen, options);
        RtfExport::write(chosen, file, options.pictures);
        return true;
    } catch (const Failure& failure) {
        Dialogs::showError(this, failure.message());
        return false;
    }
}

bool ReportPreview::exportPdf()
{
    PdfExportOptions options = ExportSettings::pdf();
    if (!ExportOptionsDialog::ask(this, &options, int(m_report.pages.size()))) {
        return false;
    }
    return writePdf(options, true);
}

bool ReportPreview::quickExportPdf()
{
    return writePdf(ExportSettings::pdf(), false);
}

bool ReportPreview::writePdf(const PdfExportOptions& options, bool remember)
{
    try {
        const PreparedReport chosen = chosenPages(options.range);
        if (remember) {
            // Only choices that name pages are kept, so the quick button never inherits a broken range.
            ExportSettings::save(options);
        }
        const QString file = askFileName(QStringLiteral("PDF dosyası"), suggestedName(QStringLiteral(".pdf")),
                                         QStringLiteral("PDF dosyası (*.pdf)"));
        if (file.isEmpty()) {
            return false;
        }
        PreviewExports::writePdf(chosen, options, file);
        if (options.openAfter) {
            openExported(file);
        }
        return true;
    } catch (const Failure& failure) {
        Dialogs::showError(this, failure.message());
        return false;
    }
}

bool ReportPreview::exportBmp()
{
    BmpExportOptions options = ExportSettings::bmp();
    if (!ExportOptionsDialog::ask(this, &options, int(m_report.pages.size()))) {
        return false;
    }
    try {
        const PreparedReport chosen = chosenPages(options.range);
        ExportSettings::save(options);
        const QString file = askFileName(QStringLiteral("BMP resmi"), suggestedName(QStringLiteral(".bmp")),
                                         QStringLiteral("BMP resmi (*.bmp)"));
        if (file.isEmpty()) {
            return false;
        }
        PreviewExports::writeBmp(chosen, options, file);
        return true;
    } catch (const Failure& failure) {
        Dialogs::showError(this, failure.message());
        return false;
    }
}

bool ReportPreview::savePrepared()
{
    const QString file = askFileName(QStringLiteral("Hazırlanmış raporu kaydet"), suggestedName(QStringLiteral(".fp3")),
                                     QStringLiteral("Hazırlanmış rapor (*.fp3)"));
    if (file.isEmpty()) {
        return false;
    }
    try {
        PreparedFile::save(m_report, file);
        return true;
    } catch (const Failure& failure) {
        Dialogs::showError(this, failure.message());
        return false;
    }
}

bool ReportPreview::openPrepared()
{
    const QString file = Dialogs::openFileName(this, QStringLiteral("Hazırlanmış rapor aç"),
                                               QStringLiteral("Hazırlanmış rapor (*.fp3);;Tüm dosyalar (*)"));
    if (file.isEmpty()) {
        return false;
    }
    try {
        PreparedReport opened = PreparedFile::load(file);
        if (!mayPrepareAgain(QStringLiteral("Gösterilen sayfaların yerini %1 dosyasındaki rapor alacak.")
                                 .arg(QDir::toNativeSeparators(file)))) {
            return false;
        }
        m_current = 0;
        setPreparedReport(std::move(opened));
        return true;
    } catch (const Failure& failure) {
        Dialogs::showError(this, failure.message());
        return false;
    }
}

void ReportPreview::openExported(const QString& file)
{
    if (s_openUrl(QUrl::fromLocalFile(file))) {
        return;
    }
    // No program opens such files here: the file is still there, in its folder.
    const QString folder = QFileInfo(file).absolutePath();
    if (Dialogs::ask(this, QStringLiteral("%1 dosyasını açacak bir program bulunamadı. Dosyanın bulunduğu klasör "
                                          "açılsın mı?")
                               .arg(QDir::toNativeSeparators(file)))) {
        s_openUrl(QUrl::fromLocalFile(folder));
    }
}

void ReportPreview::setOpenUrlHook(std::function<bool(const QUrl&)> hook)
{
    s_openUrl = hook ? std::move(hook) : [](const QUrl& url) { return QDesktopServices::openUrl(url); };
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

QPageLayout ReportPreview::sheetOf(const RenderedPage& page)
{
    const QSizeF paper = page.paperMm;
    const bool landscape = paper.width() > paper.height();
    const QSizeF portrait = landscape ? paper.transposed() : paper;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter, QMarginsF(0, 0, 0, 0));
}

void ReportPreview::printTo(QPrinter& printer) const
{
    // The pages asked for: the current one, a list of pages and ranges, or all.
    std::vector<int> chosen;
    const int count = int(m_report.pages.size());
    for (int i = 0; i < count; ++i) {
        const bool wanted = printer.printRange() == QPrinter::CurrentPage ? i == m_current
                            : printer.pageRanges().isEmpty()              ? true
                                                                          : printer.pageRanges().contains(i + 1);
        if (wanted) {
            chosen.push_back(i);
        }
    }
    if (chosen.empty()) {
        return;
    }
    // Each page on a sheet of its own paper and orientation, as it was laid out.
    printer.setPageLayout(sheetOf(m_report.pages[size_t(chosen.front())]));
    QPainter painter;
    if (!painter.begin(&printer)) {
        return;
    }
    for (const int i : chosen) {
        if (i != chosen.front()) {
            printer.setPageLayout(sheetOf(m_report.pages[size_t(i)]));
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
    // All pages, the current page, or pages and ranges ("1-3, 5").
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                      QAbstractPrintDialog::PrintCurrentPage | QAbstractPrintDialog::PrintCollateCopies |
                      QAbstractPrintDialog::PrintShowPageSize);
    if (dialog.exec() == QDialog::Accepted) {
        printTo(m_printer);
    }
}

void ReportPreview::pageSetup()
{
    if (m_report.pages.empty()) {
        return;
    }
    // The dialog starts from the shown page's paper, orientation and margins.
    const RenderedPage& page = m_report.pages[size_t(std::clamp(m_current, 0, int(m_report.pages.size()) - 1))];
    QPageLayout layout = sheetOf(page);
    layout.setMinimumMargins(QMarginsF(0, 0, 0, 0));
    layout.setMargins(page.marginsMm);
    m_printer.setPageLayout(layout);
    QPageSetupDialog dialog(&m_printer, this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const QPageLayout chosen = m_printer.pageLayout();
    PageSetup setup;
    setup.paperMm = chosen.fullRect(QPageLayout::Millimeter).size();
    setup.landscape = chosen.orientation() == QPageLayout::Landscape;
    setup.marginsMm = chosen.margins(QPageLayout::Millimeter);
    applyPageSetup(setup);
}

bool ReportPreview::mayPrepareAgain(const QString& why)
{
    if (!m_pagesEdited) {
        return true;
    }
    return Dialogs::ask(this, why + QStringLiteral(" Sayfalarda \"Düzenle\" ile yapılan değişiklikler bu durumda "
                                                   "kaybolacak. Devam edilsin mi?"));
}

bool ReportPreview::applyPageSetup(const PageSetup& setup)
{
    if (!m_prepareAgain ||
        !mayPrepareAgain(QStringLiteral("Rapor yeni kâğıt, yön ve kenar boşluklarıyla yeniden hazırlanacak."))) {
        return false;
    }
    try {
        setPreparedReport(m_prepareAgain(setup));
        return true;
    } catch (const Failure& failure) {
        Dialogs::showError(this, failure.message());
        return false;
    }
}

void ReportPreview::setPageSetupHandler(std::function<PreparedReport(const PageSetup&)> prepareAgain)
{
    m_prepareAgain = std::move(prepareAgain);
    if (m_setupButton) {
        m_setupButton->setEnabled(bool(m_prepareAgain));
    }
}

void ReportPreview::setPreparedReport(PreparedReport report)
{
    m_report = std::move(report);
    m_pagesEdited = false;
    reportChanged();
}

void ReportPreview::replacePage(int index, RenderedPage page)
{
    if (index < 0 || index >= int(m_report.pages.size())) {
        return;
    }
    m_report.pages[size_t(index)] = std::move(page);
    m_pagesEdited = true;
    {
        const QScopedValueRollback<bool> guard(m_scrolling, true);
        m_view->setPages(&m_report.pages);
    }
    m_thumbnails->clear();
    m_thumbnailsFilled = false;
    if (m_sidePanel->currentIndex() == 1) {
        fillThumbnails();
    }
    searchChanged();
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
    // Maximised where a window manager does it; the whole free screen where none does.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        preview.setGeometry(screen->availableGeometry());
    }
    preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
    preview.exec();
}

} // namespace ruduzav::report
