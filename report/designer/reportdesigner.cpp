#include "report/designer/reportdesigner.h"

#include "common/dialogs.h"
#include "common/error.h"
#include "report/designer/designcommands.h"
#include "report/designer/designscene.h"
#include "report/designer/designview.h"
#include "report/designer/objectdata.h"
#include "report/designer/propertypanel.h"
#include "report/engine/reportengine.h"
#include "report/engine/templatereader.h"
#include "report/preview/reportpreview.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSaveFile>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ruduzav::report {

namespace {

const QString kObjectsMime = QStringLiteral("application/x-ruduzav-objects");

// The data tree: dragging a field carries its dataset and name.
class FieldTree : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;

protected:
    QStringList mimeTypes() const override { return {DesignScene::fieldMimeType()}; }
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override
    {
        if (items.isEmpty() || !items.front()->parent()) {
            return nullptr;
        }
        auto* data = new QMimeData;
        const QString text = items.front()->parent()->text(0) + u'\n' + items.front()->text(0);
        data->setData(DesignScene::fieldMimeType(), text.toUtf8());
        return data;
    }
};

std::unique_ptr<XmlElement> element(const char* cls, std::vector<std::pair<QByteArray, QByteArray>> attributes)
{
    auto e = std::make_unique<XmlElement>();
    e->name = cls;
    e->attributes = std::move(attributes);
    return e;
}

QByteArray mm(double value)
{
    return DesignDocument::formatNumber(value * kPxPerMm);
}

} // namespace

ReportDesigner::ReportDesigner(const QByteArray& templateBytes, QWidget* parent, TemplateLoader parents)
    : QDialog(parent), m_doc(DesignDocument::fromBytes(templateBytes, parents)), m_parents(std::move(parents))
{
    build();
}

ReportDesigner::ReportDesigner(QWidget* parent) : QDialog(parent), m_doc(DesignDocument::newReport())
{
    build();
}

ReportDesigner::~ReportDesigner()
{
    // The scene's items point into the document: they go first, without telling anyone.
    m_scene->disconnect(this);
    m_undo.disconnect(this);
    delete m_view;
    delete m_scene;
    m_scene = nullptr;
}

QAction* ReportDesigner::addAction(const QString& name, const QString& text, const QKeySequence& shortcut,
                                   const std::function<void()>& slot)
{
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [slot] { slot(); });
    QWidget::addAction(action);
    return action;
}

