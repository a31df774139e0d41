/*
 * Shows one report page as an editable graphics scene and turns mouse, key and drop edits into
 * undo commands on the DesignDocument. The DesignScene makes one BandItem per band of the page and
 * one ObjectItem per object, with band objects as children of their BandItem and page objects
 * under a plain layer item. Items only change their own position and size while the user works; on
 * release or keypress the scene compares them with the element attributes and pushes
 * SetAttributesCommand, ReparentCommand or StructureCommand. Document signals then mark elements
 * changed or request a rebuild, and flush applies that whenever the undo stack's index changes.
 * Items keep raw element pointers and a scene reference, and every rebuild deletes and recreates
 * all of them.
 */
#include "report/designer/designscene.h"

#include "report/designer/designcommands.h"
#include "report/engine/bandlayout.h"
#include "report/engine/pagepainter.h"
#include "report/engine/textblock.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPolygonF>
#include <QStyleOptionGraphicsItem>
#include <QUndoStack>
#include <cmath>

namespace ruduzav::report {

namespace {

// Objects draw their texts as written: nothing is ever looked up.
class NoNames : public NameResolver
{
public:
    // Answers false for every name without writing the out value.
    bool resolve(const QString&, QVariant*) override { return false; }
};

// Extra room, in scene pixels, around a selected object for its handles; handleSize never exceeds
// twice this.
constexpr double kItemMargin = 4.0;
const QColor kSelection(0x1E, 0x6F, 0xD9);

// Returns the horizontal scale of the first view, or 1.0 when there is none. The 0.05 floor keeps
// divisions by it bounded: at zoom 0.5, handleSize gets 6 / 0.5 = 12, then clamps that to 8.
double viewScale(const QGraphicsScene& scene)
{
    const QList<QGraphicsView*> views = scene.views();
    return views.isEmpty() ? 1.0 : std::max(0.05, views.first()->transform().m11());
}

// Differences up to 0.0005 are ignored, so a value that only changed by rounding when written as
// text is not pushed as an edit.
bool differs(double a, double b)
{
    return std::abs(a - b) > 0.0005;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------

ObjectItem::ObjectItem(DesignScene& scene, XmlElement* element, QGraphicsItem* parent)
    : QGraphicsItem(parent), m_scene(scene), m_element(element)
{
    // ItemSendsGeometryChanges is what makes itemChange receive ItemPositionChange, which the grid
    // snapping relies on.
    setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges | ItemIsFocusable);
    setAcceptHoverEvents(true);
    // Drawn straight onto the view: text that Windows draws into an item's transparent cache comes out
    // heavier than printed. Without the cache a dragged object's frame still takes well under a millisecond.
    setCacheMode(NoCache);
    // All shown state comes from the element, so the constructor and later document changes share
    // the same path.
    refresh();
}

// Rereads position, size, visibility and inheritance from the element. The object's view is then
// laid out alone through BandLayout, in a band exactly its own size, and the resulting page items
// are kept for paint.
void ObjectItem::refresh()
{
    // The bounding rect depends on m_size, so the scene must be told before it changes.
    prepareGeometryChange();
    const DesignDocument& doc = m_scene.document();
    m_className = QString::fromLatin1(m_element->name);
    setPos(DesignDocument::number(*m_element, "Left", 0), DesignDocument::number(*m_element, "Top", 0));
    m_size = QSizeF(std::max(0.0, DesignDocument::number(*m_element, "Width", 0)),
                    std::max(0.0, DesignDocument::number(*m_element, "Height", 0)));
    // Only the text "False", in any case, hides the object; a missing or other value keeps it
    // visible.
    m_visible = doc.text(*m_element, "Visible").compare(QLatin1String("False"), Qt::CaseInsensitive) != 0;
    m_inherited = doc.fromParent(*m_element);
    setToolTip(m_inherited ? QStringLiteral("Üst şablondan: ") + doc.text(*m_element, "Name") : QString());
    m_items.clear();
    m_hasFrame = false;
    std::optional<View> view = doc.viewOf(*m_element);
    m_known = view.has_value();
    if (view) {
        View v = std::move(*view);
        // Expressions, the data field, stretching and shrinking are switched off so the designer
        // shows the static design-time box. Moving the geometry to 0,0 makes the laid-out items
        // local to this item.
        v.allowExpressions = false;
        v.dataField.clear();
        v.visible = true;
        v.printable = true;
        v.stretchMode = StretchMode::DontStretch;
        v.canShrink = false;
        v.geometry.moveTopLeft(QPointF(0, 0));
        // Objects that draw their own edges (a frame side, a line or a shape) skip the dotted
        // placeholder outline in paint.
        m_hasFrame = v.frame.sides != 0 || v.kind == ViewKind::Line || v.kind == ViewKind::Shape;
        NoNames names;
        BandLayout::Context context;
        context.names = &names;
        // Layout warnings are discarded here.
        context.warn = [](const QString&) {};
        const std::vector<View> one{std::move(v)};
        BandInstance instance = BandLayout::layoutViews(
            one, one.front().geometry.height(), one.front().geometry.width(), false, QColor(), FrameSpec(), context);
        m_items = std::move(instance.items);
        // A picture without image data would draw nothing, so it falls back to the labelled box.
        if (one.front().kind == ViewKind::Picture && one.front().imageData.isEmpty()) {
            m_known = false;
        }
    }
    update();
}

// Negative sizes are clamped to 0, so shrinking past zero through nudge stops there.
void ObjectItem::setSize(const QSizeF& size)
{
    prepareGeometryChange();
    m_size = QSizeF(std::max(0.0, size.width()), std::max(0.0, size.height()));
    update();
}

QRectF ObjectItem::boundingRect() const
{
    // Room for the handles only while selected: a rubber band takes objects whose bounds it contains.
    const double margin = isSelected() ? kItemMargin : 1.0;
    // An unselected object keeps a 1 px margin; selecting it grows the rect by kItemMargin on each
    // side.
    return QRectF(QPointF(0, 0), m_size).adjusted(-margin, -margin, margin, margin);
}

QPainterPath ObjectItem::shape() const
{
    // The object itself picks clicks; a selected one also its handles. Lines get a little thickness.
    QPainterPath path;
    if (isSelected()) {
        path.addRect(boundingRect());
    } else {
        // A width or height below 3 px is widened by 1.5 on each side. A 100 × 0 line therefore
        // picks clicks in a 100 × 3 strip.
        path.addRect(QRectF(QPointF(0, 0), m_size)
                         .adjusted(m_size.width() < 3 ? -1.5 : 0, m_size.height() < 3 ? -1.5 : 0,
                                   m_size.width() < 3 ? 1.5 : 0, m_size.height() < 3 ? 1.5 : 0));
    }
    return path;
}

// Keeps handles about 6 screen pixels wide, measured in scene units. At scale 1 that is 6, at
// scale 3 it reaches the floor of 2, and at scale 0.5 it is capped at 8.
double ObjectItem::handleSize() const
{
    return std::clamp(6.0 / viewScale(m_scene), 2.0, 2 * kItemMargin);
}

void ObjectItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    Q_UNUSED(option);
    Q_UNUSED(widget);
    const QRectF body(QPointF(0, 0), m_size);
    painter->save();
    if (!m_visible) {
        painter->setOpacity(0.45);
    }
    if (m_known) {
        painter->save();
        // The laid-out items use layout units; scaling by the ratio of the two per-millimetre
        // constants brings them into scene pixels.
        painter->scale(kPxPerMm / kUnitsPerMm, kPxPerMm / kUnitsPerMm);
        for (const PageItem& item : m_items) {
            PagePainter::paintItem(painter, item);
        }
        painter->restore();
    } else {
        // Objects the engine does not draw keep a labelled box, so they can still be placed.
        painter->fillRect(body, QColor(0xFF, 0xF8, 0xDC));
        // Fallback drawing: a fill with the class name, minus a leading "Tfrx", centred and
        // wrapped inside the object's box.
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(9);
        painter->setFont(font);
        painter->setPen(QColor(0x80, 0x60, 0x20));
        QString label = m_className;
        if (label.startsWith(QLatin1String("Tfrx"))) {
            label = label.mid(4);
        }
        painter->drawText(body, Qt::AlignCenter | Qt::TextWordWrap, label);
    }
    // The dotted outline marks objects that would otherwise have no visible edge.
    if (!m_hasFrame || !m_known) {
        QPen pen(QColor(0x9A, 0x9A, 0x9A), 0, Qt::DotLine);
        pen.setCosmetic(true);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(body);
    }
    // Restoring here ends the reduced opacity, so the inherited corner and the selection marks are
    // drawn at full strength even on hidden objects.
    painter->restore();
    if (m_inherited) {
        // The parent template's object: a small violet corner.
        const double side = std::min({8.0, m_size.width(), m_size.height()});
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0x8E, 0x44, 0xAD));
        painter->drawPolygon(
            QPolygonF({body.topLeft(), body.topLeft() + QPointF(side, 0), body.topLeft() + QPointF(0, side)}));
    }
    if (isSelected()) {
        QPen pen(kSelection, 0);
        pen.setCosmetic(true);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(body);
        const double h = handleSize();
        painter->setBrush(kSelection);
        // Handles are numbered clockwise from the top-left corner (0) to the left middle (7).
        // handleAt, mouseMoveEvent and the cursor table in hoverMoveEvent all use this order.
        const QPointF points[] = {body.topLeft(),     QPointF(body.center().x(), body.top()),
                                  body.topRight(),    QPointF(body.right(), body.center().y()),
                                  body.bottomRight(), QPointF(body.center().x(), body.bottom()),
                                  body.bottomLeft(),  QPointF(body.left(), body.center().y())};
        for (const QPointF& p : points) {
            painter->drawRect(QRectF(p.x() - h / 2, p.y() - h / 2, h, h));
        }
    }
}

