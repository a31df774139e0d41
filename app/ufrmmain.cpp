#include "app/ufrmmain.h"

#include "app/backgroundwork.h"
#include "app/bitbutton.h"
#include "app/glyphs.h"
#include "app/hotspotsplitter.h"
#include "app/listcommands.h"
#include "app/reportgrid.h"
#include "app/reportlistmodel.h"
#include "app/reportviewer.h"
#include "app/rtfclipboard.h"
#include "app/settings.h"
#include "common/dialogs.h"
#include "common/error.h"
#include "db/delivery.h"
#include "db/disposal.h"
#include "db/reportquery.h"
#include "db/search.h"
#include "db/udm.h"
#include "report/pdfmerge.h"
#include "report/preview/reportpreview.h"
#include "report/rtf/rtfreader.h"
#include "report/signedreport.h"
#include "report/ufrmrapor.h"
#include "transfer/Ufrmonline.h"
#include "transfer/ftpfetch.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSet>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <limits>

namespace ruduzav {
namespace {

/// Tahoma where the workstation has it, else a face of similar width.
QFont tahomaFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Verdana"),
                      QStringLiteral("DejaVu Sans")});
    return font;
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, int left, int top)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(left, top);
    label->adjustSize();
    return label;
}

template <class Edit> Edit* makeEdit(QWidget* parent, const QString& name, int left, int top, int width)
{
    auto* edit = new Edit(parent);
    edit->setObjectName(name);
    edit->setGeometry(left, top, width, 21);
    return edit;
}

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& text, Glyph glyph)
{
    auto* button = new BitButton(QIcon(glyphPixmap(glyph, parent->devicePixelRatioF())), text, parent);
    button->setObjectName(name);
    return button;
}

} // namespace

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, QWidget* parent) : QWidget(parent)
{
    m_caption = caption;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, fontMetrics().height() / 2 + 4, 6, 2);
    row->setSpacing(4);
    for (const QString& text : items) {
        auto* button = new QRadioButton(text, this);
        button->setAttribute(Qt::WA_Hover);
        row->addWidget(button);
        m_items << button;
        // The chosen item is drawn in the group's highlight colour.
        connect(button, &QRadioButton::toggled, button, [button](bool checked) {
            QPalette palette = button->palette();
            palette.setColor(QPalette::WindowText, checked ? QColor(33, 161, 33) : QColor(Qt::black));
            button->setPalette(palette);
        });
    }
}

void RadioGroup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int top = fontMetrics().height() / 2;
    painter.setPen(QColor(28, 81, 128));
    painter.drawRect(rect().adjusted(0, top, -1, -1));
    const int captionWidth = fontMetrics().horizontalAdvance(m_caption) + 4;
    painter.fillRect(QRect(6, 0, captionWidth, fontMetrics().height()), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(8, 0, captionWidth, fontMetrics().height()), Qt::AlignLeft | Qt::AlignVCenter, m_caption);
}

int RadioGroup::itemIndex() const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->isChecked()) {
            return i;
        }
    }
    return -1;
}

void RadioGroup::setItemIndex(int index)
{
    if (index >= 0 && index < m_items.size()) {
        m_items[index]->setChecked(true);
    }
}

QRadioButton* RadioGroup::item(int index) const
{
    return m_items.value(index);
}

Tfrmmain::Tfrmmain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmmain"));
    setWindowTitle(QStringLiteral("OV Yazılım-Rapor Programı -V2016-0606-1"));
    QFont tahoma = tahomaFont();
    tahoma.setPixelSize(11);
    setFont(tahoma);
    resize(1218, 611);
    // Never wider or taller than the screen, even where no window manager maximises the window.
    if (const QScreen* shown = screen()) {
        resize(size().boundedTo(shown->availableGeometry().size()));
    }

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setCentralWidget(central);

    IdFTP1 = new FtpClient(this);
    IdFTP1->setObjectName(QStringLiteral("IdFTP1"));

    buildMenu();
    buildTopPanel();
    buildLowerArea();
    buildKeyboard();
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &Tfrmmain::noteFocusWindow);
    column->addWidget(RzPanel1);
    column->addWidget(RzSplitter1, 1);

    FormCreate();
}

Tfrmmain::~Tfrmmain()
{
    if (m_busyCursor) {
        QApplication::restoreOverrideCursor();
    }
}

void Tfrmmain::buildMenu()
{
    QMenu* sistem = menuBar()->addMenu(QStringLiteral("Sistem"));
    OnlineGncelle1 = sistem->addAction(QStringLiteral("Online Güncelle..."));
    OnlineGncelle1->setObjectName(QStringLiteral("OnlineGncelle1"));
    connect(OnlineGncelle1, &QAction::triggered, this, [this] { guard([this] { OnlineGncelle1Click(); }); });
}