void ReportDesigner::build()
{
    setObjectName(QStringLiteral("frxDesigner1"));
    setWindowTitle(QStringLiteral("Rapor Tasarımcısı"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    // As large as the screen allows, title bar included.
    QSize size(1280, 860);
    if (const QScreen* screen = parent() ? parentWidget()->screen() : QGuiApplication::primaryScreen()) {
        size = size.boundedTo(screen->availableGeometry().size() - QSize(16, 48));
    }
    resize(size);

    m_scene = new DesignScene(*m_doc, m_undo, this);
    m_view = new DesignView(m_scene);
    m_inspector = new PropertyPanel(*m_doc, m_undo);

    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("araCubugu"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolbar->addAction(
        addAction(QStringLiteral("actKaydet"), QStringLiteral("Kaydet"), QKeySequence::Save, [this] { save(); }));
    toolbar->addAction(addAction(QStringLiteral("actOnizle"), QStringLiteral("Önizle"), QKeySequence(Qt::Key_F5),
                                 [this] { previewAgain(); }));
    toolbar->addSeparator();
    QAction* undo = addAction(QStringLiteral("actGeriAl"), QStringLiteral("Geri al"), QKeySequence::Undo,
                              [this] { m_undo.undo(); });
    QAction* redo =
        addAction(QStringLiteral("actYinele"), QStringLiteral("Yinele"), QKeySequence::Redo, [this] { m_undo.redo(); });
    connect(&m_undo, &QUndoStack::canUndoChanged, undo, &QAction::setEnabled);
    connect(&m_undo, &QUndoStack::canRedoChanged, redo, &QAction::setEnabled);
    undo->setEnabled(false);
    redo->setEnabled(false);
    toolbar->addAction(undo);
    toolbar->addAction(redo);
    toolbar->addSeparator();
    QAction* cut = addAction(QStringLiteral("actKes"), QStringLiteral("Kes"), QKeySequence::Cut, [this] {
        copySelection();
        deleteSelection();
    });
    QAction* copy = addAction(QStringLiteral("actKopyala"), QStringLiteral("Kopyala"), QKeySequence::Copy,
                              [this] { copySelection(); });
    QAction* pasteAction =
        addAction(QStringLiteral("actYapistir"), QStringLiteral("Yapıştır"), QKeySequence::Paste, [this] { paste(); });
    QAction* remove =
        addAction(QStringLiteral("actSil"), QStringLiteral("Sil"), QKeySequence::Delete, [this] { deleteSelection(); });
    m_selectionActions = {cut, copy, remove};
    toolbar->addAction(cut);
    toolbar->addAction(copy);
    toolbar->addAction(pasteAction);
    toolbar->addAction(remove);
    toolbar->addSeparator();

    const std::pair<const char*, std::pair<const char*, ObjectKind>> objects[] = {
        {"actMetin", {"Metin", ObjectKind::Memo}},    {"actZenginMetin", {"Zengin metin", ObjectKind::RichText}},
        {"actResim", {"Resim", ObjectKind::Picture}}, {"actCizgi", {"Çizgi", ObjectKind::Line}},
        {"actSekil", {"Şekil", ObjectKind::Shape}},   {"actBarkod", {"Barkod", ObjectKind::Barcode}},
    };
    for (const auto& [name, info] : objects) {
        const ObjectKind kind = info.second;
        toolbar->addAction(addAction(QLatin1String(name), QString::fromUtf8(info.first), QKeySequence(), [this, kind] {
            // The object goes where the user clicks next on the page.
            m_scene->placeOnNextClick(
                [this, kind](XmlElement* container, QPointF at) { insertObjectAt(kind, container, at); });
        }));
    }
    auto* bandButton = new QToolButton(toolbar);
    bandButton->setObjectName(QStringLiteral("btnBant"));
    bandButton->setText(QStringLiteral("Bant"));
    bandButton->setPopupMode(QToolButton::InstantPopup);
    auto* bandMenu = new QMenu(bandButton);
    bandMenu->setObjectName(QStringLiteral("menuBant"));
    for (BandKind kind : {BandKind::ReportTitle, BandKind::ReportSummary, BandKind::PageHeader, BandKind::PageFooter,
                          BandKind::Header, BandKind::Footer, BandKind::MasterData, BandKind::DetailData,
                          BandKind::GroupHeader, BandKind::GroupFooter, BandKind::Child}) {
        QAction* action = bandMenu->addAction(DesignDocument::bandTitle(kind));
        action->setObjectName(QStringLiteral("actBant_") + QLatin1String(DesignDocument::bandClass(kind) + 4));
        connect(action, &QAction::triggered, this, [this, kind] { insertBand(kind); });
    }
    bandButton->setMenu(bandMenu);
    toolbar->addWidget(bandButton);
    // The page: a new one, and the paper, orientation and margins of the one shown (in the inspector; a
    // double-click on a page tab does the same).
    auto* pageButton = new QToolButton(toolbar);
    pageButton->setObjectName(QStringLiteral("btnSayfa"));
    pageButton->setText(QStringLiteral("Sayfa"));
    pageButton->setPopupMode(QToolButton::InstantPopup);
    auto* pageMenu = new QMenu(pageButton);
    pageMenu->setObjectName(QStringLiteral("menuSayfa"));
    pageMenu->addAction(addAction(QStringLiteral("actSayfaAyarlari"),
                                  QStringLiteral("Sayfa ayarları (kâğıt, yön, "
                                                 "kenar boşlukları)"),
                                  QKeySequence(), [this] { inspectPage(); }));
    pageMenu->addAction(addAction(QStringLiteral("actYeniSayfa"), QStringLiteral("Yeni sayfa"), QKeySequence(),
                                  [this] { insertPage(); }));
    pageButton->setMenu(pageMenu);
    toolbar->addWidget(pageButton);
    toolbar->addSeparator();

    QAction* grid = addAction(QStringLiteral("actIzgara"), QStringLiteral("Izgara"), QKeySequence(), [this] {});
    grid->setCheckable(true);
    grid->setChecked(m_scene->gridVisible());
    connect(grid, &QAction::toggled, m_scene, &DesignScene::setGridVisible);
    QAction* snap =
        addAction(QStringLiteral("actHizala"), QStringLiteral("Izgaraya hizala"), QKeySequence(), [this] {});
    snap->setCheckable(true);
    snap->setChecked(m_scene->snapToGrid());
    connect(snap, &QAction::toggled, m_scene, &DesignScene::setSnapToGrid);
    toolbar->addAction(grid);
    toolbar->addAction(snap);
    m_zoom = new QComboBox(toolbar);
    m_zoom->setObjectName(QStringLiteral("cbYakinlik"));
    m_zoom->setEditable(true);
    m_zoom->setInsertPolicy(QComboBox::NoInsert);
    for (int percent : {25, 50, 75, 100, 150, 200, 300, 400}) {
        m_zoom->addItem(QString::number(percent) + u'%', percent / 100.0);
    }
    m_zoom->setCurrentIndex(3);
    toolbar->addWidget(new QLabel(QStringLiteral(" Yakınlık: "), toolbar));
    toolbar->addWidget(m_zoom);
    auto applyZoom = [this] {
        QString text = m_zoom->currentText();
        text.remove(u'%');
        bool ok = false;
        const double percent = text.trimmed().toDouble(&ok);
        if (ok && percent > 0) {
            m_view->setZoom(percent / 100.0);
        }
    };
    connect(m_zoom, &QComboBox::activated, this, applyZoom);
    connect(m_zoom->lineEdit(), &QLineEdit::editingFinished, this, applyZoom);
    connect(m_view, &DesignView::zoomChanged, this, [this](double zoom) {
        const QString text = QString::number(qRound(zoom * 100)) + u'%';
        if (m_zoom->currentText() != text) {
            m_zoom->setEditText(text);
        }
    });

    m_pageTabs = new QTabBar(this);
    m_pageTabs->setObjectName(QStringLiteral("sayfaSekmeleri"));
    m_pageTabs->setShape(QTabBar::RoundedSouth);
    connect(m_pageTabs, &QTabBar::currentChanged, this, [this](int index) {
        const std::vector<XmlElement*> pages = m_doc->pages();
        if (index >= 0 && index < int(pages.size()) && m_scene->page() != pages[size_t(index)]) {
            const bool pageInspected = inspectingPage();
            m_scene->showPage(pages[size_t(index)]);
            if (pageInspected) {
                inspectPage();
            }
        }
    });
    connect(m_pageTabs, &QTabBar::tabBarDoubleClicked, this, [this](int index) {
        if (index >= 0) {
            showPage(index);
            inspectPage();
        }
    });

    auto* surface = new QWidget(this);
    auto* grid2 = new QGridLayout(surface);
    grid2->setContentsMargins(0, 0, 0, 0);
    grid2->setSpacing(0);
    auto* corner = new QWidget(surface);
    corner->setFixedSize(22, 22);
    grid2->addWidget(corner, 0, 0);
    grid2->addWidget(new Ruler(Qt::Horizontal, m_view, surface), 0, 1);
    grid2->addWidget(new Ruler(Qt::Vertical, m_view, surface), 1, 0);
    grid2->addWidget(m_view, 1, 1);
    grid2->addWidget(m_pageTabs, 2, 1);

    m_dataTree = new FieldTree;
    m_dataTree->setObjectName(QStringLiteral("veriAgaci"));
    m_dataTree->setHeaderLabel(QStringLiteral("Veri kümeleri"));
    m_dataTree->setDragEnabled(true);
    m_dataTree->setDragDropMode(QAbstractItemView::DragOnly);

    auto* inspectorScroll = new QScrollArea;
    inspectorScroll->setWidget(m_inspector);
    inspectorScroll->setWidgetResizable(true);
    auto* side = new QSplitter(Qt::Vertical);
    side->addWidget(m_dataTree);
    side->addWidget(inspectorScroll);
    side->setStretchFactor(1, 2);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(side);
    splitter->addWidget(surface);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({380, 900});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    if (!m_doc->warnings().isEmpty()) {
        // A parent template that cannot be found: the page shows only the template's own objects.
        auto* warning = new QLabel(m_doc->warnings().join(u'\n'), this);
        warning->setObjectName(QStringLiteral("lblUyari"));
        warning->setWordWrap(true);
        warning->setContentsMargins(8, 4, 8, 4);
        warning->setStyleSheet(QStringLiteral("background: #FFF4CE; color: #5C4400;"));
        layout->addWidget(warning);
    }
    layout->addWidget(splitter, 1);

    connect(m_scene, &QGraphicsScene::selectionChanged, this, [this] {
        m_inspector->setElements(m_scene->selectedElements());
        updateActions();
    });
    connect(&m_undo, &QUndoStack::indexChanged, this, [this] {
        updatePageTabs();
        // A page taken out of the report is no longer shown in the inspector.
        if (inspectingPage()) {
            const std::vector<XmlElement*> pages = m_doc->pages();
            if (std::find(pages.begin(), pages.end(), m_inspector->elements().front()) == pages.end()) {
                m_inspector->setElements({});
            }
        }
        m_inspector->reload();
        updateActions();
    });
    connect(&m_undo, &QUndoStack::cleanChanged, this, [this](bool clean) {
        setWindowTitle(QStringLiteral("Rapor Tasarımcısı") + (clean ? QString() : QStringLiteral(" *")));
    });

    updatePageTabs();
    const std::vector<XmlElement*> pages = m_doc->pages();
    m_scene->showPage(pages.empty() ? nullptr : pages.front());
    updateDataTree();
    updateActions();
}

void ReportDesigner::updateActions()
{
    const bool any = !m_scene->selectedElements().empty();
    for (QAction* action : m_selectionActions) {
        action->setEnabled(any);
    }
}

bool ReportDesigner::inspectingPage() const
{
    const std::vector<XmlElement*>& shown = m_inspector->elements();
    return shown.size() == 1 && DesignDocument::isPage(*shown.front());
}

void ReportDesigner::inspectPage()
{
    XmlElement* page = m_scene->page();
    if (!page) {
        return;
    }
    m_scene->clearSelection();
    m_inspector->setElements({page});
}

void ReportDesigner::reject()
{
    const QString question =
        m_closeQuestion.isEmpty()
            ? QStringLiteral("Şablondaki değişiklikler bir dosyaya kaydedilmedi. Tasarımcı yine de "
                             "kapatılsın mı?")
            : m_closeQuestion;
    if (isModified() && !Dialogs::ask(this, question)) {
        return;
    }
    QDialog::reject();
}

void ReportDesigner::updatePageTabs()
{
    const std::vector<XmlElement*> pages = m_doc->pages();
    const QSignalBlocker blocker(m_pageTabs);
    while (m_pageTabs->count() > int(pages.size())) {
        m_pageTabs->removeTab(m_pageTabs->count() - 1);
    }
    for (size_t i = 0; i < pages.size(); ++i) {
        const QString name = m_doc->text(*pages[i], "Name", QStringLiteral("Sayfa %1").arg(i + 1));
        if (int(i) < m_pageTabs->count()) {
            m_pageTabs->setTabText(int(i), name);
        } else {
            m_pageTabs->addTab(name);
        }
        if (pages[i] == m_scene->page()) {
            m_pageTabs->setCurrentIndex(int(i));
        }
    } // The tabs keep their row under the page whatever room the window has.
    m_pageTabs->setMinimumHeight(m_pageTabs->sizeHint().height());
}

void ReportDesigner::showPage(int index)
{
    const std::vector<XmlElement*> pages = m_doc->pages();
    if (index >= 0 && index < int(pages.size())) {
        m_scene->showPage(pages[size_t(index)]);
        updatePageTabs();
    }
}

void ReportDesigner::setDataSources(std::vector<const DataSource*> sources)
{
    m_sources = std::move(sources);
    updateDataTree();
}

void ReportDesigner::updateDataTree()
{
    m_dataTree->clear();
    std::vector<std::pair<QString, QStringList>> fields;
    for (const DataSource* source : m_sources) {
        fields.emplace_back(source->name(), source->fieldNames());
    }
    // Datasets the template lists without a source here still show, without fields.
    for (const auto& [component, alias] : m_doc->datasets()) {
        const bool known = std::any_of(fields.begin(), fields.end(),
                                       [&](const auto& f) { return f.first.compare(alias, Qt::CaseInsensitive) == 0; });
        if (!known) {
            fields.emplace_back(alias, QStringList());
        }
    }
    for (const auto& [name, names] : fields) {
        auto* top = new QTreeWidgetItem(m_dataTree, {name});
        top->setFlags(Qt::ItemIsEnabled);
        for (const QString& field : names) {
            auto* item = new QTreeWidgetItem(top, {field});
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        }
        top->setExpanded(true);
    }
    m_inspector->setFieldLists(std::move(fields));
}

QString ReportDesigner::fr3FileName(const QString& fileName)
{
    return QFileInfo(fileName).suffix().compare(QLatin1String("fr3"), Qt::CaseInsensitive) == 0
               ? fileName
               : fileName + QStringLiteral(".fr3");
}

void ReportDesigner::saveTo(const QString& fileName)
{
    if (QFileInfo(fileName).suffix().compare(QLatin1String("fr3"), Qt::CaseInsensitive) != 0) {
        throw Error(QStringLiteral("Rapor yalnız .fr3 uzantılı bir dosyaya kaydedilir!"));
    }
    const QByteArray bytes = m_doc->toBytes();
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw Error(QStringLiteral("Rapor kaydedilemedi: ") + QDir::toNativeSeparators(fileName) +
                    QStringLiteral(" (") + file.errorString() + QStringLiteral(")!"));
    }
    m_lastFileName = fileName;
    m_undo.setClean();
}

bool ReportDesigner::save()
{
    const QString suggested = m_lastFileName.isEmpty() ? QStringLiteral("rapor.fr3") : m_lastFileName;
    QString fileName = Dialogs::saveFileName(this, QStringLiteral("Raporu Kaydet"), suggested,
                                             QStringLiteral("Rapor şablonları (*.fr3)"));
    if (fileName.isEmpty()) {
        return false;
    }
    try {
        saveTo(fr3FileName(fileName));
    } catch (const Failure& failure) {
        Dialogs::showError(this, failure.message());
        return false;
    }
    return true;
}

XmlElement* ReportDesigner::insertObject(ObjectKind kind)
{
    return insertObjectAt(kind, m_scene->currentContainer(), QPointF(0, 0));
}

XmlElement* ReportDesigner::insertObjectAt(ObjectKind kind, XmlElement* container, QPointF local)
{
    if (!container) {
        return nullptr;
    }
    std::unique_ptr<XmlElement> object;
    auto named = [this](const char* prefix) { return m_doc->uniqueName(QLatin1String(prefix)).toUtf8(); };
    switch (kind) {
    case ObjectKind::Memo:
        object = element("TfrxMemoView", {{"Name", named("Memo")},
                                          {"Left", "0"},
                                          {"Top", "0"},
                                          {"Width", mm(30)},
                                          {"Height", mm(5)},
                                          {"Text", QByteArray()}});
        break;
    case ObjectKind::RichText: {
        const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1254\\deff0{\\fonttbl{\\f0\\fnil\\fcharset162 Arial;}}"
                               "\\viewkind4\\uc1\\pard\\f0\\fs20 Zengin metin\\par\r\n}\r\n";
        object = element("TfrxRichView", {{"Name", named("Rich")},
                                          {"Left", "0"},
                                          {"Top", "0"},
                                          {"Width", mm(60)},
                                          {"Height", mm(15)},
                                          {"GapX", "2"},
                                          {"GapY", "1"},
                                          {"PropData", ObjectData::richWithText(QByteArray(), rtf)}});
        break;
    }
    case ObjectKind::Picture:
        object = element("TfrxPictureView", {{"Name", named("Picture")},
                                             {"Left", "0"},
                                             {"Top", "0"},
                                             {"Width", mm(25)},
                                             {"Height", mm(25)},
                                             {"HightQuality", "False"},
                                             {"Transparent", "False"},
                                             {"TransparentColor", "16777215"}});
        break;
    case ObjectKind::Line:
        object = element("TfrxLineView", {{"Name", named("Line")},
                                          {"Left", "0"},
                                          {"Top", "0"},
                                          {"Width", mm(50)},
                                          {"Height", "0"},
                                          {"Color", "0"},
                                          {"Frame.Typ", "4"}});
        break;
    case ObjectKind::Shape:
        object =
            element("TfrxShapeView",
                    {{"Name", named("Shape")}, {"Left", "0"}, {"Top", "0"}, {"Width", mm(25)}, {"Height", mm(25)}});
        break;
    case ObjectKind::Barcode:
        object = element("TfrxBarcodeView", {{"Name", named("Barcode")},
                                             {"Left", "0"},
                                             {"Top", "0"},
                                             {"Width", mm(50)},
                                             {"Height", mm(15)},
                                             {"BarType", "bcCode128"},
                                             {"Expression", QByteArray()},
                                             {"Rotation", "0"},
                                             {"ShowText", "True"},
                                             {"Text", "12345678"}});
        break;
    }
    const double left = std::max(0.0, m_scene->snapToGrid() ? m_scene->snapped(local.x()) : local.x());
    const double top = std::max(0.0, m_scene->snapToGrid() ? m_scene->snapped(local.y()) : local.y());
    for (auto& [name, value] : object->attributes) {
        if (name == "Left") {
            value = DesignDocument::formatNumber(left);
        } else if (name == "Top") {
            value = DesignDocument::formatNumber(top);
        }
    }
    return m_scene->insertObject(std::move(object), container, QStringLiteral("Nesne ekle"));
}

XmlElement* ReportDesigner::insertBand(BandKind kind)
{
    XmlElement* page = m_scene->page();
    if (!page) {
        return nullptr;
    }
    // Below the lowest band, leaving room for its caption.
    double top = kBandCaptionPx;
    for (XmlElement* band : DesignDocument::bandsOf(*page)) {
        top = std::max(top, DesignDocument::number(*band, "Top", 0) + DesignDocument::number(*band, "Height", 0) +
                                kBandCaptionPx + kPxPerMm);
    }
    const QString prefix = QLatin1String(DesignDocument::bandClass(kind) + 4);
    std::vector<std::pair<QByteArray, QByteArray>> attributes = {
        {"Name", m_doc->uniqueName(prefix).toUtf8()},
        {"Height", mm(6)},
        {"Left", "0"},
        {"Top", DesignDocument::formatNumber(top)},
        {"Width", DesignDocument::formatNumber(m_scene->printableWidth())},
    };
    if (isDataBand(kind)) {
        attributes.emplace_back("RowCount", "0");
    }
    XmlElement* raw = nullptr;
    {
        auto band = element(DesignDocument::bandClass(kind), std::move(attributes));
        raw = band.get();
        std::vector<StructureCommand::Entry> entries(1);
        entries[0].parent = page;
        entries[0].index = int(page->children.size());
        entries[0].held = std::move(band);
        m_undo.push(new StructureCommand(*m_doc, StructureCommand::Kind::Insert, std::move(entries),
                                         QStringLiteral("Bant ekle")));
    }
    m_scene->selectElements({raw});
    return raw;
}

XmlElement* ReportDesigner::insertPage()
{
    auto page = DesignDocument::newPageElement(m_doc->uniqueName(QStringLiteral("Page")));
    XmlElement* raw = page.get();
    XmlElement* root = m_doc->root();
    int index = int(root->children.size());
    const std::vector<XmlElement*> pages = m_doc->pages();
    if (!pages.empty()) {
        index = m_doc->indexOf(pages.back()) + 1;
    }
    std::vector<StructureCommand::Entry> entries(1);
    entries[0].parent = root;
    entries[0].index = index;
    entries[0].held = std::move(page);
    m_undo.push(
        new StructureCommand(*m_doc, StructureCommand::Kind::Insert, std::move(entries), QStringLiteral("Sayfa ekle")));
    m_scene->showPage(raw);
    updatePageTabs();
    return raw;
}

void ReportDesigner::deleteSelection()
{
    std::vector<XmlElement*> doomed = m_scene->selectedElements();
    // What the parent template has stays: the template can change it but not take it away.
    QStringList inherited;
    for (const XmlElement* element : doomed) {
        if (m_doc->fromParent(*element)) {
            inherited << m_doc->text(*element, "Name");
        }
    }
    if (!inherited.isEmpty()) {
        Dialogs::showError(
            this, QStringLiteral("Üst şablondan gelen nesne silinemez: %1!").arg(inherited.join(QStringLiteral(", "))));
        return;
    }
    // A band takes its child bands (the chain its "Child" names) and every object on them along.
    QStringList bands;
    int objects = 0;
    for (size_t i = 0; i < doomed.size(); ++i) {
        XmlElement* band = doomed[i];
        if (!DesignDocument::isBand(*band)) {
            continue;
        }
        bands << m_doc->text(*band, "Name");
        objects += int(DesignDocument::objectsOf(*band).size());
        const QString child = m_doc->text(*band, "Child");
        if (child.isEmpty()) {
            continue;
        }
        if (XmlElement* page = m_doc->parentOf(band)) {
            for (XmlElement* other : DesignDocument::bandsOf(*page)) {
                if (m_doc->text(*other, "Name").compare(child, Qt::CaseInsensitive) == 0 &&
                    std::find(doomed.begin(), doomed.end(), other) == doomed.end()) {
                    doomed.push_back(other);
                }
            }
        }
    }
    if (!bands.isEmpty()) {
        // Objects selected on a band that goes anyway are removed with it.
        doomed.erase(std::remove_if(doomed.begin(), doomed.end(),
                                    [&](XmlElement* e) {
                                        XmlElement* parent = m_doc->parentOf(e);
                                        return !DesignDocument::isBand(*e) && parent &&
                                               std::find(doomed.begin(), doomed.end(), parent) != doomed.end();
                                    }),
                     doomed.end());
        const QString question =
            (bands.size() == 1 ? QStringLiteral("%1 bandı").arg(bands.front())
                               : QStringLiteral("%1 bantları").arg(bands.join(QStringLiteral(", ")))) +
            QStringLiteral(" üzerindeki %1 nesne ile birlikte silinsin mi? (Geri al ile geri getirilebilir)")
                .arg(objects);
        if (!Dialogs::ask(this, question)) {
            return;
        }
    }
    std::vector<StructureCommand::Entry> entries;
    for (XmlElement* element : doomed) {
        StructureCommand::Entry entry;
        entry.element = element;
        entries.push_back(std::move(entry));
    }
    if (entries.empty()) {
        return;
    }
    m_undo.push(
        new StructureCommand(*m_doc, StructureCommand::Kind::Remove, std::move(entries), QStringLiteral("Sil")));
}

void ReportDesigner::copySelection()
{
    QByteArray bytes;
    for (XmlElement* selected : m_scene->selectedElements()) {
        if (!DesignDocument::isBand(*selected)) {
            bytes += DesignDocument::elementBytes(*selected);
        }
    }
    if (bytes.isEmpty()) {
        return;
    }
    auto* data = new QMimeData;
    data->setData(kObjectsMime, bytes);
    QApplication::clipboard()->setMimeData(data);
}

void ReportDesigner::paste()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(kObjectsMime)) {
        return;
    }
    XmlElement* container = m_scene->currentContainer();
    if (!container) {
        return;
    }
    std::vector<std::unique_ptr<XmlElement>> elements;
    try {
        elements = DesignDocument::parseFragment(data->data(kObjectsMime));
    } catch (const Failure&) {
        return;
    }
    std::vector<StructureCommand::Entry> entries;
    std::vector<XmlElement*> pasted;
    std::set<QString> taken;
    int index = int(container->children.size());
    for (auto& object : elements) {
        if (DesignDocument::isBand(*object) || DesignDocument::isPage(*object) || !object->attribute("Name")) {
            continue;
        }
        // A copy gets a name of its own and lands a little below and right of the original.
        QString prefix = QString::fromLatin1(object->name);
        prefix = prefix.startsWith(QLatin1String("Tfrx")) ? prefix.mid(4) : prefix;
        prefix.remove(QLatin1String("View"));
        const QString name = m_doc->uniqueName(prefix, taken);
        taken.insert(name);
        const double step = 2 * kPxPerMm;
        for (auto& [key, value] : object->attributes) {
            if (key == "Name") {
                value = name.toUtf8();
            } else if (key == "Left" || key == "Top") {
                double v = 0;
                TemplateReader::parseNumber(value, &v);
                value = DesignDocument::formatNumber(v + step);
            }
        }
        StructureCommand::Entry entry;
        entry.parent = container;
        entry.index = index++;
        pasted.push_back(object.get());
        entry.held = std::move(object);
        entries.push_back(std::move(entry));
    }
    if (entries.empty()) {
        return;
    }
    m_undo.push(
        new StructureCommand(*m_doc, StructureCommand::Kind::Insert, std::move(entries), QStringLiteral("Yapıştır")));
    m_scene->selectElements(pasted);
}

void ReportDesigner::previewAgain()
{
    const QByteArray bytes = m_doc->toBytes();
    if (m_previewHandler) {
        m_previewHandler(bytes);
        return;
    }
    PreparedReport prepared;
    try {
        ReportEngine engine;
        engine.setTemplateLoader(m_parents);
        engine.loadFromBytes(bytes);
        engine.setDataSources(m_sources);
        prepared = engine.prepare();
    } catch (const Failure& failure) {
        Dialogs::showError(this, failure.message());
        return;
    }
    ReportPreview::showModal(std::move(prepared), this);
}

} // namespace ruduzav::report