// Returns the first handle whose square contains the item-local point, or -1. When handles overlap
// on a tiny object, the lower index wins. An unselected object has no handles.
int ObjectItem::handleAt(const QPointF& pos) const
{
    if (!isSelected()) {
        return -1;
    }
    const QRectF body(QPointF(0, 0), m_size);
    const double h = handleSize();
    const QPointF points[] = {body.topLeft(),     QPointF(body.center().x(), body.top()),
                              body.topRight(),    QPointF(body.right(), body.center().y()),
                              body.bottomRight(), QPointF(body.center().x(), body.bottom()),
                              body.bottomLeft(),  QPointF(body.left(), body.center().y())};
    for (int i = 0; i < 8; ++i) {
        if (QRectF(points[i].x() - h / 2, points[i].y() - h / 2, h, h).contains(pos)) {
            return i;
        }
    }
    return -1;
}

QVariant ObjectItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // Selection changes the margin in boundingRect, so the geometry change must be announced
    // first.
    if (change == ItemSelectedChange) {
        prepareGeometryChange();
    }
    // Snaps only during a mouse drag with snapping on. setPos from refresh or from keyboard nudges
    // keeps exact values.
    if (change == ItemPositionChange && m_scene.dragging() && m_scene.snapToGrid()) {
        const QPointF p = value.toPointF();
        return QPointF(m_scene.snapped(p.x()), m_scene.snapped(p.y()));
    }
    return QGraphicsItem::itemChange(change, value);
}

void ObjectItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Only a left press on a handle starts a resize; anything else goes to the default
    // select-and-move handling.
    const int handle = event->button() == Qt::LeftButton ? handleAt(event->pos()) : -1;
    if (handle >= 0) {
        m_resizeHandle = handle;
        // The start rectangle is in parent coordinates; each move recomputes from it, not from the
        // previous move.
        m_resizeStart = QRectF(pos(), m_size);
        m_pressScene = event->scenePos();
        event->accept();
        return;
    }
    QGraphicsItem::mousePressEvent(event);
}

void ObjectItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (m_resizeHandle < 0) {
        QGraphicsItem::mouseMoveEvent(event);
        return;
    }
    // Each edge is taken from the start rectangle plus the total drag and snapped, so snapping
    // never accumulates. An edge cannot cross its opposite one: with left 10, right 50 and handle
    // 0 dragged +60, left becomes min(70, 50) = 50 and the width is 0.
    const QPointF delta = event->scenePos() - m_pressScene;
    double left = m_resizeStart.left();
    double top = m_resizeStart.top();
    double right = m_resizeStart.right();
    double bottom = m_resizeStart.bottom();
    const int h = m_resizeHandle;
    auto snap = [&](double v) { return m_scene.snapToGrid() ? m_scene.snapped(v) : v; };
    if (h == 0 || h == 6 || h == 7) {
        left = std::min(snap(left + delta.x()), right);
    }
    if (h == 2 || h == 3 || h == 4) {
        right = std::max(snap(right + delta.x()), left);
    }
    if (h == 0 || h == 1 || h == 2) {
        top = std::min(snap(top + delta.y()), bottom);
    }
    if (h == 4 || h == 5 || h == 6) {
        bottom = std::max(snap(bottom + delta.y()), top);
    }
    // Only the item changes here; the element is written when the scene commits after release.
    setPos(left, top);
    setSize(QSizeF(right - left, bottom - top));
}

void ObjectItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (m_resizeHandle >= 0) {
        // Committed by the scene once the release is through: the commit may build the items anew.
        m_resizeHandle = -1;
        m_scene.requestResizeCommit();
        event->accept();
        return;
    }
    QGraphicsItem::mouseReleaseEvent(event);
}

void ObjectItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    // One cursor per handle index: diagonal for corners, vertical for the top and bottom middles,
    // horizontal for the side middles.
    static const Qt::CursorShape shapes[] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor,   Qt::SizeBDiagCursor,
                                             Qt::SizeHorCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                             Qt::SizeBDiagCursor, Qt::SizeHorCursor};
    const int handle = handleAt(event->pos());
    // Away from the handles, the move cursor shows.
    setCursor(handle >= 0 ? shapes[handle] : Qt::SizeAllCursor);
    QGraphicsItem::hoverMoveEvent(event);
}

// ---------------------------------------------------------------------------------------------------------

BandItem::BandItem(DesignScene& scene, XmlElement* element, double widthPx)
    : m_scene(scene), m_element(element), m_width(widthPx)
{
    // Bands are selectable but not movable; their place comes only from the Top attribute.
    setFlags(ItemIsSelectable);
    setAcceptHoverEvents(true);
    const DesignDocument& doc = scene.document();
    m_height = std::max(0.0, DesignDocument::number(*element, "Height", 0));
    // An unrecognised band kind is titled as MasterData.
    const BandKind kind = DesignDocument::bandKind(*element).value_or(BandKind::MasterData);
    m_caption = DesignDocument::bandTitle(kind) + QStringLiteral(": ") + doc.text(*element, "Name");
    if (std::optional<Band> band = doc.bandOf(*element)) {
        if (!band->dataSetName.isEmpty()) {
            m_caption += QStringLiteral(" (") + band->dataSetName + u')';
        }
        m_fill = band->fill;
        m_frameSides = band->frame.sides;
    }
    // A band's Top counts from the printable origin, so it sits below the top margin.
    setPos(scene.printableOrigin() + QPointF(0, DesignDocument::number(*element, "Top", 0)));
}

