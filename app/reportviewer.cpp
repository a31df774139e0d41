#include "app/reportviewer.h"

#include <QMouseEvent>

namespace ruduzav {

ReportViewer::ReportViewer(QWidget* parent) : QTextEdit(parent)
{
    setReadOnly(true);
    // The window's own popup opens on the right button instead of the control's standard menu.
    setContextMenuPolicy(Qt::NoContextMenu);
}

void ReportViewer::mousePressEvent(QMouseEvent* event)
{
    Q_EMIT mousePressed(event);
    QTextEdit::mousePressEvent(event);
}

} // namespace ruduzav
