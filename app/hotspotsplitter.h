#pragma once

#include <QList>
#include <QSplitter>
#include <QSplitterHandle>

namespace ruduzav {

/// A two-pane splitter whose bar carries a hot spot: a click on it collapses the first pane, a second click
/// brings it back at the width it had. The rest of the bar drags as usual.
class HotSpotSplitter : public QSplitter
{
    Q_OBJECT

public:
    explicit HotSpotSplitter(Qt::Orientation orientation, QWidget* parent = nullptr);

    /// The hot spot in the bar's own coordinates.
    QRect hotSpotRect() const;
    bool isCollapsed() const;
    /// What a click on the hot spot does.
    void toggleCollapsed();

protected:
    QSplitterHandle* createHandle() override;

private:
    QList<int> m_sizesBeforeCollapse;
};

class HotSpotHandle : public QSplitterHandle
{
    Q_OBJECT

public:
    HotSpotHandle(Qt::Orientation orientation, HotSpotSplitter* parent);

    /// The hot spot: the middle of the bar, 60 pixels long (less on a short bar).
    QRect hotSpot() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_pressedOnHotSpot = false;
};

} // namespace ruduzav