QRectF BandItem::boundingRect() const
{
    // Covers the caption above y = 0 and the body, plus 3 extra pixels below so the bottom grip is
    // inside the rect.
    return QRectF(0, -kBandCaptionPx, m_width, m_height + kBandCaptionPx).adjusted(-1, -1, 1, 3);
}

QPainterPath BandItem::shape() const
{
    // The caption picks the band and its bottom edge sizes it; a click on its body starts a rubber band.
    QPainterPath path;
    path.addRect(QRectF(0, -kBandCaptionPx, m_width, kBandCaptionPx));
    // This strip, from 2 px above the bottom to 3 px below it, matches onBottomEdge.
    path.addRect(QRectF(0, m_height - 2, m_width, 5));
    return path;
}

bool BandItem::onBottomEdge(const QPointF& pos) const
{
    return pos.y() >= m_height - 2 && pos.y() <= m_height + 3;
}

void BandItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    setCursor(onBottomEdge(event->pos()) ? Qt::SizeVerCursor : Qt::ArrowCursor);
    QGraphicsItem::hoverMoveEvent(event);
}

void BandItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && onBottomEdge(event->pos())) {
        m_resizing = true;
        m_startHeight = m_height;
        m_pressY = event->scenePos().y();
        event->accept();
        return;
    }
    QGraphicsItem::mousePressEvent(event);
}

void BandItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_resizing) {
        QGraphicsItem::mouseMoveEvent(event);
        return;
    }
    // The new height is the start height plus the total vertical drag, floored at 0 and then
    // snapped. With a 5 px grid step, a start of 100 dragged down by 7 gives round(107 / 5) × 5 =
    // 105.
    double height = std::max(0.0, m_startHeight + event->scenePos().y() - m_pressY);
    if (m_scene.snapToGrid()) {
        height = m_scene.snapped(height);
    }
    prepareGeometryChange();
    m_height = height;
    update();
}

void BandItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_resizing) {
        QGraphicsItem::mouseReleaseEvent(event);
        return;
    }
    m_resizing = false;
    event->accept();
    // A release that left the height unchanged records nothing; otherwise the scene applies the
    // resize after the release finishes.
    if (std::abs(m_height - m_startHeight) > 0.0005) {
        m_scene.requestBandResize(m_element, m_height);
    }
}

void BandItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    Q_UNUSED(option);
    Q_UNUSED(widget);
    const QRectF caption(0, -kBandCaptionPx, m_width, kBandCaptionPx);
    painter->fillRect(caption, isSelected() ? QColor(0xB9, 0xD0, 0xF0) : QColor(0xE3, 0xEA, 0xF4));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(10);
    painter->setFont(font);
    painter->setPen(QColor(0x30, 0x40, 0x60));
    painter->drawText(caption.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, m_caption);
    const QRectF body = bodyRect();
    if (m_fill.isValid()) {
        painter->fillRect(body, m_fill);
    }
    QPen pen(isSelected() ? kSelection : QColor(0xB0, 0xB8, 0xC8), 0, Qt::DashLine);
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(body);
    // The frame side bits are 1 for left, 2 for right, 4 for top and 8 for bottom.
    if (m_frameSides) {
        QPen frame(Qt::black, 0);
        frame.setCosmetic(true);
        painter->setPen(frame);
        if (m_frameSides & 1) {
            painter->drawLine(body.topLeft(), body.bottomLeft());
        }
        if (m_frameSides & 2) {
            painter->drawLine(body.topRight(), body.bottomRight());
        }
        if (m_frameSides & 4) {
            painter->drawLine(body.topLeft(), body.topRight());
        }
        if (m_frameSides & 8) {
            painter->drawLine(body.bottomLeft(), body.bottomRight());
        }
    }
}

// ---------------------------------------------------------------------------------------------------------

DesignScene::DesignScene(DesignDocument& doc, QUndoStack& undo, QObject* parent)
    : QGraphicsScene(parent), m_doc(doc), m_undo(undo)
{
    // No BSP index is kept, so item lookups walk the item list instead of maintaining an index
    // that would change on every drag.
    setItemIndexMethod(QGraphicsScene::NoIndex);
    // Signals only record what is stale. The actual refresh or rebuild waits for the undo stack
    // index to change, after a push, undo or redo, when flush runs.
    connect(&m_doc, &DesignDocument::attributeChanged, this, &DesignScene::elementChanged);
    connect(&m_doc, &DesignDocument::structureChanged, this, [this](XmlElement*) { m_rebuildPending = true; });
    connect(&m_undo, &QUndoStack::indexChanged, this, [this](int) { flush(); });
}

void DesignScene::showPage(XmlElement* page)
{
    m_page = page;
    clearSelection();
    rebuild();
}

// Only object items can refresh in place. A change to any other element, such as a band or the
// page, forces a full rebuild, because BandItem reads its values once at construction.
void DesignScene::elementChanged(XmlElement* element)
{
    if (m_objects.count(element)) {
        m_changed.insert(element);
    } else {
        m_rebuildPending = true;
    }
}

