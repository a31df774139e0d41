#pragma once

#include <QObject>
#include <QString>

class QLabel;
class QTableView;

namespace ruduzav {

class ReportListModel;
class ReportQuery;

/// The line under the list: rows shown of rows found (or the count read so far while a search reads),
/// waiting and received among the shown, how many are selected, and what the last command did. Counts are
/// grouped as Turkish writes them ("3.088"). It follows the query, the list's filter and the selection.
class StatusLine : public QObject
{
    Q_OBJECT

public:
    StatusLine(QLabel& label, const ReportQuery& query, const ReportListModel& model, const QTableView& view);

    /// What the last command did, shown as the line's last part; empty leaves it out.
    void setLastResult(const QString& text);
    QString lastResult() const { return m_lastResult; }

    /// Writes the line anew.
    void update();

private:
    QLabel& m_label;
    const ReportQuery& m_query;
    const ReportListModel& m_model;
    const QTableView& m_view;
    QString m_lastResult;
};

} // namespace ruduzav
