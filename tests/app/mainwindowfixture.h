#pragma once

// The main window on the small report database, with an ov.ini beside the database that leads to it, the
// log-in sgk / pw1 and the fixture's time range filled in: the start of the list and work-day tests.

#include "app/filterheader.h"
#include "app/reportgrid.h"
#include "app/reportlistmodel.h"
#include "app/settings.h"
#include "app/ufrmmain.h"
#include "common/dialogs.h"
#include "db/reportquery.h"
#include "db/udm.h"
#include "tests/db/reportfixture.h"

#include <QFile>
#include <QObject>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace ruduzav::test {

class MainWindowTest : public QObject
{
protected:
    std::unique_ptr<TempDatabase> m_db;
    std::unique_ptr<Tdm> m_dm;
    std::unique_ptr<Tfrmmain> m_w;
    QString m_ini;

    /// Writes ov.ini (the address and DBFILE, then extra lines) where the program reads it.
    void writeIni(const QByteArray& extra = {})
    {
        QFile file(m_ini);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[ov]\nIP=127.0.0.1\nPORT=1521\nSID=XE\nDBFILE=" + m_db->path().toUtf8() + "\n" + extra);
    }

    void openWindow()
    {
        Dialogs::setRecording(true);
        Dialogs::clearShown();
        m_db = std::make_unique<TempDatabase>();
        fillReportFixture(*m_db);
        m_ini = m_db->folder() + QStringLiteral("/ov.ini");
        writeIni();
        setSettingsFilePathForTesting(m_ini);

        m_dm = std::make_unique<Tdm>();
        m_w = std::make_unique<Tfrmmain>();
        m_w->setDataModule(m_dm.get());
        m_w->resize(1218, 611);
        m_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
        m_w->guard([this] { m_w->FormShow(); });
        QVERIFY(Dialogs::shownErrors().isEmpty());
        m_w->editkurumno->setText(QStringLiteral("sgk"));
        m_w->editsifre->setText(QStringLiteral("pw1"));
        m_w->editbas->setMaskedText(QString::fromLatin1(fixtureRangeStart()));
        m_w->editbit->setMaskedText(QString::fromLatin1(fixtureRangeEnd()));
    }

    void closeWindow()
    {
        m_w.reset();
        m_dm.reset();
        m_db.reset();
    }

    /// "Bul", and the rows read to the end.
    void search()
    {
        m_w->btnara->click();
        QVERIFY2(Dialogs::shownErrors().isEmpty(), qPrintable(Dialogs::shownErrors().join(u'\n')));
        QTRY_VERIFY(!m_w->qrhasta->isLoading());
    }

    ReportGrid* grid() const { return static_cast<ReportGrid*>(m_w->cxGrid1); }
    ReportListModel* model() const { return m_w->cxGrid1DBTableView1; }
    FilterHeader* header() const { return grid()->filterHeader(); }
    QString cell(int viewRow, int column) const { return model()->index(viewRow, column).data().toString(); }

    /// The view row of a report; -1 when it is not shown.
    int viewRowOf(int reportKey) const
    {
        for (int v = 0; v < model()->rowCount(); ++v) {
            if (m_w->qrhasta->row(model()->queryRow(v)).RAPORKODU == std::optional<double>(reportKey)) {
                return v;
            }
        }
        return -1;
    }

    /// The current row's report; -1 when no row is current.
    int currentReport() const
    {
        const ReportRow* row = m_w->qrhasta->currentRow();
        return row && row->RAPORKODU ? static_cast<int>(*row->RAPORKODU) : -1;
    }
};

} // namespace ruduzav::test