void Tfrmmain::buildTopPanel()
{
    RzPanel1 = new QWidget(this);
    RzPanel1->setObjectName(QStringLiteral("RzPanel1"));
    RzPanel1->setFixedHeight(54);
    QWidget* p = RzPanel1;

    RzLabel1 = makeLabel(p, QStringLiteral("RzLabel1"), QStringLiteral("Kul Adı:"), 5, 12);
    RzLabel2 = makeLabel(p, QStringLiteral("RzLabel2"), QStringLiteral("Şifre:"), 56, 12);
    RzLabel3 = makeLabel(p, QStringLiteral("RzLabel3"), QStringLiteral("Protokol No:"), 108, 12);
    RzLabel6 = makeLabel(p, QStringLiteral("RzLabel6"), QStringLiteral("Sistem No:"), 194, 12);
    RzLabel4 = makeLabel(p, QStringLiteral("RzLabel4"), QStringLiteral("Hasta Adı Soyadı:"), 281, 12);
    RzLabel5 = makeLabel(p, QStringLiteral("RzLabel5"), QStringLiteral("Zaman Aralığı"), 446, 13);

    editkurumno = makeEdit<QLineEdit>(p, QStringLiteral("editkurumno"), 5, 27, 50);
    editsifre = makeEdit<QLineEdit>(p, QStringLiteral("editsifre"), 56, 27, 50);
    editprotokol = makeEdit<QLineEdit>(p, QStringLiteral("editprotokol"), 108, 27, 83);
    editsistemno = makeEdit<QLineEdit>(p, QStringLiteral("editsistemno"), 194, 27, 83);
    editadisoyadi = makeEdit<QLineEdit>(p, QStringLiteral("editadisoyadi"), 279, 27, 101);
    editbas = makeEdit<MaskedEdit>(p, QStringLiteral("editbas"), 382, 27, 95);
    editbit = makeEdit<MaskedEdit>(p, QStringLiteral("editbit"), 477, 27, 96);
    for (MaskedEdit* edit : {editbas, editbit}) {
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, Qt::yellow);
        edit->setPalette(palette);
    }
    // The label sits right of the start field, over the pair, as the panel was designed.
    RzLabel5->move(446, 13);

    rdteslim = new RadioGroup(QStringLiteral("Teslim Durumu"),
                              {QStringLiteral("Edildi"), QStringLiteral("Bekliyor"), QStringLiteral("Tümü")}, p);
    rdteslim->setObjectName(QStringLiteral("rdteslim"));
    rdteslim->setGeometry(576, 13, 186, 35);
    rdteslim->setItemIndex(2);

    btnara = makeButton(p, QStringLiteral("btnara"), QStringLiteral("&Bul"), Glyph::Find);
    btnara->setGeometry(768, 23, 75, 25);
    RzBitBtn1 = makeButton(p, QStringLiteral("RzBitBtn1"), QStringLiteral("&Temizle"), Glyph::Clear);
    RzBitBtn1->setGeometry(844, 23, 75, 25);
    btnrapor = makeButton(p, QStringLiteral("btnrapor"), QStringLiteral("&Raporu"), Glyph::Report);
    btnrapor->setGeometry(921, 23, 75, 25);
    RzBitBtn3 = makeButton(p, QStringLiteral("RzBitBtn3"), QStringLiteral("&E-Imzalı Raporu"), Glyph::SignedReport);
    RzBitBtn3->setGeometry(998, 23, 120, 25);

    fitTopPanel();
    m_panelGroups = {{RzLabel1, editkurumno, RzLabel2, editsifre, RzLabel3, editprotokol, RzLabel6, editsistemno,
                      RzLabel4, editadisoyadi},
                     {RzLabel5, editbas, editbit},
                     {rdteslim},
                     {btnara, RzBitBtn1, btnrapor, RzBitBtn3}};
    for (const QList<QWidget*>& group : std::as_const(m_panelGroups)) {
        for (QWidget* widget : group) {
            m_designedPlace.insert(widget, widget->geometry());
        }
    }
    RzPanel1->installEventFilter(this);

    // The panel's designed order: log-in, protocol and name, then "Bul" and "Raporu" at once; the time
    // range and the rest after them. The list, "Teslim Al" and the viewer follow.
    const QList<QWidget*> order{editkurumno, editsifre, editprotokol, editadisoyadi, btnara,   btnrapor,
                                editbas,     editbit,   editsistemno, RzBitBtn1,     rdteslim, RzBitBtn3};
    for (int i = 1; i < order.size(); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
    // Enter in any field of the panel searches.
    for (QLineEdit* edit : {editkurumno, editsifre, editprotokol, editsistemno, editadisoyadi,
                            static_cast<QLineEdit*>(editbas), static_cast<QLineEdit*>(editbit)}) {
        connect(edit, &QLineEdit::returnPressed, btnara, &QPushButton::click);
    }

    connect(btnara, &QPushButton::clicked, this, [this] { guard([this] { btnaraClick(); }); });
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] { guard([this] { RzBitBtn1Click(); }); });
    connect(btnrapor, &QPushButton::clicked, this, [this] { guard([this] { btnraporClick(); }); });
    connect(RzBitBtn3, &QPushButton::clicked, this, [this] { guard([this] { RzBitBtn3Click(); }); });
}

