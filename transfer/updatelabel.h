#pragma once

#include <QLabel>
#include <QTimer>

namespace ruduzav {

/// A transparent label that paints its text shadowed or raised, and can blink.
class EffectLabel : public QLabel
{
    Q_OBJECT

public:
    enum class TextStyle { Plain, Shadow, Raised };

    explicit EffectLabel(const QString& text = {}, QWidget* parent = nullptr);

    TextStyle textStyle() const { return m_style; }
    void setTextStyle(TextStyle style);

    bool isBlinking() const { return m_blinkTimer.isActive(); }
    /// While blinking the text is shown and hidden in turn; stopping shows it for good.
    void setBlinking(bool on);
    /// False during the hidden half of a blink.
    bool isTextShown() const { return m_textShown; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TextStyle m_style = TextStyle::Plain;
    QTimer m_blinkTimer;
    bool m_textShown = true;
};

} // namespace ruduzav
