#pragma once

#include <QTimer>
#include <QWidget>

namespace ruduzav {

/// Horizontal progress gauge: sky-blue fill on white with the whole percentage done as text. A maximum
/// below the minimum (an unknown total) turns it into a busy gauge with a moving block and no text.
class UpdateGauge : public QWidget
{
    Q_OBJECT

public:
    explicit UpdateGauge(QWidget* parent = nullptr);

    qint64 minimum() const { return m_minimum; }
    qint64 maximum() const { return m_maximum; }
    qint64 progress() const { return m_progress; }
    void setRange(qint64 minimum, qint64 maximum);
    /// Kept within the range.
    void setProgress(qint64 progress);

    bool isBusy() const { return m_maximum < m_minimum; }
    /// Whole percent done, 0 to 100; 0 while busy.
    int percentDone() const;
    QString text() const;

    QSize sizeHint() const override { return {307, 23}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateAnimation();

    qint64 m_minimum = 0;
    qint64 m_maximum = 100;
    qint64 m_progress = 0;
    int m_busyOffset = 0;
    QTimer m_busyTimer;
};

} // namespace ruduzav