void Tfrmmain::fitTopPanel()
{
    // The designed positions assume Tahoma; with a wider face a control grows to show its text and the
    // controls right of it move along, keeping the designed order and grouping.
    const QFontMetrics metrics(RzPanel1->font());
    auto needed = [&](QWidget* widget) {
        if (qobject_cast<MaskedEdit*>(widget)) {
            return metrics.horizontalAdvance(QStringLiteral("00.00.0000 00:00")) + 10;
        }
        return widget->sizeHint().width();
    };
    const QList<std::pair<QWidget*, QLabel*>> row{
        {editkurumno, RzLabel1},   {editsifre, RzLabel2}, {editprotokol, RzLabel3}, {editsistemno, RzLabel6},
        {editadisoyadi, RzLabel4}, {editbas, nullptr},    {editbit, nullptr},       {rdteslim, nullptr},
        {btnara, nullptr},         {RzBitBtn1, nullptr},  {btnrapor, nullptr},      {RzBitBtn3, nullptr}};
    int shift = 0;
    for (const auto& [widget, label] : row) {
        QRect rect = widget->geometry();
        const bool isEdit = qobject_cast<QLineEdit*>(widget) && !qobject_cast<MaskedEdit*>(widget);
        const int width = isEdit ? qMax(rect.width(), label->sizeHint().width()) : qMax(rect.width(), needed(widget));
        if (label) {
            label->move(label->x() + shift, label->y());
        }
        rect.moveLeft(rect.left() + shift);
        shift += width - rect.width();
        rect.setWidth(width);
        widget->setGeometry(rect);
    }
    // "Zaman Aralığı" stands over the two time fields.
    RzLabel5->move((editbas->x() + editbit->geometry().right() - RzLabel5->width()) / 2, RzLabel5->y());
}

void Tfrmmain::flowTopPanel(int width)
{
    constexpr int kRowHeight = 48;
    constexpr int kMargin = 5;
    int dx = 0;
    int dy = 0;
    bool firstInRow = true;
    for (const QList<QWidget*>& group : std::as_const(m_panelGroups)) {
        QRect bounds;
        for (QWidget* widget : group) {
            bounds |= m_designedPlace.value(widget);
        }
        if (!firstInRow && bounds.right() - dx > width - kMargin) {
            dy += kRowHeight;
            dx = bounds.left() - kMargin;
        }
        for (QWidget* widget : group) {
            widget->setGeometry(m_designedPlace.value(widget).translated(-dx, dy));
        }
        firstInRow = false;
    }
    RzPanel1->setFixedHeight(54 + dy);
}

bool Tfrmmain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == RzPanel1 && event->type() == QEvent::Resize) {
        flowTopPanel(RzPanel1->width());
    }
    return QMainWindow::eventFilter(watched, event);
}

void Tfrmmain::buildLowerArea()
{
    // The bar's hot spot collapses the list's pane and brings it back.
    RzSplitter1 = new HotSpotSplitter(Qt::Horizontal, this);
    RzSplitter1->setObjectName(QStringLiteral("RzSplitter1"));
    RzSplitter1->setHandleWidth(7);
    RzSplitter1->setChildrenCollapsible(true);

    auto* left = new QWidget(RzSplitter1);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(0);

    qrhasta = new ReportQuery(this);
    cxGrid1DBTableView1 = new ReportListModel(qrhasta, this);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    auto* grid = new ReportGrid(left);
    grid->setObjectName(QStringLiteral("cxGrid1"));
    grid->setListModel(cxGrid1DBTableView1);
    connect(grid, &ReportGrid::rowDoubleClicked, this, [this] { cxGrid1DBTableView1DblClick(); });
    cxGrid1 = grid;
    leftColumn->addWidget(cxGrid1, 1);
    // Copying, spreadsheet export and printing of the shown rows: the list's context menu and shortcuts.
    ListCommands::Host listHost;
    listHost.guard = [this](const std::function<void()>& command) { guard(command); };
    listHost.printInfo = [this] {
        report::ListPrintInfo info;
        info.institution = editkurumno->text();
        info.timeRange = editbas->maskedText() + QStringLiteral(" - ") + editbit->maskedText();
        return info;
    };
    listHost.reportResult = [this](const QString& text) { setLastResult(text); };
    listHost.showPages = [this](report::PreparedReport pages) {
        runModal([&] { report::ReportPreview::showModal(std::move(pages), this); });
    };
    new ListCommands(grid, std::move(listHost));

    RzPanel2 = new QWidget(left);
    RzPanel2->setObjectName(QStringLiteral("RzPanel2"));
    RzPanel2->setFixedHeight(45);
    RzBitBtn2 = makeButton(RzPanel2, QStringLiteral("RzBitBtn2"), QStringLiteral("Teslim &Al"), Glyph::Deliver);
    RzBitBtn2->setFixedSize(89, 35);
    lblDurum = new QLabel(RzPanel2);
    lblDurum->setObjectName(QStringLiteral("lblDurum"));
    lblDurum->setTextFormat(Qt::PlainText);
    lblDurum->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* panelRow = new QHBoxLayout(RzPanel2);
    panelRow->setContentsMargins(7, 5, 7, 5);
    panelRow->setSpacing(10);
    panelRow->addWidget(RzBitBtn2);
    btnIptal = makeButton(RzPanel2, QStringLiteral("btnIptal"), QStringLiteral("İ&ptal"), Glyph::Clear);
    btnIptal->setToolTip(QStringLiteral("Süren aramayı durdurur (Esc)"));
    btnIptal->setFixedHeight(35);
    btnIptal->hide();
    panelRow->addWidget(lblDurum, 1);
    panelRow->addWidget(btnIptal);
    leftColumn->addWidget(RzPanel2);
    connect(cxGrid1DBTableView1, &ReportListModel::filterApplied, this, &Tfrmmain::updateStatus);
    connect(cxGrid1DBTableView1, &QAbstractItemModel::dataChanged, this, &Tfrmmain::updateStatus);
    connect(grid, &ReportGrid::selectionCountChanged, this, &Tfrmmain::updateStatus);
    connect(qrhasta, &ReportQuery::loadingChanged, this, &Tfrmmain::updateStatus);
    updateStatus();
    connect(RzBitBtn2, &QPushButton::clicked, this, [this] { guard([this] { RzBitBtn2Click(); }); });

    auto* viewer = new ReportViewer(RzSplitter1);
    connect(viewer, &ReportViewer::mousePressed, this, [this](QMouseEvent* event) { rcraporMouseDown(event); });
    rcrapor = viewer;
    rcrapor->setObjectName(QStringLiteral("rcrapor"));
    rcrapor->setReadOnly(true);
    rcrapor->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QPalette palette = rcrapor->palette();
    palette.setColor(QPalette::Base, QColor(255, 255, 225));
    rcrapor->setPalette(palette);
    QFont tahoma = tahomaFont();
    tahoma.setPointSize(8);
    rcrapor->setFont(tahoma);
    rcrapor->document()->setDefaultFont(tahoma);

    popsag = new QMenu(this);
    popsag->setObjectName(QStringLiteral("popsag"));
    Kopyala1 = popsag->addAction(QStringLiteral("&Kopyala"));
    Kopyala1->setObjectName(QStringLiteral("Kopyala1"));
    connect(Kopyala1, &QAction::triggered, this, [this] { guard([this] { Kopyala1Click(); }); });
    // The data source: the viewer follows the current row and its data.
    connect(qrhasta, &ReportQuery::dataChange, this, [this] { guard([this] { dsqrhastaDataChange(); }); });

    RzSplitter1->addWidget(left);
    RzSplitter1->addWidget(rcrapor);
    RzSplitter1->setStretchFactor(0, 57);
    RzSplitter1->setStretchFactor(1, 43);
    RzSplitter1->setSizes({692, 1218 - 692 - 7});
}

