// The list's layout memory without the main window: what the clerk arranged comes back in a new window, and a
// damaged profile leaves the designed layout instead of a broken one.

#include "app/layoutmemory.h"
#include "app/reportgrid.h"
#include "app/reportlistmodel.h"
#include "db/reportquery.h"

#include <QHeaderView>
#include <QMainWindow>
#include <QSettings>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

using namespace ruduzav;

namespace {

/// A main window with the splitter, the list and a viewer, as the program lays them out.
struct Parts
{
    ReportQuery query;
    ReportListModel model{&query};
    QMainWindow window;
    QSplitter* splitter = nullptr;
    ReportGrid* grid = nullptr;
    LayoutMemory* memory = nullptr;

    Parts()
    {
        splitter = new QSplitter(Qt::Horizontal, &window);
        grid = new ReportGrid(splitter);
        grid->setListModel(&model);
        splitter->addWidget(grid);
        splitter->addWidget(new QTextEdit(splitter));
        window.setCentralWidget(splitter);
        window.resize(1000, 500);
        m_memory = std::make_unique<LayoutMemory>(window, *splitter, *grid);
        memory = m_memory.get();
    }

private:
    std::unique_ptr<LayoutMemory> m_memory;
};

QSettings profile()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("OV Yazilim"),
                     QStringLiteral("RUduzav"));
}

} // namespace

class LayoutMemoryTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_profile;

private Q_SLOTS:
    void initTestCase()
    {
        // Never the user's own profile.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_profile.path());
    }

    void init() { QFile::remove(profile().fileName()); }

    void arrangementComesBackInANewWindow()
    {
        QList<int> sizes;
        {
            Parts first;
            first.window.resize(900, 450);
            first.window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&first.window));
            first.grid->setColumnWidth(2, 177);
            first.grid->horizontalHeader()->moveSection(first.grid->horizontalHeader()->visualIndex(6), 0);
            first.grid->horizontalHeader()->setSortIndicator(1, Qt::DescendingOrder);
            first.splitter->setSizes({300, 700});
            sizes = first.splitter->sizes();
            first.window.move(40, 30);
            first.memory->save();
        }
        Parts again;
        QVERIFY(again.memory->restore());
        again.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again.window));
        QCOMPARE(again.grid->columnWidth(2), 177);
        QVERIFY(again.grid->isWidthSetByUser(2));
        QVERIFY(!again.grid->isWidthSetByUser(1));
        QCOMPARE(again.grid->horizontalHeader()->visualIndex(6), 0);
        QCOMPARE(again.model.sortColumn(), 1);
        QCOMPARE(again.model.sortOrder(), Qt::DescendingOrder);
        QCOMPARE(again.splitter->sizes(), sizes);
        QCOMPARE(again.window.size(), QSize(900, 450));
    }

    void damagedProfileKeepsTheDesignedLayout()
    {
        Parts designed;
        const QByteArray designedColumns = designed.grid->horizontalHeader()->saveState();
        const QList<int> designedSizes = designed.splitter->sizes();
        {
            QSettings settings = profile();
            settings.beginGroup(LayoutMemory::group());
            settings.setValue(QStringLiteral("pencere"), QByteArray("\x01\xd9\xd0\xcb bozuk"));
            settings.setValue(QStringLiteral("durum"), QByteArray("bozuk"));
            settings.setValue(QStringLiteral("bolucu"), QByteArray("\xff\xfe"));
            settings.setValue(QStringLiteral("sutunlar"), QByteArray("\x00\x00\x00\xff bozuk", 10));
            settings.setValue(QStringLiteral("elleGenislik"), QStringLiteral("1,99,-3,x"));
        }
        Parts again;
        QVERIFY(!again.memory->restore());
        QCOMPARE(again.grid->horizontalHeader()->saveState(), designedColumns);
        QCOMPARE(again.splitter->sizes(), designedSizes);
        for (int c = 0; c < ReportListModel::kColumnCount; ++c) {
            QVERIFY2(!again.grid->isWidthSetByUser(c), qPrintable(QString::number(c)));
        }

        // Good columns with a damaged list of widths set by hand: only the columns that exist are taken.
        {
            Parts first;
            first.grid->setColumnWidth(1, 211);
            first.memory->save();
            QSettings settings = profile();
            settings.beginGroup(LayoutMemory::group());
            settings.setValue(QStringLiteral("elleGenislik"), QStringLiteral("1,99,-3,x"));
        }
        Parts third;
        third.memory->restore();
        QCOMPARE(third.grid->columnWidth(1), 211);
        for (int c = 0; c < ReportListModel::kColumnCount; ++c) {
            QCOMPARE(third.grid->isWidthSetByUser(c), c == 1);
        }
    }
};

QTEST_MAIN(LayoutMemoryTest)
#include "layoutmemory_test.moc"