void DesignScene::flush()
{
    // Without a parent the page is no longer in the report, so the scene falls back to the first
    // page, or to none.
    if (m_page && !m_doc.parentOf(m_page)) {
        // The page itself was taken out of the report.
        const std::vector<XmlElement*> pages = m_doc.pages();
        m_page = pages.empty() ? nullptr : pages.front();
        m_rebuildPending = true;
    }
    if (m_rebuildPending) {
        rebuild();
        return;
    }
    // Collected objects refresh in place; elements whose items were removed in the meantime are
    // skipped.
    for (XmlElement* element : m_changed) {
        if (ObjectItem* item = objectItem(element)) {
            item->refresh();
        }
    }
    m_changed.clear();
}

// Selection is kept by element pointer across the rebuild, because clear() deletes every item. The
// lookup maps are emptied first so they never hold deleted items.
void DesignScene::rebuild()
{
    const std::vector<XmlElement*> selected = selectedElements();
    m_rebuildPending = false;
    m_changed.clear();
    m_objects.clear();
    m_bands.clear();
    m_freeLayer = nullptr;
    clear();
    if (!m_page) {
        setSceneRect(QRectF(0, 0, 800, 600));
        return;
    }
    const XmlElement& page = *m_page;
    // Page values are in millimetres and clamped to sane ranges. Defaults are a 210 × 297 sheet
    // with 10 mm margins.
    const double paperW = std::clamp(DesignDocument::number(page, "PaperWidth", 210), 10.0, 5000.0);
    const double paperH = std::clamp(DesignDocument::number(page, "PaperHeight", 297), 10.0, 5000.0);
    const double left = std::clamp(DesignDocument::number(page, "LeftMargin", 10), 0.0, 1000.0);
    const double right = std::clamp(DesignDocument::number(page, "RightMargin", 10), 0.0, 1000.0);
    const double top = std::clamp(DesignDocument::number(page, "TopMargin", 10), 0.0, 1000.0);
    m_paper = QRectF(0, 0, paperW * kPxPerMm, paperH * kPxPerMm);
    m_origin = QPointF(left * kPxPerMm, top * kPxPerMm);
    // The printable width is floored at 10 px, even when the margins exceed the paper width.
    m_printableWidth = std::max(10.0, (paperW - left - right) * kPxPerMm);

    double bottom = m_paper.bottom();
    for (XmlElement* band : DesignDocument::bandsOf(page)) {
        auto* item = new BandItem(*this, band, m_printableWidth);
        item->setZValue(1);
        addItem(item);
        m_bands[band] = item;
        buildContainer(band, item);
        // Bands that reach past the paper extend the drawn sheet, so nothing sits outside the
        // scene rect.
        bottom = std::max(bottom, item->sceneBoundingRect().bottom() + kBandCaptionPx);
    }
    // Page-level objects hang from this unpainted layer at the printable origin, above the bands
    // in z order.
    m_freeLayer = new QGraphicsRectItem;
    static_cast<QGraphicsRectItem*>(m_freeLayer)->setPen(Qt::NoPen);
    m_freeLayer->setPos(m_origin);
    m_freeLayer->setZValue(2);
    addItem(m_freeLayer);
    buildContainer(m_page, m_freeLayer);
    // The sheet grows downward only; drawBackground paints this enlarged m_paper.
    m_paper.setHeight(std::max(m_paper.height(), bottom));
    setSceneRect(m_paper.adjusted(-30, -30, 30, 30));
    selectElements(selected);
}

void DesignScene::buildContainer(XmlElement* container, QGraphicsItem* parentItem)
{
    for (XmlElement* object : DesignDocument::objectsOf(*container)) {
        auto* item = new ObjectItem(*this, object, parentItem);
        m_objects[object] = item;
    }
}

// Collects selected bands and objects, then orders them by their parent's index and, within one
// parent, by their own index.
std::vector<XmlElement*> DesignScene::selectedElements() const
{
    std::vector<XmlElement*> result;
    // In tree order, so copies and commands keep the template's order.
    for (const auto& [element, item] : m_bands) {
        if (item->isSelected()) {
            result.push_back(item->element());
        }
    }
    for (const auto& [element, item] : m_objects) {
        if (item->isSelected()) {
            result.push_back(item->element());
        }
    }
    // A stable sort keeps map order for elements that compare equal.
    std::stable_sort(result.begin(), result.end(), [this](XmlElement* a, XmlElement* b) {
        const XmlElement* pa = m_doc.parentOf(a);
        const XmlElement* pb = m_doc.parentOf(b);
        if (pa != pb) {
            return m_doc.indexOf(pa) < m_doc.indexOf(pb);
        }
        return m_doc.indexOf(a) < m_doc.indexOf(b);
    });
    return result;
}

void DesignScene::selectElements(const std::vector<XmlElement*>& elements)
{
    clearSelection();
    for (XmlElement* element : elements) {
        if (ObjectItem* item = objectItem(element)) {
            item->setSelected(true);
        } else if (BandItem* band = bandItem(element)) {
            band->setSelected(true);
        }
    }
}

ObjectItem* DesignScene::objectItem(const XmlElement* element) const
{
    const auto it = m_objects.find(element);
    return it == m_objects.end() ? nullptr : it->second;
}