ReportGrid* Tfrmmain::grid() const
{
    return static_cast<ReportGrid*>(cxGrid1);
}

void Tfrmmain::buildKeyboard()
{
    setTabOrder(RzBitBtn3, cxGrid1);
    setTabOrder(cxGrid1, RzBitBtn2);
    setTabOrder(RzBitBtn2, rcrapor);
    m_readTimer = new QTimer(this);
    m_readTimer->setInterval(0);
    connect(m_readTimer, &QTimer::timeout, this, [this] { guard([this] { readMoreRows(); }); });
    m_cancelKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_cancelKey->setEnabled(false);
    connect(m_cancelKey, &QShortcut::activated, this, &Tfrmmain::cancelSearch);
    connect(btnIptal, &QPushButton::clicked, this, &Tfrmmain::cancelSearch);
    auto* again = new QShortcut(QKeySequence(Qt::Key_F5), this);
    again->setObjectName(QStringLiteral("kisayolF5"));
    connect(again, &QShortcut::activated, btnara, &QPushButton::click);
}

namespace {

QString layoutOrganization()
{
    return QStringLiteral("OV Yazilim");
}

std::unique_ptr<QSettings> layoutSettings()
{
    // The user's profile, never the program's folder: several users may share one workstation.
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, layoutOrganization(),
                                       QStringLiteral("RUduzav"));
}

} // namespace

void Tfrmmain::saveLayout() const
{
    const auto settings = layoutSettings();
    settings->beginGroup(QStringLiteral("AnaPencere"));
    settings->setValue(QStringLiteral("pencere"), saveGeometry());
    settings->setValue(QStringLiteral("durum"), saveState());
    settings->setValue(QStringLiteral("bolucu"), RzSplitter1->saveState());
    settings->setValue(QStringLiteral("sutunlar"), cxGrid1->horizontalHeader()->saveState());
    QStringList setByHand;
    for (int c = 0; c < ReportListModel::kColumnCount; ++c) {
        if (grid()->isWidthSetByUser(c)) {
            setByHand << QString::number(c);
        }
    }
    settings->setValue(QStringLiteral("elleGenislik"), setByHand.join(u','));
    settings->endGroup();
    settings->sync();
}

bool Tfrmmain::restoreLayout()
{
    const auto settings = layoutSettings();
    settings->beginGroup(QStringLiteral("AnaPencere"));
    const QByteArray columns = settings->value(QStringLiteral("sutunlar")).toByteArray();
    QHeaderView* header = cxGrid1->horizontalHeader();
    if (!columns.isEmpty() && header->restoreState(columns)) {
        for (int c = 0; c < ReportListModel::kColumnCount; ++c) {
            grid()->setWidthSetByUser(c, false);
        }
        const QStringList setByHand =
            settings->value(QStringLiteral("elleGenislik")).toString().split(u',', Qt::SkipEmptyParts);
        for (const QString& column : setByHand) {
            grid()->setWidthSetByUser(column.toInt(), true);
        }
        cxGrid1DBTableView1->sort(header->sortIndicatorSection(), header->sortIndicatorOrder());
    }
    RzSplitter1->restoreState(settings->value(QStringLiteral("bolucu")).toByteArray());
    const QByteArray geometry = settings->value(QStringLiteral("pencere")).toByteArray();
    restoreState(settings->value(QStringLiteral("durum")).toByteArray());
    return !geometry.isEmpty() && restoreGeometry(geometry);
}

