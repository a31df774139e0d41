#pragma once

#include <QTextEdit>

namespace ruduzav {

/// The report viewer rcrapor: a read-only rich text control that reports mouse presses to its window
/// before handling them itself.
class ReportViewer : public QTextEdit
{
    Q_OBJECT

public:
    explicit ReportViewer(QWidget* parent = nullptr);

Q_SIGNALS:
    void mousePressed(QMouseEvent* event);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace ruduzav