BandItem* DesignScene::bandItem(const XmlElement* element) const
{
    const auto it = m_bands.find(element);
    return it == m_bands.end() ? nullptr : it->second;
}

std::vector<BandItem*> DesignScene::bandItems() const
{
    std::vector<BandItem*> result;
    for (XmlElement* band : m_page ? DesignDocument::bandsOf(*m_page) : std::vector<XmlElement*>()) {
        if (BandItem* item = bandItem(band)) {
            result.push_back(item);
        }
    }
    return result;
}

BandItem* DesignScene::bandAt(const QPointF& scenePos) const
{
    for (BandItem* item : bandItems()) {
        if (item->bodyRect().contains(item->mapFromScene(scenePos))) {
            return item;
        }
    }
    return nullptr;
}

// Picks the first selected band, or the parent of the first selected element. With no such
// selection it uses the first band, or the page when there are no bands.
XmlElement* DesignScene::currentContainer() const
{
    for (XmlElement* element : selectedElements()) {
        if (DesignDocument::isBand(*element)) {
            return element;
        }
        if (XmlElement* parent = m_doc.parentOf(element)) {
            return parent;
        }
    }
    const std::vector<BandItem*> bands = bandItems();
    return bands.empty() ? m_page : bands.front()->element();
}

void DesignScene::setGridVisible(bool on)
{
    m_gridVisible = on;
    update();
}

void DesignScene::setGridMm(double mm)
{
    // The grid step is kept between 0.1 and 50 mm.
    m_gridMm = std::clamp(mm, 0.1, 50.0);
    update();
}

// Rounds to the nearest multiple of the grid step, with halves going away from zero. With a 5 px
// step, 12 becomes 10, 13 becomes 15 and 12.5 becomes 15.
double DesignScene::snapped(double px) const
{
    const double step = m_gridMm * kPxPerMm;
    return std::round(px / step) * step;
}

// Writes every object item's current position and size back as attribute changes, keeping only
// values that differ from the element. All changes go into one undo step named text.
void DesignScene::commitGeometry(const QString& text)
{
    std::vector<AttributeChange> changes;
    std::vector<ReparentCommand::Move> moves;
    for (const auto& [key, item] : m_objects) {
        XmlElement* element = item->element();
        QPointF p = item->pos();
        // An object of a band dropped with its centre on another band's body goes into that band.
        XmlElement* parent = m_doc.parentOf(element);
        // Only selected band objects move between bands. The target is the band whose body
        // contains the object's centre, and the new Left and Top are measured from that band.
        if (parent && DesignDocument::isBand(*parent) && item->isSelected()) {
            const QPointF centre = item->mapToScene(QRectF(QPointF(0, 0), item->size()).center());
            BandItem* target = bandAt(centre);
            if (target && target->element() != parent) {
                p = target->mapFromScene(item->scenePos());
                moves.push_back({element, nullptr, 0, target->element()});
            }
        }
        const QSizeF s = item->size();
        const std::pair<const char*, double> values[] = {
            {"Left", p.x()}, {"Top", p.y()}, {"Width", s.width()}, {"Height", s.height()}};
        for (const auto& [name, value] : values) {
            if (differs(DesignDocument::number(*element, name, 0), value)) {
                changes.push_back({element, name, std::nullopt, DesignDocument::formatNumber(value)});
            }
        }
    }
    if (changes.empty() && moves.empty()) {
        return;
    }
    // Without a move, a plain attribute command is enough; it is skipped when it holds no change.
    if (moves.empty()) {
        auto command = std::make_unique<SetAttributesCommand>(m_doc, std::move(changes), text);
        if (!command->isEmpty()) {
            m_undo.push(command.release());
        }
        return;
    }
    const std::vector<XmlElement*> selected = selectedElements();
    // Both commands are children of one parent, so a single undo reverts the new position and the
    // new band together. Children run in the order they are added, so attributes are set before
    // the reparent.
    auto command = std::make_unique<QUndoCommand>(text);
    new SetAttributesCommand(m_doc, std::move(changes), text, command.get());
    new ReparentCommand(m_doc, std::move(moves), command.get());
    m_undo.push(command.release());
    // The same elements are selected again after the push.
    selectElements(selected);
}

// Sets the band's height and shifts every band whose Top is at or below the old bottom by the same
// amount, so gaps stay the same. For a band at Top 0 with height 100 and another at 120, a new
// height of 130 moves the other one to 150.
void DesignScene::resizeBand(XmlElement* band, double heightPx)
{
    XmlElement* page = m_doc.parentOf(band);
    if (!page) {
        return;
    }
    const double top = DesignDocument::number(*band, "Top", 0);
    const double oldBottom = top + DesignDocument::number(*band, "Height", 0);
    const double delta = heightPx - (oldBottom - top);
    std::vector<AttributeChange> changes{{band, "Height", std::nullopt, DesignDocument::formatNumber(heightPx)}};
    for (XmlElement* other : DesignDocument::bandsOf(*page)) {
        const double otherTop = DesignDocument::number(*other, "Top", 0);
        if (other != band && otherTop >= oldBottom - 0.0005) {
            changes.push_back({other, "Top", std::nullopt, DesignDocument::formatNumber(otherTop + delta)});
        }
    }
    auto command = std::make_unique<SetAttributesCommand>(m_doc, std::move(changes), QStringLiteral("Bant yüksekliği"));
    if (!command->isEmpty()) {
        m_undo.push(command.release());
    }
}