void Tfrmmain::closeEvent(QCloseEvent* event)
{
    saveLayout();
    QMainWindow::closeEvent(event);
}

void Tfrmmain::moveToNextWaiting()
{
    const ReportListModel* model = cxGrid1DBTableView1;
    const int from = model->viewRow(qrhasta->currentIndex());
    const int n = model->rowCount();
    for (int step = 1; step < n; ++step) {
        const int r = model->queryRow((from + step) % n);
        if (qrhasta->row(r).TESLIMDURUMU.isEmpty()) {
            qrhasta->setCurrent(r);
            cxGrid1->scrollTo(cxGrid1->currentIndex());
            return;
        }
    }
}

void Tfrmmain::setLastResult(const QString& text)
{
    m_lastResult = text;
    updateStatus();
}

void Tfrmmain::updateStatus()
{
    if (!lblDurum) {
        return;
    }
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    const ReportListModel* model = cxGrid1DBTableView1;
    QStringList parts;
    if (qrhasta->isLoading()) {
        parts << QStringLiteral("Kayıtlar okunuyor: %1").arg(turkish.toString(qrhasta->rowCount()));
    } else {
        parts << QStringLiteral("%1 / %2 kayıt")
                     .arg(turkish.toString(model->rowCount()), turkish.toString(qrhasta->rowCount()));
    }
    parts << QStringLiteral("%1 bekliyor, %2 teslim alındı")
                 .arg(turkish.toString(model->waitingShown()), turkish.toString(model->deliveredShown()));
    const int selected = static_cast<int>(cxGrid1->selectionModel()->selectedRows().size());
    parts << QStringLiteral("%1 seçili").arg(turkish.toString(selected));
    if (!m_lastResult.isEmpty()) {
        parts << m_lastResult;
    }
    const QString text = parts.join(QStringLiteral("  |  "));
    lblDurum->setText(text);
    // Escaped: a tooltip would read markup in a file name as rich text.
    lblDurum->setToolTip(QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped()));
}

void Tfrmmain::guard(const std::function<void()>& command)
{
    try {
        command();
    } catch (const Failure& error) {
        Dialogs::showError(this, error.message());
    } catch (const std::exception& error) {
        Dialogs::showError(this, QString::fromUtf8(error.what()));
    }
}

void Tfrmmain::FormCreate()
{
    // The executable that the last online update left aside.
    update::removeAsideSoon(QCoreApplication::applicationDirPath());
}

void Tfrmmain::start()
{
    // The layout the user left; the first start is maximised.
    if (restoreLayout()) {
        show();
    } else {
        showMaximized();
    }
    QTimer::singleShot(0, this, [this] {
        // A failed connect is shown and the window stays usable; the activate step still runs.
        guard([this] { FormShow(); });
        guard([this] { FormActivate(); });
        m_shown = true;
    });
}

void Tfrmmain::FormShow()
{
    m_dm->baglan.disconnect();
    const Settings settings = Settings::read();
    // A settings file that cannot say where the database is gets its own message, not the driver's; the
    // address is still set, so a later command's reconnect tries it as after any failed connect.
    const QString problem = connectionSettingsProblem(settingsFilePath());
    if (!problem.isEmpty()) {
        m_dm->baglan.setAddress(settings.databaseAddress());
        throw Error(problem);
    }
    m_dm->OpenConnection(settings.databaseAddress());
    m_dm->ActivateRole();
    const QString format = QStringLiteral("dd.MM.yyyy");
    editbas->setMaskedText(today().addDays(-14).toString(format) + QStringLiteral(" 00:00"));
    editbit->setMaskedText(today().addDays(-2).toString(format) + QStringLiteral(" 23:59"));
    // A database that cannot be written still lists and prints; the clerk learns it before "Teslim Al" fails.
    if (const QString warning = m_dm->baglan.readOnlyWarning(); !warning.isEmpty()) {
        Dialogs::showInformation(this, warning);
    }
}

void Tfrmmain::FormActivate()
{
    // A credential from the settings fills its field and hides it; without one, what the user typed stays
    // and a field hidden earlier comes back, so searching never needs a restart.
    auto apply = [](const QString& value, QLineEdit* edit, QLabel* label) {
        if (!value.isEmpty()) {
            edit->setText(value);
            edit->hide();
            label->hide();
        } else if (edit->isHidden()) {
            edit->clear();
            edit->show();
            label->show();
        }
    };
    apply(ReadSetting(QStringLiteral("USER")), editkurumno, RzLabel1);
    apply(ReadSetting(QStringLiteral("PASSWORD")), editsifre, RzLabel2);
}

void Tfrmmain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isActiveWindow()) {
        return;
    }
    // The focus coming back from a modal window of the program (a message box, a progress window, a dialog)
    // is no activate step.
    const bool fromModal = m_lastWindowWasModal;
    m_lastWindowWasModal = false;
    if (m_shown && m_modalDepth == 0 && !fromModal) {
        guard([this] { FormActivate(); });
    }
}

