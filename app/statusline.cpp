#include "app/statusline.h"

#include "app/reportgrid.h"
#include "app/reportlistmodel.h"
#include "db/reportquery.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QTableView>

namespace ruduzav {

StatusLine::StatusLine(QLabel& label, const ReportQuery& query, const ReportListModel& model, const QTableView& view)
    : m_label(label), m_query(query), m_model(model), m_view(view)
{
    m_label.setTextFormat(Qt::PlainText);
    connect(&model, &ReportListModel::filterApplied, this, &StatusLine::update);
    connect(&model, &QAbstractItemModel::dataChanged, this, &StatusLine::update);
    connect(&query, &ReportQuery::loadingChanged, this, &StatusLine::update);
    if (const auto* grid = qobject_cast<const ReportGrid*>(&view)) {
        connect(grid, &ReportGrid::selectionCountChanged, this, &StatusLine::update);
    } else if (view.selectionModel()) {
        connect(view.selectionModel(), &QItemSelectionModel::selectionChanged, this, &StatusLine::update);
    }
    update();
}

void StatusLine::setLastResult(const QString& text)
{
    m_lastResult = text;
    update();
}

void StatusLine::update()
{
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    QStringList parts;
    if (m_query.isLoading()) {
        parts << QStringLiteral("Kayıtlar okunuyor: %1").arg(turkish.toString(m_query.rowCount()));
    } else {
        parts << QStringLiteral("%1 / %2 kayıt")
                     .arg(turkish.toString(m_model.rowCount()), turkish.toString(m_query.rowCount()));
    }
    parts << QStringLiteral("%1 bekliyor, %2 teslim alındı")
                 .arg(turkish.toString(m_model.waitingShown()), turkish.toString(m_model.deliveredShown()));
    const int selected = m_view.selectionModel() ? int(m_view.selectionModel()->selectedRows().size()) : 0;
    parts << QStringLiteral("%1 seçili").arg(turkish.toString(selected));
    if (!m_lastResult.isEmpty()) {
        parts << m_lastResult;
    }
    const QString text = parts.join(QStringLiteral("  |  "));
    m_label.setText(text);
    // Escaped: a tooltip would read markup in a file name as rich text.
    m_label.setToolTip(QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped()));
}

} // namespace ruduzav
