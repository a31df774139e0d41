// The designer window on the offscreen platform, driven through its widgets' object names.
#include "designerfixture.h"

#include "common/dialogs.h"
#include "common/error.h"
#include "report/designer/designcommands.h"
#include "report/designer/designscene.h"
#include "report/designer/designview.h"
#include "report/designer/reportdesigner.h"
#include "report/engine/templatereader.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace ruduzav;
using namespace ruduzav::report;

namespace {

QAction* action(QWidget& window, const char* name)
{
    auto* found = window.findChild<QAction*>(QLatin1String(name));
    if (!found) {
        qFatal("action missing: %s", name);
    }
    return found;
}

template <typename W> W* widget(QWidget& window, const char* name)
{
    auto* found = window.findChild<W*>(QLatin1String(name));
    if (!found) {
        qFatal("widget missing: %s", name);
    }
    return found;
}

// Sends a mouse event to the view's viewport at a scene point.
void mouse(DesignView& view, QEvent::Type type, const QPointF& scenePos, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPoint local = view.mapFromScene(scenePos);
    const QPointF global = view.viewport()->mapToGlobal(local);
    QMouseEvent event(type, local, global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      modifiers);
    QApplication::sendEvent(view.viewport(), &event);
}

void drag(DesignView& view, const QPointF& from, const QPointF& to)
{
    mouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton);
    const int steps = 5;
    for (int i = 1; i <= steps; ++i) {
        mouse(view, QEvent::MouseMove, from + (to - from) * i / steps, Qt::LeftButton);
    }
    mouse(view, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

QPointF sceneCenter(ReportDesigner& designer, const QString& name)
{
    XmlElement* element = test::findNamed(designer.document().root(), name);
    ObjectItem* item = designer.scene().objectItem(element);
    if (!item) {
        qFatal("no item for %s", qPrintable(name));
    }
    return item->mapToScene(QRectF(QPointF(0, 0), item->size()).center());
}

double attribute(ReportDesigner& designer, const QString& name, const char* attr)
{
    XmlElement* element = test::findNamed(designer.document().root(), name);
    return element ? DesignDocument::number(*element, attr, -1) : -1;
}

} // namespace

class DesignerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        Dialogs::setRecording(true);
        Dialogs::clearShown();
    }

    void sessionMoveEditUndoSaveReadBack()
    {
        const test::Datasets data;
        const QByteArray original = test::demoTemplate();
        ReportDesigner designer(original);
        designer.setDataSources(data.all());
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        auto& view = *widget<DesignView>(designer, "tasarimAlani");

        // Drag the title 10 mm to the right and 5 mm down.
        const double left = attribute(designer, QStringLiteral("MemoBaslik"), "Left");
        const double top = attribute(designer, QStringLiteral("MemoBaslik"), "Top");
        const QPointF start = sceneCenter(designer, QStringLiteral("MemoBaslik"));
        drag(view, start, start + QPointF(10 * kPxPerMm, 5 * kPxPerMm));
        QVERIFY(std::abs(attribute(designer, QStringLiteral("MemoBaslik"), "Left") - (left + 10 * kPxPerMm)) < 0.01);
        // Snapping to the 1 mm grid: the top lands on a whole millimetre.
        const double newTop = attribute(designer, QStringLiteral("MemoBaslik"), "Top");
        QVERIFY(std::abs(newTop - top - 5 * kPxPerMm) < kPxPerMm);
        QVERIFY(std::abs(newTop / kPxPerMm - std::round(newTop / kPxPerMm)) < 1e-3);
        QCOMPARE(designer.undoStack().count(), 1);

        // The inspector shows the selected title; change its text there.
        QCOMPARE(widget<QLineEdit>(designer, "edAd")->text(), QStringLiteral("MemoBaslik"));
        QCOMPARE(widget<QPlainTextEdit>(designer, "edMetin")->toPlainText(), QStringLiteral("PATOLOJİ RAPORU"));
        widget<QPlainTextEdit>(designer, "edMetin")->setPlainText(QStringLiteral("BİYOPSİ RAPORU\nİkinci satır"));
        QTest::mouseClick(widget<QPushButton>(designer, "btnMetinUygula"), Qt::LeftButton);
        XmlElement* title = test::findNamed(designer.document().root(), QStringLiteral("MemoBaslik"));
        QCOMPARE(designer.document().text(*title, "Text"), QStringLiteral("BİYOPSİ RAPORU\r\nİkinci satır"));
        QCOMPARE(designer.undoStack().count(), 2);

        // Undo takes the text back, the move stays.
        action(designer, "actGeriAl")->trigger();
        QCOMPARE(designer.document().text(*title, "Text"), QStringLiteral("PATOLOJİ RAPORU"));
        QCOMPARE(widget<QPlainTextEdit>(designer, "edMetin")->toPlainText(), QStringLiteral("PATOLOJİ RAPORU"));
        QVERIFY(std::abs(attribute(designer, QStringLiteral("MemoBaslik"), "Left") - (left + 10 * kPxPerMm)) < 0.01);
        QVERIFY(designer.isModified());

        // Save: the name the user gives gets ".fr3".
        QTemporaryDir dir;
        Dialogs::setNextFileName(dir.filePath(QStringLiteral("kopya")));
        action(designer, "actKaydet")->trigger();
        QCOMPARE(Dialogs::shownErrors(), QStringList());
        QVERIFY(!designer.isModified());
        const QByteArray saved = test::readFile(dir.filePath(QStringLiteral("kopya.fr3")));

        // Read back: the pages are the original's, except the title, which moved.
        const PreparedReport before = test::prepareBytes(original, data);
        const PreparedReport after = test::prepareBytes(saved, data);
        auto isTitle = [](const PageItem& item) { return item.text == QStringLiteral("PATOLOJİ RAPORU"); };
        QCOMPARE(test::pageDifference(before, after, isTitle), QString());
        const auto titles = test::itemsWithText(before.pages.front(), QStringLiteral("PATOLOJİ RAPORU"));
        const auto moved = test::itemsWithText(after.pages.front(), QStringLiteral("PATOLOJİ RAPORU"));
        QCOMPARE(titles.size(), size_t(1));
        QCOMPARE(moved.size(), size_t(1));
        QVERIFY(std::abs(moved.front()->rect.left() - titles.front()->rect.left() - 10) < 0.01);
        QVERIFY(moved.front()->rect.top() > titles.front()->rect.top() + 4);

        // Nothing else in the file changed.
        const auto reread = DesignDocument::fromBytes(saved);
        const auto source = DesignDocument::fromBytes(original);
        XmlElement* sourceTitle = test::findNamed(source->root(), QStringLiteral("MemoBaslik"));
        XmlElement* savedTitle = test::findNamed(reread->root(), QStringLiteral("MemoBaslik"));
        sourceTitle->attributes = savedTitle->attributes;
        QCOMPARE(test::treeDifference(*source->root(), *reread->root()), QString());
    }

    void inheritedTemplateShowsItsParentsObjects()
    {
        const test::Datasets data;
        const QString folder = test::dataPath(QStringLiteral("templates/wild"));
        const QByteArray child = test::readFile(folder + QStringLiteral("/inherit_child.fr3"));
        const TemplateLoader parents = Inheritance::folderLoader(folder);
        ReportDesigner designer(child, nullptr, parents);
        designer.setDataSources(data.all());
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        QVERIFY(!designer.findChild<QLabel*>(QStringLiteral("lblUyari")));

        // The parent's page with its bands and objects, the child's changes and additions on them; the
        // parent's objects are marked, the child's own are not.
        DesignDocument& doc = designer.document();
        QCOMPARE(doc.pages().size(), size_t(1));
        XmlElement* kurum = test::findNamed(doc.root(), QStringLiteral("Kurum"));
        XmlElement* ad = test::findNamed(doc.root(), QStringLiteral("Ad"));
        XmlElement* grup = test::findNamed(doc.root(), QStringLiteral("Grup"));
        XmlElement* alt = test::findNamed(doc.root(), QStringLiteral("Alt"));
        QVERIFY(kurum && ad && grup && alt);
        QCOMPARE(doc.text(*kurum, "Text"), QStringLiteral("TÜRETİLMİŞ ANTET"));
        QVERIFY(designer.scene().objectItem(ad) && designer.scene().objectItem(ad)->inherited());
        QVERIFY(designer.scene().objectItem(kurum)->inherited());
        QVERIFY(!designer.scene().objectItem(grup)->inherited());
        QVERIFY(designer.scene().objectItem(alt)->toolTip().contains(QStringLiteral("Üst şablondan")));

        // Untouched, it is written as it was read: only what differs from the parent.
        const QByteArray unchanged = doc.toBytes();
        QVERIFY(unchanged.contains("<inherited ParentReport=\"inherit_base.fr3\""));
        QVERIFY(!unchanged.contains("HASTANE ANTET"));
        QVERIFY(!unchanged.contains("Name=\"Alt\""));
        auto print = [&](const QByteArray& bytes) {
            ReportEngine engine;
            engine.setTemplateLoader(parents);
            engine.loadFromBytes(bytes);
            engine.setDataSources(data.all());
            return engine.prepare();
        };
        QCOMPARE(test::pageDifference(print(child), print(unchanged)), QString());

        // A parent's object cannot be deleted; moved, it is the child's change.
        designer.scene().selectElements({alt});
        action(designer, "actSil")->trigger();
        QCOMPARE(Dialogs::shownErrors().size(), 1);
        QVERIFY(Dialogs::shownErrors().front().contains(QStringLiteral("Üst şablondan gelen nesne silinemez: Alt")));
        QVERIFY(test::findNamed(doc.root(), QStringLiteral("Alt")));
        designer.undoStack().push(
            new SetAttributesCommand(doc, {{alt, "Left", std::nullopt, QByteArray("300")}}, QStringLiteral("Taşı")));
        // A new object of the child's goes with it whole; the child's own can go.
        designer.scene().selectElements({grup});
        action(designer, "actSil")->trigger();
        QCOMPARE(Dialogs::shownErrors().size(), 1);
        QVERIFY(!test::findNamed(doc.root(), QStringLiteral("Grup")));
        const QByteArray edited = doc.toBytes();
        QVERIFY2(edited.contains("<inherited Name=\"Alt\" Left=\"300\""), edited.constData());
        QVERIFY(!edited.contains("Name=\"Grup\""));
        const PreparedReport printed = print(edited);
        QVERIFY(printed.warnings.isEmpty());
        const auto footer = test::itemsWithText(printed.pages.front(), QStringLiteral("Ana şablonun alt bilgisi"));
        QCOMPARE(footer.size(), size_t(1));
        QVERIFY(std::abs(footer.front()->rect.left() - (10 + 300 / kPxPerMm)) < 0.01);
        QVERIFY(test::itemsWithText(printed.pages.front(), QStringLiteral("TÜRETİLMİŞ ANTET")).size() == 1);
        QVERIFY(test::itemsWithText(printed.pages.front(), QStringLiteral("Grup: G0")).empty());
    }

    void inheritedTemplateWithoutItsParent()
    {
        const QString folder = test::dataPath(QStringLiteral("templates/wild"));
        const QByteArray orphan = test::readFile(folder + QStringLiteral("/inherit_orphan.fr3"));
        ReportDesigner designer(orphan, nullptr, Inheritance::folderLoader(folder));
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        auto* warning = designer.findChild<QLabel*>(QStringLiteral("lblUyari"));
        QVERIFY(warning && warning->isVisible());
        QVERIFY2(warning->text().contains(QStringLiteral("Üst şablon bulunamadı: C:\\Raporlar\\YokBoyle.fr3")),
                 qPrintable(warning->text()));
        // Written back as it came.
        QCOMPARE(designer.document().toBytes(), DesignDocument::fromBytes(orphan)->toBytes());
    }

    void keyboardDeleteCopyPaste()
    {
        ReportDesigner designer(test::demoTemplate());
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        DesignScene& scene = designer.scene();
        XmlElement* memo = test::findNamed(designer.document().root(), QStringLiteral("MemoEt0A"));
        XmlElement* band = designer.document().parentOf(memo);
        const int index = designer.document().indexOf(memo);
        const QByteArray untouched = designer.templateBytes();
        scene.selectElements({memo});
        designer.view().setFocus();

        // Arrows move by one grid step, Shift+arrows size.
        const double left = DesignDocument::number(*memo, "Left", 0);
        const double width = DesignDocument::number(*memo, "Width", 0);
        QTest::keyClick(&designer.view(), Qt::Key_Right);
        QVERIFY(std::abs(DesignDocument::number(*memo, "Left", 0) - left - kPxPerMm) < 1e-3);
        QTest::keyClick(&designer.view(), Qt::Key_Right, Qt::ShiftModifier);
        QVERIFY(std::abs(DesignDocument::number(*memo, "Width", 0) - width - kPxPerMm) < 1e-3);

        // Copy and paste: a new name, a little offset, in the same band.
        action(designer, "actKopyala")->trigger();
        action(designer, "actYapistir")->trigger();
        XmlElement* copy = test::findNamed(designer.document().root(), QStringLiteral("Memo1"));
        QVERIFY(copy);
        QCOMPARE(designer.document().parentOf(copy), band);
        QCOMPARE(designer.document().text(*copy, "Text"), QStringLiteral("Adı Soyadı"));
        QVERIFY(std::abs(DesignDocument::number(*copy, "Left", 0) - left - 3 * kPxPerMm) < 1e-3);
        QCOMPARE(scene.selectedElements(), std::vector<XmlElement*>{copy});

        // Delete, then undo everything: the bytes are the original's again.
        scene.selectElements({memo, copy});
        action(designer, "actSil")->trigger();
        QVERIFY(!test::findNamed(designer.document().root(), QStringLiteral("MemoEt0A")));
        QVERIFY(!scene.objectItem(memo));
        action(designer, "actGeriAl")->trigger();
        QCOMPARE(designer.document().indexOf(memo), index);
        QVERIFY(scene.objectItem(memo));
        while (designer.undoStack().canUndo()) {
            action(designer, "actGeriAl")->trigger();
        }
        QCOMPARE(designer.templateBytes(), untouched);
        QVERIFY(!designer.isModified());
    }

    void dragOntoAnotherBand()
    {
        ReportDesigner designer(test::demoTemplate());
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        const QByteArray untouched = designer.templateBytes();
        XmlElement* memo = test::findNamed(designer.document().root(), QStringLiteral("MemoTarihBas"));
        XmlElement* header = designer.document().parentOf(memo);
        XmlElement* footer = test::findNamed(designer.document().root(), QStringLiteral("PageFooter1"));
        BandItem* footerItem = designer.scene().bandItem(footer);
        const QPointF start = sceneCenter(designer, QStringLiteral("MemoTarihBas"));
        const QPointF target = footerItem->mapToScene(QPointF(40 * kPxPerMm, 6 * kPxPerMm));
        drag(designer.view(), start, target);

        QCOMPARE(designer.document().parentOf(memo), footer);
        QCOMPARE(designer.undoStack().count(), 1);
        ObjectItem* item = designer.scene().objectItem(memo);
        QVERIFY(item && item->isSelected());
        // Its place in the new band is where it was dropped.
        const QPointF centre = item->mapToScene(QRectF(QPointF(0, 0), item->size()).center());
        QVERIFY(QLineF(centre, target).length() < 2 * kPxPerMm);
        QVERIFY(std::abs(DesignDocument::number(*memo, "Left", 0) + item->size().width() / 2 - 40 * kPxPerMm) <
                2 * kPxPerMm);
        const PreparedReport pages = test::prepareBytes(designer.templateBytes(), test::Datasets());
        bool inFooter = false;
        for (const PageItem& printed : pages.pages.front().items) {
            inFooter |= printed.text.startsWith(QStringLiteral("Tarih:")) && printed.rect.top() > 250;
        }
        QVERIFY(inFooter);

        action(designer, "actGeriAl")->trigger();
        QCOMPARE(designer.document().parentOf(memo), header);
        QCOMPARE(designer.templateBytes(), untouched);
    }

    void bandBottomEdgeSizesTheBand()
    {
        ReportDesigner designer(test::demoTemplate());
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        const QByteArray untouched = designer.templateBytes();
        XmlElement* band = test::findNamed(designer.document().root(), QStringLiteral("ChildTani"));
        XmlElement* below = test::findNamed(designer.document().root(), QStringLiteral("ChildRapor"));
        XmlElement* above = test::findNamed(designer.document().root(), QStringLiteral("ChildMikro"));
        const double height = DesignDocument::number(*band, "Height", 0);
        const double belowTop = DesignDocument::number(*below, "Top", 0);
        const double aboveTop = DesignDocument::number(*above, "Top", 0);
        BandItem* item = designer.scene().bandItem(band);
        const QPointF edge = item->mapToScene(QPointF(item->width() - 20, item->height()));
        drag(designer.view(), edge, edge + QPointF(0, 10 * kPxPerMm));

        QVERIFY(std::abs(DesignDocument::number(*band, "Height", 0) - height - 10 * kPxPerMm) < kPxPerMm);
        const double grown = DesignDocument::number(*band, "Height", 0) - height;
        QVERIFY(std::abs(DesignDocument::number(*below, "Top", 0) - belowTop - grown) < 1e-3);
        QCOMPARE(DesignDocument::number(*above, "Top", 0), aboveTop);
        QCOMPARE(designer.undoStack().count(), 1);
        QCOMPARE(designer.undoStack().text(0), QStringLiteral("Bant yüksekliği"));
        action(designer, "actGeriAl")->trigger();
        QCOMPARE(designer.templateBytes(), untouched);
    }

    void rubberBandAndResize()
    {
        ReportDesigner designer(test::demoTemplate());
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        auto& view = designer.view();
        // A rubber band around the first row of labels in the patient box picks both of its objects.
        BandItem* band =
            designer.scene().bandItem(test::findNamed(designer.document().root(), QStringLiteral("MasterData1")));
        QVERIFY(band);
        const QPointF a = band->mapToScene(QPointF(-5 * kPxPerMm, 2.5 * kPxPerMm));
        const QPointF b = band->mapToScene(QPointF(106 * kPxPerMm, 8.7 * kPxPerMm));
        drag(view, a, b);
        QStringList names;
        for (XmlElement* e : designer.scene().selectedElements()) {
            names << designer.document().text(*e, "Name");
        }
        QCOMPARE(names, (QStringList{QStringLiteral("MemoEt0A"), QStringLiteral("MemoDeger0A")}));
        QCOMPARE(designer.undoStack().count(), 0);

        // The bottom-right handle of a single selected object sizes it.
        XmlElement* memo = test::findNamed(designer.document().root(), QStringLiteral("MemoTarihBas"));
        designer.scene().selectElements({memo});
        ObjectItem* item = designer.scene().objectItem(memo);
        const QPointF corner = item->mapToScene(QPointF(item->size().width(), item->size().height()));
        const double height = DesignDocument::number(*memo, "Height", 0);
        drag(view, corner, corner + QPointF(0, 3 * kPxPerMm));
        QVERIFY(std::abs(DesignDocument::number(*memo, "Height", 0) - height - 3 * kPxPerMm) < kPxPerMm);
        QCOMPARE(designer.undoStack().count(), 1);
        QCOMPARE(designer.undoStack().text(0), QStringLiteral("Boyutlandır"));
    }

    void insertObjectsBandsAndPages()
    {
        ReportDesigner designer;
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        // The new report's page has no band: objects go onto the page itself.
        auto* bandButton = widget<QToolButton>(designer, "btnBant");
        bandButton->menu()->findChild<QAction*>(QStringLiteral("actBant_MasterData"))->trigger();
        XmlElement* band = test::findNamed(designer.document().root(), QStringLiteral("MasterData1"));
        QVERIFY(band);
        QCOMPARE(designer.scene().selectedElements(), std::vector<XmlElement*>{band});
        // Each object goes where the next click on the page falls: into the band under it, at that point.
        int step = 0;
        for (const char* name : {"actMetin", "actZenginMetin", "actResim", "actCizgi", "actSekil", "actBarkod"}) {
            action(designer, name)->trigger();
            QVERIFY(designer.scene().placing());
            const QPointF inBand(40.0 + 20 * step++, 8.0);
            const QPoint at = designer.view().mapFromScene(designer.scene().bandItem(band)->mapToScene(inBand));
            QTest::mouseClick(designer.view().viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QVERIFY(!designer.scene().placing());
            const std::vector<XmlElement*> selected = designer.scene().selectedElements();
            QCOMPARE(selected.size(), size_t(1));
            QCOMPARE(designer.document().parentOf(selected.front()), band);
            QVERIFY2(std::abs(DesignDocument::number(*selected.front(), "Left", 0) - inBand.x()) <= kPxPerMm,
                     qPrintable(QString::number(DesignDocument::number(*selected.front(), "Left", 0))));
            designer.scene().selectElements({band});
        }
        bandButton->menu()->findChild<QAction*>(QStringLiteral("actBant_PageFooter"))->trigger();
        XmlElement* footer = test::findNamed(designer.document().root(), QStringLiteral("PageFooter1"));
        QVERIFY(footer);
        QVERIFY(DesignDocument::number(*footer, "Top", 0) >
                DesignDocument::number(*band, "Top", 0) + DesignDocument::number(*band, "Height", 0) + kBandCaptionPx);

        const Template read = designer.document().toTemplate();
        const TemplatePage& page = read.pages.front();
        QCOMPARE(page.bands.size(), size_t(2));
        std::vector<ViewKind> kinds;
        for (const View& v : page.bands.front().views) {
            kinds.push_back(v.kind);
        }
        QVERIFY(kinds.size() >= 5);
        const std::vector<ViewKind> expected{ViewKind::Memo, ViewKind::Rich, ViewKind::Picture, ViewKind::Line,
                                             ViewKind::Shape};
        QCOMPARE(std::vector<ViewKind>(kinds.begin(), kinds.begin() + 5), expected);
        QVERIFY(page.bands.front().views[1].rtf.startsWith("{\\rtf1"));
        QVERIFY(test::findNamed(designer.document().root(), QStringLiteral("Barcode1")));

        action(designer, "actYeniSayfa")->trigger();
        QCOMPARE(designer.document().pages().size(), size_t(2));
        QCOMPARE(designer.scene().page(), designer.document().pages().back());
        QCOMPARE(widget<QTabBar>(designer, "sayfaSekmeleri")->count(), 2);
        QCOMPARE(widget<QTabBar>(designer, "sayfaSekmeleri")->currentIndex(), 1);
        const Template two = designer.document().toTemplate();
        QCOMPARE(two.pages.back().paperWidth, 210.0);
        QCOMPARE(two.pages.back().leftMargin, 10.0);
        action(designer, "actGeriAl")->trigger();
        QCOMPARE(widget<QTabBar>(designer, "sayfaSekmeleri")->count(), 1);
        QCOMPARE(designer.scene().page(), designer.document().pages().front());
    }

    void dragFieldOntoBand()
    {
        const test::Datasets data;
        ReportDesigner designer(test::demoTemplate());
        designer.setDataSources(data.all());
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        auto* tree = widget<QTreeWidget>(designer, "veriAgaci");
        QTreeWidgetItem* field = nullptr;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* top = tree->topLevelItem(i);
            for (int j = 0; j < top->childCount(); ++j) {
                if (top->text(0) == QLatin1String("hastaraporu") &&
                    top->child(j)->text(0) == QLatin1String("TCKIMLIK_NO")) {
                    field = top->child(j);
                }
            }
        }
        QVERIFY(field);
        const QModelIndex index =
            tree->model()->index(tree->indexFromItem(field).row(), 0, tree->indexFromItem(field->parent()));
        std::unique_ptr<QMimeData> mime(tree->model()->mimeData({index}));
        QVERIFY(mime && mime->hasFormat(DesignScene::fieldMimeType()));

        XmlElement* footerBand = test::findNamed(designer.document().root(), QStringLiteral("PageFooter1"));
        BandItem* band = designer.scene().bandItem(footerBand);
        const QPoint at = designer.view().mapFromScene(band->mapToScene(QPointF(50 * kPxPerMm, 2 * kPxPerMm)));
        QWidget* viewport = designer.view().viewport();
        QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QVERIFY(move.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);

        const std::vector<XmlElement*> selected = designer.scene().selectedElements();
        QCOMPARE(selected.size(), size_t(1));
        XmlElement* memo = selected.front();
        QCOMPARE(designer.document().parentOf(memo), footerBand);
        QCOMPARE(designer.document().text(*memo, "DataField"), QStringLiteral("TCKIMLIK_NO"));
        QCOMPARE(designer.document().text(*memo, "DataSet"), QStringLiteral("frxdshasta"));
        QCOMPARE(designer.document().text(*memo, "Text"), QStringLiteral("[hastaraporu.\"TCKIMLIK_NO\"]"));
        QVERIFY(std::abs(DesignDocument::number(*memo, "Left", 0) - 50 * kPxPerMm) < kPxPerMm);

        // The engine prints the field's value there.
        const PreparedReport prepared = test::prepareBytes(designer.templateBytes(), data);
        QCOMPARE(test::itemsWithText(prepared.pages.front(), QStringLiteral("12345678901")).size(), size_t(1));
    }

    // Closing with changes not saved to a file asks first; "no" keeps the designer open.
    void closingWithUnsavedChangesAsks()
    {
        ReportDesigner designer(test::demoTemplate());
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        Dialogs::clearShown();
        designer.reject();
        QVERIFY(!designer.isVisible());
        QCOMPARE(Dialogs::shownQuestions(), QStringList());

        designer.show();
        designer.scene().selectElements({test::findNamed(designer.document().root(), QStringLiteral("MemoEt0A"))});
        designer.view().setFocus();
        QTest::keyClick(&designer.view(), Qt::Key_Right);
        QVERIFY(designer.isModified());
        Dialogs::setNextAnswer(false);
        QTest::keyClick(&designer, Qt::Key_Escape);
        QVERIFY(designer.isVisible());
        QCOMPARE(Dialogs::shownQuestions().size(), 1);
        QVERIFY(Dialogs::shownQuestions().front().endsWith(u'?'));
        Dialogs::setNextAnswer(true);
        QVERIFY(designer.close());
        QVERIFY(!designer.isVisible());
    }

    // Deleting a band names the child bands and objects that go with it, removes them in one step, and one
    // undo brings them all back.
    void deletingABandTakesItsChildBands()
    {
        ReportDesigner designer(test::demoTemplate());
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        const QByteArray original = designer.templateBytes();
        XmlElement* master = test::findNamed(designer.document().root(), QStringLiteral("MasterData1"));
        designer.scene().selectElements({master});
        Dialogs::clearShown();
        Dialogs::setNextAnswer(false);
        action(designer, "actSil")->trigger();
        QCOMPARE(Dialogs::shownQuestions().size(), 1);
        const QString question = Dialogs::shownQuestions().front();
        for (const char* band : {"MasterData1", "ChildMakro", "ChildMikro", "ChildTani", "ChildRapor"}) {
            QVERIFY2(question.contains(QString::fromLatin1(band)), qPrintable(question));
        }
        QCOMPARE(designer.templateBytes(), original);

        designer.scene().selectElements({master});
        Dialogs::setNextAnswer(true);
        action(designer, "actSil")->trigger();
        for (const char* band : {"MasterData1", "ChildMakro", "ChildRapor", "RichRapor"}) {
            QVERIFY(!test::findNamed(designer.document().root(), QString::fromLatin1(band)));
        }
        QVERIFY(test::findNamed(designer.document().root(), QStringLiteral("MasterData2")));
        designer.undoStack().undo();
        QCOMPARE(designer.templateBytes(), original);
    }

    // Several memos with different texts: the inspector offers no text to apply over them all; with
    // nothing selected it shows no object's values.
    void inspectorWithSeveralOrNoObjects()
    {
        ReportDesigner designer(test::demoTemplate());
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        XmlElement* first = test::findNamed(designer.document().root(), QStringLiteral("MemoEt0A"));
        XmlElement* second = test::findNamed(designer.document().root(), QStringLiteral("MemoEt0B"));
        const QString secondText = designer.document().text(*second, "Text");
        QVERIFY(designer.document().text(*first, "Text") != secondText);
        designer.scene().selectElements({first, second});
        auto* text = widget<QPlainTextEdit>(designer, "edMetin");
        auto* apply = widget<QPushButton>(designer, "btnMetinUygula");
        QVERIFY(text->toPlainText().isEmpty());
        QVERIFY(!apply->isEnabled());
        apply->click();
        QCOMPARE(designer.document().text(*second, "Text"), secondText);

        designer.scene().selectElements({});
        QVERIFY(!text->isVisible());
        QVERIFY(!widget<QDoubleSpinBox>(designer, "edGenislik")->isVisible());
    }

    // A shape's kind is chosen in the inspector, one undoable step; other objects do not offer it.
    void inspectorEditsAShapesKind()
    {
        ReportDesigner designer(test::demoTemplate());
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        XmlElement* shape = test::findNamed(designer.document().root(), QStringLiteral("ShapeHasta"));
        const QByteArray before = designer.templateBytes();
        designer.scene().selectElements({shape});
        auto* kind = widget<QComboBox>(designer, "cbSekilTuru");
        QVERIFY(kind->isVisible());
        QCOMPARE(kind->currentIndex(), int(designer.document().viewOf(*shape)->shape));
        kind->setCurrentIndex(2);
        Q_EMIT kind->activated(2);
        QCOMPARE(designer.document().text(*shape, "Shape"), QStringLiteral("skEllipse"));
        QCOMPARE(designer.document().viewOf(*shape)->shape, ShapeKind::Ellipse);
        designer.undoStack().undo();
        QCOMPARE(designer.templateBytes(), before);
        designer.scene().selectElements({test::findNamed(designer.document().root(), QStringLiteral("MemoEt0A"))});
        QVERIFY(!kind->isVisible());
    }

    // A barcode's kind and data are set in the inspector and print so.
    void inspectorEditsABarcode()
    {
        ReportDesigner designer;
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        XmlElement* barcode = designer.insertObject(ReportDesigner::ObjectKind::Barcode);
        QVERIFY(barcode);
        designer.scene().selectElements({barcode});
        auto* type = widget<QComboBox>(designer, "cbBarkodTuru");
        auto* data = widget<QLineEdit>(designer, "edBarkodVerisi");
        QVERIFY(type->isVisible() && data->isVisible());
        QCOMPARE(data->text(), QStringLiteral("12345678"));
        type->setCurrentIndex(type->findText(QStringLiteral("bcCode39")));
        Q_EMIT type->activated(type->currentIndex());
        data->selectAll();
        QTest::keyClicks(data, QStringLiteral("P2024"));
        Q_EMIT data->editingFinished();
        QCOMPARE(designer.document().text(*barcode, "BarType"), QStringLiteral("bcCode39"));
        QCOMPARE(designer.document().text(*barcode, "Text"), QStringLiteral("P2024"));
        const std::optional<View> view = designer.document().viewOf(*barcode);
        QVERIFY(view);
        QCOMPARE(view->text, QStringLiteral("P2024"));
        QCOMPARE(view->barcode.type, QStringLiteral("bcCode39"));
        designer.scene().selectElements({});
        QVERIFY(!type->isVisible());
    }

    // While a text is typed, references to a dataset or field the data lacks are named.
    void textCheckNamesUnknownFields()
    {
        const test::Datasets data;
        ReportDesigner designer(test::demoTemplate());
        designer.setDataSources(data.all());
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        designer.scene().selectElements({test::findNamed(designer.document().root(), QStringLiteral("MemoEt0A"))});
        auto* text = widget<QPlainTextEdit>(designer, "edMetin");
        auto* check = widget<QLabel>(designer, "lbMetinDenetimi");
        text->setPlainText(QStringLiteral("[hastaraporu.\"ADISOYADI\"]"));
        QVERIFY(!check->isVisible());
        text->setPlainText(QStringLiteral("[hastaraporu.\"YOK_ALAN\"] [yokkume.\"X\"]"));
        QVERIFY(check->isVisible());
        QCOMPARE(check->text(),
                 QStringLiteral("hastaraporu veri kümesinde YOK_ALAN alanı yok\nyokkume adında veri kümesi yok"));
    }

    void inspectorProperties()
    {
        const test::Datasets data;
        ReportDesigner designer(test::demoTemplate());
        designer.setDataSources(data.all());
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        // A 13 px font is 9.75 points, shown as such.
        designer.scene().selectElements({test::findNamed(designer.document().root(), QStringLiteral("MemoKurum3"))});
        auto* size = widget<QDoubleSpinBox>(designer, "edPunto");
        QCOMPARE(size->value(), 9.75);

        XmlElement* memo = test::findNamed(designer.document().root(), QStringLiteral("MemoEt0A"));
        designer.scene().selectElements({memo});
        size->setValue(12);
        Q_EMIT size->editingFinished();
        widget<QCheckBox>(designer, "chItalik")->click();
        auto* align = widget<QComboBox>(designer, "cbYatayHiza");
        align->setCurrentIndex(2);
        Q_EMIT align->activated(2);
        widget<QCheckBox>(designer, "chCerceveAlt")->click();
        auto* width = widget<QDoubleSpinBox>(designer, "edGenislik");
        width->setValue(40);
        Q_EMIT width->editingFinished();
        auto* stretch = widget<QComboBox>(designer, "cbUzama");
        stretch->setCurrentIndex(1);
        Q_EMIT stretch->activated(1);
        auto* format = widget<QComboBox>(designer, "cbBicimTuru");
        format->setCurrentIndex(2);
        Q_EMIT format->activated(2);
        auto* dataset = widget<QComboBox>(designer, "cbVeriKumesi");
        dataset->setCurrentIndex(dataset->findText(QStringLiteral("hastaraporu")));
        Q_EMIT dataset->activated(dataset->currentIndex());
        auto* field = widget<QComboBox>(designer, "cbVeriAlani");
        QVERIFY(field->findText(QStringLiteral("DOGUM_TARIHI")) > 0);
        field->setCurrentIndex(field->findText(QStringLiteral("DOGUM_TARIHI")));
        Q_EMIT field->activated(field->currentIndex());
        widget<QCheckBox>(designer, "chGorunur")->click();

        const std::optional<View> view = designer.document().viewOf(*memo);
        QVERIFY(view);
        QCOMPARE(view->font.pointSize, 12.0);
        // The family is written as the template has it, not as this machine substitutes it.
        QCOMPARE(view->font.family, QStringLiteral("Arial"));
        QVERIFY(view->font.bold && view->font.italic);
        QCOMPARE(view->hAlign, HAlign::Center);
        QCOMPARE(view->frame.sides, 8);
        QVERIFY(std::abs(view->geometry.width() - 40 * kPxPerMm) < 1e-3);
        QCOMPARE(view->stretchMode, StretchMode::ActualHeight);
        QCOMPARE(view->format.kind, DisplayFormat::Kind::DateTime);
        QCOMPARE(view->dataSetName, QStringLiteral("hastaraporu"));
        QCOMPARE(view->dataField, QStringLiteral("DOGUM_TARIHI"));
        QVERIFY(!view->visible);
        QCOMPARE(designer.undoStack().count(), 10);

        // A band shows its height and dataset.
        XmlElement* band = test::findNamed(designer.document().root(), QStringLiteral("MasterData2"));
        designer.scene().selectElements({band});
        QCOMPARE(widget<QComboBox>(designer, "cbVeriKumesi")->currentText(), QStringLiteral("imzadoktor"));
        auto* height = widget<QDoubleSpinBox>(designer, "edYukseklik");
        height->setValue(50);
        Q_EMIT height->editingFinished();
        QVERIFY(std::abs(DesignDocument::number(*band, "Height", 0) - 50 * kPxPerMm) < 1e-3);
        QVERIFY(std::abs(designer.scene().bandItem(band)->height() - 50 * kPxPerMm) < 1e-3);
    }

    void savesOnlyFr3AndNeverHalfAFile()
    {
        QCOMPARE(ReportDesigner::fr3FileName(QStringLiteral("/tmp/a")), QStringLiteral("/tmp/a.fr3"));
        QCOMPARE(ReportDesigner::fr3FileName(QStringLiteral("/tmp/a.FR3")), QStringLiteral("/tmp/a.FR3"));
        QCOMPARE(ReportDesigner::fr3FileName(QStringLiteral("/tmp/a.pdf")), QStringLiteral("/tmp/a.pdf.fr3"));
        ReportDesigner designer(test::demoTemplate());
        QTemporaryDir dir;
        try {
            designer.saveTo(dir.filePath(QStringLiteral("rapor.xml")));
            QFAIL("saved to a file that is not .fr3");
        } catch (const Error& error) {
            QVERIFY(error.message().endsWith(u'!'));
        }
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("rapor.xml"))));

        // A folder that cannot be written: the error box says so, nothing is reported as saved.
        Dialogs::setNextFileName(dir.filePath(QStringLiteral("yok/alt/rapor")));
        QVERIFY(!designer.save());
        QCOMPARE(Dialogs::shownErrors().size(), 1);
        QVERIFY(Dialogs::shownErrors().front().startsWith(QStringLiteral("Rapor kaydedilemedi")));

        // Cancelling the file dialog saves nothing.
        QVERIFY(!designer.save());
        QCOMPARE(Dialogs::shownErrors().size(), 1);
    }

    void refusesWhatIsNoTemplate()
    {
        try {
            ReportDesigner designer(QByteArray("\x1f\x8b\x08\x00garbage", 12));
            QFAIL("opened a compressed file");
        } catch (const Error& error) {
            QVERIFY(error.message().startsWith(QStringLiteral("Rapor şablonu okunamadı")));
        }
    }
};

QTEST_MAIN(DesignerTest)
#include "designer_test.moc"