// Moves or resizes only selected object items; bands are skipped. setSize clamps each side at 0,
// and all changes go through one commit.
void DesignScene::nudge(double dx, double dy, bool resize)
{
    bool any = false;
    for (QGraphicsItem* graphics : selectedItems()) {
        if (graphics->type() != ObjectItem::Type) {
            continue;
        }
        auto* item = static_cast<ObjectItem*>(graphics);
        if (resize) {
            item->setSize(item->size() + QSizeF(dx, dy));
        } else {
            item->setPos(item->pos() + QPointF(dx, dy));
        }
        any = true;
    }
    if (any) {
        commitGeometry(resize ? QStringLiteral("Boyutlandır") : QStringLiteral("Taşı"));
    }
}

// Appends the element as the container's last child; the command takes ownership. The raw pointer
// stays usable for selecting because the push runs the insert, and the index change then rebuilds
// the items.
XmlElement* DesignScene::insertObject(std::unique_ptr<XmlElement> element, XmlElement* container, const QString& text)
{
    if (!container) {
        return nullptr;
    }
    XmlElement* raw = element.get();
    std::vector<StructureCommand::Entry> entries(1);
    entries[0].parent = container;
    entries[0].index = int(container->children.size());
    entries[0].held = std::move(element);
    m_undo.push(new StructureCommand(m_doc, StructureCommand::Kind::Insert, std::move(entries), text));
    selectElements({raw});
    return raw;
}

// Builds a memo 30 × 5 mm at the drop point, clamped to non-negative values and snapped when
// snapping is on. Its text is the bracketed field reference: dataset Orders with field Total gives
// [Orders."Total"].
XmlElement* DesignScene::dropField(const QString& dataset, const QString& field, XmlElement* band, const QPointF& pos)
{
    auto memo = std::make_unique<XmlElement>();
    memo->name = "TfrxMemoView";
    const QPointF at(m_snap ? snapped(std::max(0.0, pos.x())) : std::max(0.0, pos.x()),
                     m_snap ? snapped(std::max(0.0, pos.y())) : std::max(0.0, pos.y()));
    const QString reference = dataset + QStringLiteral(".\"") + field + u'"';
    memo->attributes = {
        {"Name", m_doc.uniqueName(QStringLiteral("Memo")).toUtf8()},
        {"Left", DesignDocument::formatNumber(at.x())},
        {"Top", DesignDocument::formatNumber(at.y())},
        {"Width", DesignDocument::formatNumber(30 * kPxPerMm)},
        {"Height", DesignDocument::formatNumber(5 * kPxPerMm)},
        {"DataField", field.toUtf8()},
        {"DataSet", m_doc.datasetComponent(dataset).toUtf8()},
        {"DataSetName", dataset.toUtf8()},
        {"Text", (u'[' + reference + u']').toUtf8()},
    };
    return insertObject(std::move(memo), band, QStringLiteral("Alan ekle"));
}

// An empty function ends placement mode and restores the arrow cursor on every view.
void DesignScene::placeOnNextClick(std::function<void(XmlElement* container, QPointF local)> place)
{
    m_place = std::move(place);
    for (QGraphicsView* view : views()) {
        view->viewport()->setCursor(m_place ? Qt::CrossCursor : Qt::ArrowCursor);
    }
}

void DesignScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // The callback is moved out and the mode cleared before it runs, so the callback may start a
    // new placement itself.
    if (m_place && event->button() == Qt::LeftButton && m_page) {
        const auto place = std::move(m_place);
        placeOnNextClick({});
        const QPointF at = event->scenePos();
        if (BandItem* band = bandAt(at)) {
            // Inside a band the point is passed relative to that band; otherwise it is relative to
            // the printable origin on the page.
            place(band->element(), band->mapFromScene(at));
        } else {
            place(m_page, at - m_origin);
        }
        event->accept();
        return;
    }
    // A right click cancels placement and then continues with normal handling.
    if (m_place && event->button() == Qt::RightButton) {
        placeOnNextClick({});
    }
    // m_dragging enables grid snapping in ObjectItem::itemChange while the left button is down.
    m_dragging = event->button() == Qt::LeftButton;
    QGraphicsScene::mousePressEvent(event);
    // Objects and bands are not picked together: a rubber band or a ctrl-click keeps the objects.
    const std::vector<XmlElement*> selected = selectedElements();
    const bool anyObject =
        std::any_of(selected.begin(), selected.end(), [](XmlElement* e) { return !DesignDocument::isBand(*e); });
    if (anyObject) {
        for (BandItem* band : bandItems()) {
            band->setSelected(false);
        }
    }
}

void DesignScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsScene::mouseReleaseEvent(event);
    m_dragging = false;
    // A pending band resize takes this release; no object geometry is committed with it.
    if (m_pendingBandResize) {
        const auto [band, height] = *m_pendingBandResize;
        m_pendingBandResize.reset();
        resizeBand(band, height);
        return;
    }
    // m_resized only picks the undo text for the commit below.
    const bool resized = m_resized;
    m_resized = false;
    if (event->button() == Qt::LeftButton) {
        // Commits after every left release; when nothing moved, commitGeometry pushes nothing.
        commitGeometry(resized ? QStringLiteral("Boyutlandır") : QStringLiteral("Taşı"));
    }
}

// Moves selected objects by one grid step with snapping on, or by 1 px otherwise; Shift resizes
// instead of moving. Returns false for keys other than arrows, or when no object is selected, so
// the caller can handle the key.
bool DesignScene::handleKey(QKeyEvent* event)
{
    const QList<QGraphicsItem*> selected = selectedItems();
    const bool anyObject =
        std::any_of(selected.begin(), selected.end(), [](QGraphicsItem* i) { return i->type() == ObjectItem::Type; });
    const double step = m_snap ? m_gridMm * kPxPerMm : 1.0;
    double dx = 0;
    double dy = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        dx = -step;
        break;
    case Qt::Key_Right:
        dx = step;
        break;
    case Qt::Key_Up:
        dy = -step;
        break;
    case Qt::Key_Down:
        dy = step;
        break;
    default:
        return false;
    }
    if (!anyObject) {
        return false;
    }
    nudge(dx, dy, event->modifiers() & Qt::ShiftModifier);
    return true;
}

void DesignScene::dragEnterEvent(QGraphicsSceneDragDropEvent* event)
{
    // Entering only checks the data format; dragMoveEvent also requires a band under the cursor.
    event->setAccepted(event->mimeData()->hasFormat(fieldMimeType()));
}

void DesignScene::dragMoveEvent(QGraphicsSceneDragDropEvent* event)
{
    event->setAccepted(event->mimeData()->hasFormat(fieldMimeType()) && bandAt(event->scenePos()));
}

void DesignScene::dropEvent(QGraphicsSceneDragDropEvent* event)
{
    BandItem* band = bandAt(event->scenePos());
    // The payload is expected to be exactly two non-empty lines: the dataset name and the field
    // name.
    const QStringList parts = QString::fromUtf8(event->mimeData()->data(fieldMimeType())).split(u'\n');
    if (!band || parts.size() != 2 || parts.at(0).isEmpty() || parts.at(1).isEmpty()) {
        event->ignore();
        return;
    }
    dropField(parts.at(0), parts.at(1), band->element(), band->mapFromScene(event->scenePos()));
    event->acceptProposedAction();
}

void DesignScene::drawBackground(QPainter* painter, const QRectF& rect)
{
    painter->fillRect(rect, QColor(0x9C, 0xA3, 0xAD));
    if (!m_page) {
        return;
    }
    painter->fillRect(m_paper.translated(3, 3), QColor(0x70, 0x76, 0x80));
    painter->fillRect(m_paper, Qt::white);
    const double scale = viewScale(*this);
    const double bottomMargin = std::clamp(DesignDocument::number(*m_page, "BottomMargin", 10), 0.0, 1000.0);
    const double paperH = std::clamp(DesignDocument::number(*m_page, "PaperHeight", 297), 10.0, 5000.0);
    const QRectF area(
        m_origin, QPointF(m_origin.x() + m_printableWidth, std::max(m_origin.y(), (paperH - bottomMargin) * kPxPerMm)));
    if (m_gridVisible) {
        // Dots at the grid step, or at a multiple of it when the step is too fine for the zoom.
        double step = m_gridMm * kPxPerMm;
        // Coarsens the step until dots are at least 8 screen px apart: ×10 when below 4 px, ×2
        // otherwise. A step of 4 at scale 0.5 is 2 px, so it becomes 40. A step of 6 at scale 1
        // becomes 12.
        while (step * scale < 8) {
            step *= step * scale < 4 ? 10 : 2;
        }
        QPen dot(QColor(0xB8, 0xC0, 0xCC), 0);
        dot.setCosmetic(true);
        painter->setPen(dot);
        // Dots cover only the printable width, from the top margin down to the bottom of the
        // sheet.
        const QRectF visible = rect.intersected(QRectF(m_origin, QPointF(area.right(), m_paper.bottom())));
        // Starts at the first grid line at or after the visible edge, aligned to the printable
        // origin.
        const double x0 = m_origin.x() + std::ceil((visible.left() - m_origin.x()) / step) * step;
        const double y0 = m_origin.y() + std::ceil((visible.top() - m_origin.y()) / step) * step;
        QVector<QPointF> points;
        for (double y = y0; y <= visible.bottom(); y += step) {
            for (double x = x0; x <= visible.right(); x += step) {
                points.append(QPointF(x, y));
            }
        }
        painter->drawPoints(points.constData(), int(points.size()));
    }
    QPen margin(QColor(0x9A, 0xA8, 0xBC), 0, Qt::DashLine);
    margin.setCosmetic(true);
    painter->setPen(margin);
    painter->setBrush(Qt::NoBrush);
    // The dashed rectangle ends at the bottom margin, but never above the top margin.
    painter->drawRect(area);
}

} // namespace ruduzav::report
