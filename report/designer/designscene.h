#pragma once

#include "report/designer/designdocument.h"
#include "report/engine/pagemodel.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

class QUndoStack;

namespace ruduzav::report {

class DesignScene;

/// Height of the strip above each band that carries its caption (px, as the band's Top counts it).
constexpr double kBandCaptionPx = 18.89765;

/// One object of the template, drawn as it prints (texts as written, not evaluated).
class ObjectItem : public QGraphicsItem
{
public:
    ObjectItem(DesignScene& scene, XmlElement* element, QGraphicsItem* parent);

    XmlElement* element() const { return m_element; }
    /// Reads position, size and look anew from the element.
    void refresh();
    QSizeF size() const { return m_size; }
    void setSize(const QSizeF& size);
    /// The object comes from the parent template (marked in its top-left corner).
    bool inherited() const { return m_inherited; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    enum { Type = UserType + 1 };
    int type() const override { return Type; }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    int handleAt(const QPointF& pos) const;
    double handleSize() const;

    DesignScene& m_scene;
    XmlElement* m_element;
    QSizeF m_size;
    bool m_known = false;
    bool m_visible = true;
    bool m_hasFrame = false;
    bool m_inherited = false;
    QString m_className;
    std::vector<PageItem> m_items;
    int m_resizeHandle = -1;
    QRectF m_resizeStart;
    QPointF m_pressScene;
};

/// A band: the caption strip above it and its body, which holds its objects.
class BandItem : public QGraphicsItem
{
public:
    BandItem(DesignScene& scene, XmlElement* element, double widthPx);

    XmlElement* element() const { return m_element; }
    double height() const { return m_height; }
    double width() const { return m_width; }
    QRectF bodyRect() const { return QRectF(0, 0, m_width, m_height); }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    enum { Type = UserType + 2 };
    int type() const override { return Type; }

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    bool onBottomEdge(const QPointF& pos) const;

    DesignScene& m_scene;
    XmlElement* m_element;
    double m_width;
    double m_height = 0;
    bool m_resizing = false;
    double m_startHeight = 0;
    double m_pressY = 0;
    QString m_caption;
    QColor m_fill;
    int m_frameSides = 0;
};

/// The design surface of one page: paper, margins, grid, bands and objects. Scene units are the
/// template's pixels (96 per inch); the paper's top-left corner is the origin.
class DesignScene : public QGraphicsScene
{
    Q_OBJECT

public:
    DesignScene(DesignDocument& doc, QUndoStack& undo, QObject* parent = nullptr);

    DesignDocument& document() const { return m_doc; }
    QUndoStack& undoStack() const { return m_undo; }

    void showPage(XmlElement* page);
    XmlElement* page() const { return m_page; }
    /// Builds the items anew from the tree, keeping the selection.
    void rebuild();
    /// Takes in what the document reported since the last call (called after every undoable step).
    void flush();

    /// The paper in scene units, and the top-left corner of its printable area.
    QRectF paperRect() const { return m_paper; }
    QPointF printableOrigin() const { return m_origin; }
    double printableWidth() const { return m_printableWidth; }

    std::vector<XmlElement*> selectedElements() const;
    void selectElements(const std::vector<XmlElement*>& elements);
    ObjectItem* objectItem(const XmlElement* element) const;
    BandItem* bandItem(const XmlElement* element) const;
    std::vector<BandItem*> bandItems() const;
    /// The band whose body holds the scene point, or nullptr (outside every band).
    BandItem* bandAt(const QPointF& scenePos) const;
    /// Where new objects go: the band of the selection, the selected band, else the first band.
    XmlElement* currentContainer() const;

    bool gridVisible() const { return m_gridVisible; }
    void setGridVisible(bool on);
    bool snapToGrid() const { return m_snap; }
    void setSnapToGrid(bool on) { m_snap = on; }
    /// Grid step in mm.
    double gridMm() const { return m_gridMm; }
    void setGridMm(double mm);
    double snapped(double px) const;
    bool dragging() const { return m_dragging; }

    /// Writes the positions and sizes of items that were moved or resized as one undoable step.
    void commitGeometry(const QString& text);
    /// Gives a band a new height as one undoable step; the bands below it move with its bottom edge.
    void resizeBand(XmlElement* band, double heightPx);
    /// A band's edge was dragged: resized once the mouse release is through (the items are built anew).
    void requestBandResize(XmlElement* band, double heightPx) { m_pendingBandResize = {band, heightPx}; }
    /// An object was sized with a handle: the release commits it under that name.
    void requestResizeCommit() { m_resized = true; }
    /// Moves (or, with resize, sizes) the selected objects by dx, dy px as one undoable step.
    void nudge(double dx, double dy, bool resize);
    /// Arrow keys: move the selected objects by a grid step (Shift: size them); false when not handled.
    bool handleKey(QKeyEvent* event);

    /// The next left click on the page places something there instead of selecting: place gets the band
    /// under the click (or the page outside every band) and the point in its coordinates. An empty function
    /// ends the wait.
    void placeOnNextClick(std::function<void(XmlElement* container, QPointF local)> place);
    bool placing() const { return bool(m_place); }

    /// Adds an object element to container (a band or the page) and selects it.
    XmlElement* insertObject(std::unique_ptr<XmlElement> element, XmlElement* container, const QString& text);

    /// Mime type of a dataset field dragged from the data tree: "alias\nfield" in UTF-8.
    static QString fieldMimeType() { return QStringLiteral("application/x-ruduzav-field"); }
    /// A memo for a dataset field, placed in the band at pos (band coordinates).
    XmlElement* dropField(const QString& dataset, const QString& field, XmlElement* band, const QPointF& pos);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;

private:
    void elementChanged(XmlElement* element);
    void buildContainer(XmlElement* container, QGraphicsItem* parentItem);

    DesignDocument& m_doc;
    QUndoStack& m_undo;
    XmlElement* m_page = nullptr;
    QRectF m_paper;
    QPointF m_origin;
    double m_printableWidth = 0;
    QGraphicsItem* m_freeLayer = nullptr;
    std::map<const XmlElement*, ObjectItem*> m_objects;
    std::map<const XmlElement*, BandItem*> m_bands;
    bool m_rebuildPending = false;
    std::set<XmlElement*> m_changed;
    bool m_gridVisible = true;
    bool m_snap = true;
    double m_gridMm = 1.0;
    bool m_dragging = false;
    std::optional<std::pair<XmlElement*, double>> m_pendingBandResize;
    bool m_resized = false;
    std::function<void(XmlElement*, QPointF)> m_place;
};

} // namespace ruduzav::report