void Tfrmmain::noteFocusWindow(QWindow* window)
{
    if (window && window != windowHandle()) {
        m_lastWindowWasModal = window->modality() != Qt::NonModal;
    }
}

void Tfrmmain::RzBitBtn1Click()
{
    editprotokol->clear();
    editsistemno->clear();
    editadisoyadi->clear();
}

void Tfrmmain::btnaraClick()
{
    SearchCriteria criteria;
    criteria.userName = editkurumno->text();
    criteria.password = editsifre->text();
    criteria.protocolNo = editprotokol->text();
    criteria.patientName = editadisoyadi->text();
    criteria.systemNo = editsistemno->text();
    criteria.rangeStart = editbas->maskedText();
    criteria.rangeEnd = editbit->maskedText();
    criteria.delivery = rdteslim->itemIndex();
    checkCredentials(criteria);
    // What the last command did belongs to the list before this search.
    setLastResult(QString());

    // A search still reading is dropped; what was shown before it stays the one to go back to.
    const bool wasLoading = m_reader != nullptr;
    if (wasLoading) {
        m_readTimer->stop();
        m_reader.reset();
        qrhasta->close();
    } else {
        m_previous = qrhasta->takeResult();
    }
    if (!m_busyCursor) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        m_busyCursor = true;
    }
    std::vector<ReportRow> first;
    bool done = false;
    try {
        m_reader = std::make_unique<SearchReader>(m_dm->baglan, *qrhasta, criteria);
        done = m_reader->read(first, m_pace.firstMs, m_pace.maxRows);
    } catch (...) {
        // A failed search leaves the list closed, as a search always did.
        endLoading();
        throw;
    }
    const ReportQuery::RowOrder order = m_reader->rowOrder();
    if (done) {
        endLoading();
        qrhasta->open(std::move(first), order);
        return;
    }
    // The first rows show at once; the rest arrive while the window stays usable.
    m_partRows = m_pace.aheadRows;
    qrhasta->openLoading(std::move(first), order);
    m_cancelKey->setEnabled(true);
    btnIptal->show();
    m_readTimer->start(m_reader->readsAhead() ? m_pace.pollMs : 0);
}

void Tfrmmain::readMoreRows()
{
    if (!m_reader) {
        m_readTimer->stop();
        return;
    }
    std::vector<ReportRow> rows;
    bool done = false;
    QElapsedTimer took;
    took.start();
    try {
        if (m_reader->readsAhead()) {
            const int most = m_pace.maxRows >= 0 ? m_pace.maxRows : m_partRows;
            done = m_reader->read(rows, 0, most);
            // Rows still waiting are taken at the next turn of the event loop.
            m_readTimer->setInterval(static_cast<int>(rows.size()) >= most ? 0 : m_pace.pollMs);
        } else {
            done = m_reader->read(rows, m_pace.chunkMs, m_pace.maxRows);
        }
    } catch (...) {
        // Never a half list shown as the whole result.
        qrhasta->close();
        endLoading();
        throw;
    }
    const int taken = static_cast<int>(rows.size());
    qrhasta->append(std::move(rows));
    // Rows put between rows already shown cost more the longer the list is: the next part is sized so that
    // taking it in keeps near partMs (the window paints in between).
    if (m_reader && m_reader->readsAhead() && m_pace.maxRows < 0 && taken >= 100) {
        const double ms = static_cast<double>(took.nsecsElapsed()) / 1e6;
        if (ms > 0.1) {
            m_partRows = qBound(200, static_cast<int>(taken * m_pace.partMs / ms), m_pace.aheadRows);
        }
    }
    if (done) {
        endLoading();
        qrhasta->finishLoading();
    }
}

void Tfrmmain::endLoading()
{
    m_readTimer->stop();
    m_reader.reset();
    // The result shown before the search is no longer needed for a cancel; a large one is freed aside.
    Disposal::dropAside(std::move(m_previous));
    m_previous = ReportQuery::Result();
    m_cancelKey->setEnabled(false);
    btnIptal->hide();
    if (m_busyCursor) {
        m_busyCursor = false;
        QApplication::restoreOverrideCursor();
    }
}

void Tfrmmain::cancelSearch()
{
    if (!m_reader) {
        return;
    }
    m_readTimer->stop();
    m_reader.reset();
    ReportQuery::Result previous = std::move(m_previous);
    endLoading();
    qrhasta->restore(std::move(previous));
    setLastResult(QStringLiteral("Arama iptal edildi"));
}

void Tfrmmain::btnraporClick()
{
    const std::vector<int> rows = grid()->selectedQueryRows();
    if (rows.size() > 1) {
        std::vector<Tfrmrapor::Job> jobs;
        for (const int r : rows) {
            const ReportRow& row = qrhasta->row(r);
            if (row.KODU) {
                jobs.push_back({*row.KODU, row.DOKTOR_KODU});
            }
        }
        runModal([&] { printReports(*m_dm, this, jobs); });
        setLastResult(QStringLiteral("%1 rapor önizlendi").arg(jobs.size()));
        return;
    }
    const ReportRow* row = qrhasta->currentRow();
    if (!row) {
        throw Error(QStringLiteral("Rapor Seçiniz!"));
    }
    const std::optional<double> kodu = row->KODU;
    const std::optional<double> doktorKodu = row->DOKTOR_KODU;
    runModal([&] { printReport(*m_dm, this, kodu, doktorKodu); });
}

