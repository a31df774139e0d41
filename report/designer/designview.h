#pragma once

#include <QGraphicsView>
#include <QWidget>

namespace ruduzav::report {

class DesignScene;

/// The view of the design surface: zoom (1.0 = real size on the screen), Ctrl+wheel zooms.
class DesignView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit DesignView(DesignScene* scene, QWidget* parent = nullptr);

    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    DesignScene* designScene() const;

Q_SIGNALS:
    void zoomChanged(double zoom);
    /// The visible part moved or was scaled: the rulers follow.
    void viewportMoved();

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double m_zoom = 1.0;
};

/// A ruler in millimetres along the view's edge; zero at the printable area's corner.
class Ruler : public QWidget
{
    Q_OBJECT

public:
    Ruler(Qt::Orientation orientation, DesignView* view, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation m_orientation;
    DesignView* m_view;
};

} // namespace ruduzav::report
