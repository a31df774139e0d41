#include "app/ufrmmain.h"

#include "app/activatetrigger.h"
#include "app/bitbutton.h"
#include "app/deliverycommand.h"
#include "app/glyphs.h"
#include "app/hotspotsplitter.h"
#include "app/layoutmemory.h"
#include "app/listcommands.h"
#include "app/printcommand.h"
#include "app/reportgrid.h"
#include "app/reportlistmodel.h"
#include "app/reportviewer.h"
#include "app/rtfclipboard.h"
#include "app/settings.h"
#include "app/signedreportfetch.h"
#include "app/statusline.h"
#include "common/dialogs.h"
#include "common/error.h"
#include "db/reportquery.h"
#include "db/search.h"
#include "db/udm.h"
#include "report/preview/reportpreview.h"
#include "report/rtf/rtfreader.h"
#include "transfer/Ufrmonline.h"
#include "transfer/ftpfetch.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QShortcut>
#include <QSplitter>
#include <QTableView>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace ruduzav {
namespace {

/// Tahoma where the workstation has it, else a face of similar width. The face is chosen once: a font
/// naming the one face the machine has is matched at once for each size, where a list of faces is tried
/// face by face, the missing ones through the system's whole fallback search. Tahoma also counts where the
/// font configuration names a face for it (an alias); the others are looked up among the installed
/// families by name, as resolving a name's aliases costs a substitution pass of the font configuration.
QFont tahomaFont()
{
    static const QString face = [] {
        const QString tahoma = QStringLiteral("Tahoma");
        if (QFontDatabase::hasFamily(tahoma)) {
            return tahoma;
        }
        QSet<QString> installed;
        for (const QString& family : QFontDatabase::families()) {
            // A family that several foundries make is listed once per foundry as "Family [Foundry]".
            const qsizetype foundry = family.indexOf(QLatin1String(" ["));
            installed.insert((foundry < 0 ? family : family.left(foundry)).toCaseFolded());
        }
        for (const QString& candidate :
             {QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")}) {
            if (installed.contains(candidate.toCaseFolded())) {
                return candidate;
            }
        }
        return tahoma;
    }();
    return QFont(face);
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
    // The window taking the focus back from another window runs the activate step again.
    m_activate = new ActivateTrigger(*this, [this] { guard([this] { FormActivate(); }); });
    column->addWidget(RzPanel1);
    column->addWidget(RzSplitter1, 1);

    FormCreate();
}

Tfrmmain::~Tfrmmain() = default;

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
    m_status = std::make_unique<StatusLine>(*lblDurum, *qrhasta, *cxGrid1DBTableView1, *grid);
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

    // The commands over the list, each in a class of its own.
    auto tell = [this](const QString& text) { setLastResult(text); };
    m_search = std::make_unique<SearchFeed>(*qrhasta, [this](const std::function<void()>& step) { guard(step); });
    connect(m_search.get(), &SearchFeed::readingChanged, this, &Tfrmmain::searchReadingChanged);
    m_delivery = std::make_unique<DeliveryCommand>(this, *qrhasta, *grid, m_search.get(), tell);
    m_print = std::make_unique<ReportPrintCommand>(
        this, *qrhasta, *grid, [this](const std::function<void()>& show) { runModal(show); }, tell);
    m_layout = std::make_unique<LayoutMemory>(*this, *RzSplitter1, *grid);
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
    m_cancelKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_cancelKey->setEnabled(false);
    connect(m_cancelKey, &QShortcut::activated, this, &Tfrmmain::cancelSearch);
    connect(btnIptal, &QPushButton::clicked, this, &Tfrmmain::cancelSearch);
    auto* again = new QShortcut(QKeySequence(Qt::Key_F5), this);
    again->setObjectName(QStringLiteral("kisayolF5"));
    connect(again, &QShortcut::activated, btnara, &QPushButton::click);
}

void Tfrmmain::saveLayout() const
{
    m_layout->save();
}

bool Tfrmmain::restoreLayout()
{
    return m_layout->restore();
}

void Tfrmmain::closeEvent(QCloseEvent* event)
{
    saveLayout();
    QMainWindow::closeEvent(event);
}

void Tfrmmain::setLastResult(const QString& text)
{
    m_status->setLastResult(text);
}

QString Tfrmmain::lastResult() const
{
    return m_status->lastResult();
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
        m_activate->arm();
        Q_EMIT started();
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
    m_search->start(m_dm->baglan, criteria);
}

void Tfrmmain::searchReadingChanged(bool reading)
{
    m_cancelKey->setEnabled(reading);
    btnIptal->setVisible(reading);
}

void Tfrmmain::cancelSearch()
{
    if (m_search->cancel()) {
        setLastResult(QStringLiteral("Arama iptal edildi"));
    }
}

void Tfrmmain::btnraporClick()
{
    m_print->run(*m_dm);
}

void Tfrmmain::RzBitBtn2Click()
{
    m_delivery->run(*m_dm);
}

void Tfrmmain::setDeliveryPace(int progressRows, int stepMs)
{
    m_delivery->setPace(progressRows, stepMs);
}

void Tfrmmain::setFinishReadProgressDelay(int ms)
{
    m_delivery->setFinishReadProgressDelay(ms);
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
    SignedReportFetch::Desktop desktop{RzLauncher1, waitBeforeLaunch, openFolder};
    SignedReportFetch fetch(
        this, *IdFTP1, {[] { return ReadSetting(QStringLiteral("IP")); }, Settings::read().ftpPort()},
        QDir::currentPath(), std::move(desktop), [this](const QString& text) { setLastResult(text); });
    fetch.setProgressDelay(m_signedProgressDelayMs);
    fetch.run(*qrhasta, grid()->selectedQueryRows());
}

void Tfrmmain::OnlineGncelle1Click()
{
    const update::UpdateServer server = Settings::read().updateServer();
    runModal([this, &server] { Tfrmonline::execute(this, server); });
}

void Tfrmmain::runModal(const std::function<void()>& show)
{
    m_activate->runModal(show);
}

} // namespace ruduzav