bool Tfrmmain::finishReadBeforeWriting()
{
    // The row the viewer shows is the one to mark, whatever rows arrive before it; chosen rows stay chosen
    // as the list takes the rest in (the clerk's input waits meanwhile).
    qrhasta->keepCurrent();
    const bool waited = waitWithProgress(
        this, [this] { return m_reader == nullptr; },
        [this] {
            return WaitView{QStringLiteral("Teslim almadan önce aramanın kalan kayıtları okunuyor:"),
                            qrhasta->rowCount(), 0};
        },
        m_finishReadShowAfterMs);
    if (!waited) {
        setLastResult(QStringLiteral("Teslim alma iptal edildi"));
        return false;
    }
    // A read that failed said so and left the list closed: nothing to mark.
    return qrhasta->isOpen();
}

void Tfrmmain::RzBitBtn2Click()
{
    // The embedded engine lets no one write a file while a read of it is open: a search still reading
    // ahead ends first, with the window answering, then the reports are marked.
    if (m_reader && m_reader->readsAhead() && !finishReadBeforeWriting()) {
        return;
    }
    const std::vector<int> rows = grid()->selectedQueryRows();
    if (rows.size() > 1) {
        deliverRows(rows);
        return;
    }
    markDelivered(*m_dm, *qrhasta);
    setLastResult(QStringLiteral("1 rapor teslim alındı"));
    // The clerk works down the waiting reports.
    moveToNextWaiting();
}

void Tfrmmain::deliverRows(const std::vector<int>& rows)
{
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    DeliveryRun run(*m_dm, *qrhasta, rows);
    if (run.toMark() == 0) {
        const QString text = QStringLiteral("Seçilen %1 raporun hepsi zaten teslim alınmış; teslim tarihleri "
                                            "değiştirilmedi.")
                                 .arg(turkish.toString(run.alreadyReceived()));
        setLastResult(QStringLiteral("Teslim alınacak rapor yok"));
        Dialogs::showInformation(this, text);
        return;
    }
    QString question = QStringLiteral("Seçilen %1 rapor teslim alınacak.").arg(turkish.toString(run.toMark()));
    if (run.alreadyReceived() > 0) {
        question += QStringLiteral("\n%1 rapor zaten teslim alınmış; onların teslim tarihleri değiştirilmeyecek.")
                        .arg(turkish.toString(run.alreadyReceived()));
    }
    question += QStringLiteral("\n\nDevam edilsin mi?");
    if (!Dialogs::ask(this, question)) {
        setLastResult(QStringLiteral("Teslim alma iptal edildi"));
        return;
    }
    if (run.toMark() < m_deliveryProgressRows) {
        const QCursor busy(Qt::WaitCursor);
        QApplication::setOverrideCursor(busy);
        run.step(std::numeric_limits<int>::max());
        QApplication::restoreOverrideCursor();
    } else {
        // Many rows: a few at a time between the window's events, with progress and a cancel.
        QProgressDialog progress(QStringLiteral("Raporlar teslim alınıyor..."), QStringLiteral("İptal"), 0,
                                 run.toMark(), this);
        progress.setObjectName(QStringLiteral("teslimIlerleme"));
        progress.setWindowTitle(QStringLiteral("Teslim Al"));
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(0);
        progress.setAutoClose(false);
        progress.setAutoReset(false);
        progress.setValue(0);
        while (!run.finished()) {
            if (progress.wasCanceled()) {
                run.cancel();
                break;
            }
            run.step(m_deliveryStepMs);
            progress.setLabelText(QStringLiteral("Raporlar teslim alınıyor: %1 / %2")
                                      .arg(turkish.toString(run.done()), turkish.toString(run.toMark())));
            progress.setValue(run.done());
            QCoreApplication::processEvents();
        }
    }
    const DeliveryOutcome outcome = run.outcome();
    QString status = QStringLiteral("%1 rapor teslim alındı").arg(turkish.toString(outcome.delivered));
    if (outcome.skipped > 0) {
        status += QStringLiteral(", %1 zaten alınmıştı").arg(turkish.toString(outcome.skipped));
    }
    if (outcome.notDone > 0) {
        status += QStringLiteral(", %1 işlenmedi (iptal)").arg(turkish.toString(outcome.notDone));
    }
    if (!outcome.failures.isEmpty()) {
        status += QStringLiteral(", %1 hata").arg(turkish.toString(outcome.failures.size()));
    }
    setLastResult(status);
    Dialogs::showInformation(this, outcome.summary());
}

void Tfrmmain::dsqrhastaDataChange()
{
    const ReportRow* row = qrhasta->currentRow();
    if (!row) {
        rcrapor->clear();
        return;
    }
    // Institutions with a report name of their own read the web version of the text.
    rtf::loadReportText(row->RAPORADI.isEmpty() ? row->raporText() : row->raporwebText(), rcrapor->document());
}

void Tfrmmain::cxGrid1DBTableView1DblClick()
{
    btnrapor->click();
}

void Tfrmmain::rcraporMouseDown(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        popsag->popup(QCursor::pos());
    }
}

