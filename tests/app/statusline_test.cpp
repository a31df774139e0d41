// The status line without the window: counts grouped as Turkish writes them, the count read so far while a
// search reads, the selection, the last command's result, and a tooltip that shows markup as text.

#include "app/reportgrid.h"
#include "app/reportlistmodel.h"
#include "app/statusline.h"
#include "db/reportquery.h"
#include "db/reportrow.h"

#include <QLabel>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>

using namespace ruduzav;

namespace {

/// count reports of two patients; every fourth is received already.
std::vector<ReportRow> rows(int count, int firstKey = 1)
{
    std::vector<ReportRow> out;
    for (int i = 0; i < count; ++i) {
        ReportRow r;
        r.KODU = firstKey + i;
        r.RAPORKODU = firstKey + i;
        r.ADI = i % 2 ? QStringLiteral("Ayşe") : QStringLiteral("Ali");
        r.SOYADI = i % 2 ? QStringLiteral("Işık") : QStringLiteral("Veli");
        r.ADISOYADI = r.ADI + QLatin1Char(' ') + r.SOYADI;
        r.TARIH = QDateTime(QDate(2016, 6, 6), QTime(10, 0));
        r.TESLIMDURUMU = i % 4 == 0 ? QStringLiteral("A") : QString();
        out.push_back(std::move(r));
    }
    return out;
}

} // namespace

class StatusLineTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void followsTheListAndTheLastCommand()
    {
        ReportQuery query;
        ReportListModel model(&query);
        QWidget window;
        auto* grid = new ReportGrid(&window);
        grid->setListModel(&model);
        auto* label = new QLabel(&window);
        auto* column = new QVBoxLayout(&window);
        column->addWidget(grid);
        column->addWidget(label);
        window.show();
        StatusLine status(*label, query, model, *grid);
        QCOMPARE(label->text(), QStringLiteral("0 / 0 kayıt  |  0 bekliyor, 0 teslim alındı  |  0 seçili"));

        // A search still reading says how many rows arrived so far; its first row is current, so chosen.
        query.openLoading(rows(1500));
        QCOMPARE(label->text(), QStringLiteral("Kayıtlar okunuyor: 1.500  |  1.125 bekliyor, 375 teslim alındı  |  "
                                               "1 seçili"));
        query.append(rows(1588, 1501));
        query.finishLoading();
        QCOMPARE(label->text(),
                 QStringLiteral("3.088 / 3.088 kayıt  |  2.316 bekliyor, 772 teslim alındı  |  1 seçili"));

        // A filter, a selection, a command's result.
        model.setFilterText(1, QStringLiteral("Ayşe Işık"), true);
        grid->selectAll();
        status.setLastResult(QStringLiteral("Excel dosyasına aktarıldı: <b>liste</b>.xlsx"));
        QCOMPARE(label->text(), QStringLiteral("1.544 / 3.088 kayıt  |  1.544 bekliyor, 0 teslim alındı  |  1.544 "
                                               "seçili  |  Excel dosyasına aktarıldı: <b>liste</b>.xlsx"));
        QCOMPARE(label->textFormat(), Qt::PlainText);
        // The tooltip reads as the line itself: the file name's markup stays text.
        QTextDocument tip;
        tip.setHtml(label->toolTip());
        QCOMPARE(tip.toPlainText(), label->text());
        QCOMPARE(status.lastResult(), QStringLiteral("Excel dosyasına aktarıldı: <b>liste</b>.xlsx"));

        status.setLastResult(QString());
        QVERIFY(label->text().endsWith(QStringLiteral("1.544 seçili")));
    }
};

QTEST_MAIN(StatusLineTest)
#include "statusline_test.moc"
