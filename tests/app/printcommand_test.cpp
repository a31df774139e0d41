// "Raporu" without the window: the current report, or every selected one in the list's order, through the
// stored print template into one preview.

#include "app/printcommand.h"
#include "common/dialogs.h"
#include "common/error.h"
#include "report/preview/reportpreview.h"
#include "tests/app/listparts.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

using namespace ruduzav;

namespace {

/// Closes each preview as soon as it shows and keeps its texts, one list per preview.
class PreviewCatcher : public QObject
{
public:
    PreviewCatcher()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto* preview = qobject_cast<report::ReportPreview*>(QApplication::activeModalWidget())) {
                QStringList texts;
                for (const report::RenderedPage& page : preview->report().pages) {
                    for (const report::PageItem& item : page.items) {
                        texts << item.text;
                    }
                }
                previews << texts.join(u'|');
                preview->accept();
            }
        });
        m_timer.start(10);
    }
    QStringList previews;

private:
    QTimer m_timer;
};

} // namespace

class PrintCommandTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void selectionPrintsInTheListsOrder()
    {
        test::ListParts parts;
        QFile demo(test::sourcePath(QStringLiteral("demo/templates/HBS_RAPOR_YAZDIR.fr3")));
        QVERIFY(demo.open(QIODevice::ReadOnly));
        parts.db.exec(QStringLiteral("INSERT INTO ov.GNL_RAPORLAR (ADI, RAPOR) VALUES ('HBS_RAPOR_YAZDIR', ?)"),
                      {demo.readAll()});
        parts.search();
        // Names from Z to A: Can Öztürk (511), Ayşe Işık (502), Ali Veli (501) in this order.
        parts.model.sort(1, Qt::DescendingOrder);
        int modals = 0;
        QStringList told;
        ReportPrintCommand command(
            &parts.window, parts.query, *parts.grid,
            [&modals](const std::function<void()>& show) {
                ++modals;
                show();
            },
            [&told](const QString& text) { told << text; });

        PreviewCatcher catcher;
        parts.clickRow(parts.viewRowOf(501));
        parts.clickRow(parts.viewRowOf(511), Qt::ControlModifier);
        parts.clickRow(parts.viewRowOf(502), Qt::ControlModifier);
        command.run(parts.dm);
        QCOMPARE(modals, 1);
        QCOMPARE(catcher.previews.size(), 1);
        const QString texts = catcher.previews.first();
        const qsizetype can = texts.indexOf(QStringLiteral("Can Öztürk"));
        const qsizetype ayse = texts.indexOf(QStringLiteral("Ayşe Işık"));
        const qsizetype ali = texts.indexOf(QStringLiteral("Ali Veli"));
        QVERIFY2(can >= 0 && ayse > can && ali > ayse, qPrintable(texts));
        QCOMPARE(told, QStringList{QStringLiteral("3 rapor önizlendi")});

        // One row: the current one alone, nothing told.
        parts.clickRow(parts.viewRowOf(502));
        command.run(parts.dm);
        QCOMPARE(catcher.previews.size(), 2);
        QVERIFY(catcher.previews.last().contains(QStringLiteral("Ayşe Işık")));
        QVERIFY(!catcher.previews.last().contains(QStringLiteral("Ali Veli")));
        QCOMPARE(told.size(), 1);

        // No current row: the clerk is asked to choose one, nothing shows.
        parts.query.close();
        bool threw = false;
        try {
            command.run(parts.dm);
        } catch (const Error& error) {
            threw = true;
            QCOMPARE(error.message(), QStringLiteral("Rapor Seçiniz!"));
        }
        QVERIFY(threw);
        QCOMPARE(modals, 2);
    }
};

QTEST_MAIN(PrintCommandTest)
#include "printcommand_test.moc"
