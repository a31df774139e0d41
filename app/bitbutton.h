#pragma once

#include <QPushButton>

namespace ruduzav {

/// The window's bitmap button: a glyph beside the caption on a light face with a dark blue frame,
/// lit while the mouse is over it. Painted directly; style sheets cost start-up time.
class BitButton : public QPushButton
{
    Q_OBJECT

public:
    BitButton(const QIcon& glyph, const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ruduzav
