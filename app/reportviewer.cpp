#include "app/reportviewer.h"

#include "common/sealedtextdocument.h"

#include <QMouseEvent>

namespace ruduzav {

ReportViewer::ReportViewer(QWidget* parent) : QTextEdit(parent)
{
    setReadOnly(true);
    // Report texts come from elsewhere: they show only pictures they carry themselves.
    SealedTextDocument::install(this);
    // The window's own popup opens on the right button instead of the control's standard menu.
    setContextMenuPolicy(Qt::NoContextMenu);
}

void ReportViewer::mousePressEvent(QMouseEvent* event)
{
    Q_EMIT mousePressed(event);
    QTextEdit::mousePressEvent(event);
}

} // namespace ruduzav