void Tfrmmain::Kopyala1Click()
{
    const QTextDocumentFragment selection = rcrapor->textCursor().selection();
    if (selection.isEmpty()) {
        return;
    }
    QGuiApplication::clipboard()->setMimeData(richTextMimeData(selection));
}

void Tfrmmain::RzBitBtn3Click()
{
    SignedReportCommand command(
        *IdFTP1, [] { return ReadSetting(QStringLiteral("IP")); }, Settings::read().ftpPort(), QDir::currentPath(),
        RzLauncher1, waitBeforeLaunch);
    const std::vector<int> rows = grid()->selectedQueryRows();
    if (rows.size() > 1) {
        fetchSignedReports(command, rows);
        return;
    }
    const ReportRow* row = qrhasta->currentRow();
    const QString path = command.run(row ? SignedReportRow::from(*row) : SignedReportRow());
    setLastResult(QStringLiteral("E-imzalı rapor indirildi: %1").arg(QFileInfo(path).fileName()));
    if (!command.opened()) {
        offerFolder(path);
    }
}

void Tfrmmain::offerFolder(const QString& path)
{
    // Without a PDF viewer nothing opens; the clerk still learns where the file is.
    const QString folder = QFileInfo(path).absolutePath();
    if (Dialogs::ask(this, QStringLiteral("E-imzalı rapor kaydedildi:\n%1\n\nBu bilgisayarda PDF dosyasını açacak bir "
                                          "program bulunamadı. Dosyanın klasörü açılsın mı?")
                               .arg(Dialogs::wrappablePath(path)))) {
        if (openFolder) {
            openFolder(folder);
        } else {
            QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        }
    }
}

void Tfrmmain::fetchSignedReports(SignedReportCommand& command, const std::vector<int>& rows)
{
    QStringList saved;
    QStringList unsignedRows;
    QStringList failed;
    QSet<double> seen;
    const QCursor busy(Qt::WaitCursor);
    QApplication::setOverrideCursor(busy);
    for (const int r : rows) {
        const ReportRow& row = qrhasta->row(r);
        if (row.RAPORKODU && seen.contains(*row.RAPORKODU)) {
            continue;
        }
        if (row.RAPORKODU) {
            seen.insert(*row.RAPORKODU);
        }
        const QString name =
            QStringLiteral("%1 (%2)").arg(row.ADISOYADI.trimmed(), signedreport::keyText(row.RAPORKODU));
        if (!ReportListModel::isSigned(row)) {
            unsignedRows << name;
            continue;
        }
        try {
            saved << command.download(SignedReportRow::from(row));
        } catch (const Failure& failure) {
            failed << name + QStringLiteral(": ") + failure.message();
        }
    }
    QApplication::restoreOverrideCursor();

    QString summary = QStringLiteral("%1 e-imzalı rapor indirildi: %2")
                          .arg(saved.size())
                          .arg(Dialogs::wrappablePath(QDir::currentPath()));
    if (!unsignedRows.isEmpty()) {
        summary += QStringLiteral("\n\nE-imzalı olmadığı için atlanan %1 rapor:\n").arg(unsignedRows.size()) +
                   unsignedRows.join(u'\n');
    }
    if (!failed.isEmpty()) {
        summary += QStringLiteral("\n\nİndirilemeyen %1 rapor:\n").arg(failed.size()) + failed.join(u'\n');
    }
    setLastResult(QStringLiteral("%1 e-imzalı rapor indirildi").arg(saved.size()));
    if (saved.size() < 2) {
        Dialogs::showInformation(this, summary);
        return;
    }
    if (!Dialogs::ask(this,
                      summary + QStringLiteral("\n\nİndirilen raporlar tek bir PDF dosyasında birleştirilsin mi?"))) {
        return;
    }
    const QString suggested =
        QDir::current().filePath(QStringLiteral("E-Imzali_Raporlar_%1.pdf")
                                     .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"))));
    const QString target = Dialogs::saveFileName(this, QStringLiteral("Birleştirilmiş PDF"), suggested,
                                                 QStringLiteral("PDF dosyası (*.pdf)"));
    if (target.isEmpty()) {
        return;
    }
    mergePdfFiles(saved, target);
    setLastResult(
        QStringLiteral("%1 e-imzalı rapor birleştirildi: %2").arg(saved.size()).arg(QFileInfo(target).fileName()));
    const bool opened = RzLauncher1 ? RzLauncher1(target) : QDesktopServices::openUrl(QUrl::fromLocalFile(target));
    if (!opened) {
        offerFolder(target);
    }
}

void Tfrmmain::OnlineGncelle1Click()
{
    const update::UpdateServer server = Settings::read().updateServer();
    runModal([this, &server] { Tfrmonline::execute(this, server); });
}

void Tfrmmain::runModal(const std::function<void()>& show)
{
    // The main window getting the focus back from a modal window is no activate step; the activation
    // arrives after the modal loop has returned, so the count drops only once pending events are through.
    ++m_modalDepth;
    try {
        show();
    } catch (...) {
        QTimer::singleShot(0, this, [this] { --m_modalDepth; });
        throw;
    }
    QTimer::singleShot(0, this, [this] { --m_modalDepth; });
}

} // namespace ruduzav
