#pragma once

// The list's parts without the main window: the small report database on the embedded engine, its
// connection, the search query, the list model and the grid shown in a plain window. The start of the tests
// of the commands that work on the list.

#include "app/reportgrid.h"
#include "app/reportlistmodel.h"
#include "db/reportquery.h"
#include "db/search.h"
#include "db/udm.h"
#include "tests/db/reportfixture.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace ruduzav::test {

struct ListParts
{
    TempDatabase db;
    Tdm dm;
    ReportQuery query;
    ReportListModel model{&query};
    QWidget window;
    ReportGrid* grid = nullptr;

    ListParts()
    {
        fillReportFixture(db);
        dm.OpenConnection({}, {}, {}, db.path());
        grid = new ReportGrid(&window);
        grid->setListModel(&model);
        auto* column = new QVBoxLayout(&window);
        column->addWidget(grid);
        window.resize(900, 400);
        window.show();
    }

    /// The fixture's log-in and time range; delivery as the radio group's item index.
    static SearchCriteria criteria(int delivery = 2)
    {
        SearchCriteria c;
        c.userName = QStringLiteral("sgk");
        c.password = QStringLiteral("pw1");
        c.rangeStart = QString::fromLatin1(fixtureRangeStart());
        c.rangeEnd = QString::fromLatin1(fixtureRangeEnd());
        c.delivery = delivery;
        return c;
    }

    void search(int delivery = 2) { runSearch(dm.baglan, query, criteria(delivery)); }

    /// The server's clock, as the connection's view dual gives it.
    bool setServerClock(const QString& time)
    {
        QSqlQuery q(dm.baglan.database());
        return q.exec(QStringLiteral("DROP VIEW temp.dual")) &&
               q.exec(QStringLiteral("CREATE TEMP VIEW dual AS SELECT '%1' AS sysdate").arg(time));
    }

    /// The view row of a report; -1 when it is not shown.
    int viewRowOf(int reportKey) const
    {
        for (int v = 0; v < model.rowCount(); ++v) {
            if (query.row(model.queryRow(v)).RAPORKODU == std::optional<double>(reportKey)) {
                return v;
            }
        }
        return -1;
    }

    void clickRow(int viewRow, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers,
                          grid->visualRect(model.index(viewRow, 1)).center());
    }

    /// The current row's report; -1 when no row is current.
    int currentReport() const
    {
        const ReportRow* row = query.currentRow();
        return row && row->RAPORKODU ? static_cast<int>(*row->RAPORKODU) : -1;
    }

    /// Report keys in the list's order.
    QList<int> shownReports() const
    {
        QList<int> keys;
        for (int v = 0; v < model.rowCount(); ++v) {
            keys << static_cast<int>(query.row(model.queryRow(v)).RAPORKODU.value_or(-1));
        }
        return keys;
    }

    /// "TESLIMDURUMU|TESLIMTARIHI" of a report as stored.
    QString delivery(int reportKey)
    {
        return db
            .scalar(QStringLiteral("SELECT coalesce(TESLIMDURUMU, '') || '|' || coalesce(TESLIMTARIHI, '') "
                                   "FROM ov.HBS_RAPOR WHERE KODU = %1")
                        .arg(reportKey))
            .toString();
    }
};

} // namespace ruduzav::test
