// The clerk's working day on the main window: the list's header, column widths, the narrow window, the
// signed report without a PDF viewer, several rows at once, sorting, the status line and the keyboard.
#include "app/filterheader.h"
#include "app/reportgrid.h"
#include "app/reportlistmodel.h"
#include "app/settings.h"
#include "app/ufrmmain.h"
#include "common/dialogs.h"
#include "db/reportquery.h"
#include "db/udm.h"
#include "tests/db/reportfixture.h"
#include "tests/support/ftptestserver.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

using namespace ruduzav;

class WorkListTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TempDatabase> m_db;
    std::unique_ptr<Tdm> m_dm;
    std::unique_ptr<Tfrmmain> m_w;
    QString m_ini;

    ReportGrid* grid() const { return static_cast<ReportGrid*>(m_w->cxGrid1); }
    ReportListModel* model() const { return m_w->cxGrid1DBTableView1; }
    FilterHeader* header() const { return grid()->filterHeader(); }
    QString cell(int viewRow, int column) const { return model()->index(viewRow, column).data().toString(); }

    int viewRowOf(int reportKey) const
    {
        for (int v = 0; v < model()->rowCount(); ++v) {
            if (m_w->qrhasta->row(model()->queryRow(v)).RAPORKODU == std::optional<double>(reportKey)) {
                return v;
            }
        }
        return -1;
    }

    int currentReport() const
    {
        const ReportRow* row = m_w->qrhasta->currentRow();
        return row && row->RAPORKODU ? static_cast<int>(*row->RAPORKODU) : -1;
    }

    void search()
    {
        m_w->btnara->click();
        QVERIFY2(Dialogs::shownErrors().isEmpty(), qPrintable(Dialogs::shownErrors().join(u'\n')));
        QTRY_VERIFY(!m_w->qrhasta->isLoading());
    }

    void writeIni(const QByteArray& extra = {})
    {
        QFile file(m_ini);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[ov]\nIP=127.0.0.1\nPORT=1521\nSID=XE\nDBFILE=" + m_db->path().toUtf8() + "\n" + extra);
    }

    static QPoint sectionPoint(QHeaderView* h, int logical, int xInSection)
    {
        return QPoint(h->sectionViewportPosition(logical) + xInSection, h->viewport()->height() / 2);
    }

private Q_SLOTS:
    void init()
    {
        Dialogs::setRecording(true);
        Dialogs::clearShown();
        m_db = std::make_unique<test::TempDatabase>();
        test::fillReportFixture(*m_db);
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
        m_w->editbas->setMaskedText(QString::fromLatin1(test::fixtureRangeStart()));
        m_w->editbit->setMaskedText(QString::fromLatin1(test::fixtureRangeEnd()));
    }

    void cleanup()
    {
        m_w.reset();
        m_dm.reset();
        m_db.reset();
    }

    void dropDownClosesOnEscapeAndOnAClickElsewhere()
    {
        search();
        header()->setFilterText(7, QStringLiteral("(Boş)"));
        QCOMPARE(model()->rowCount(), 4);

        QTest::mouseClick(header()->viewport(), Qt::LeftButton, {}, header()->dropDownButtonRect(1).center());
        QPointer<QListWidget> list = header()->dropDown();
        QVERIFY(list);
        QTRY_VERIFY(list->isVisible());
        QCOMPARE(QApplication::activePopupWidget(), list.data());
        QTest::keyClick(list, Qt::Key_Escape);
        QTRY_VERIFY(!list || !list->isVisible());
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        QCOMPARE(model()->rowCount(), 4);
        QCOMPARE(header()->filterEdit(7)->text(), QStringLiteral("(Boş)"));

        // A click outside closes the list and the window takes clicks again; no filter changed.
        list = header()->showDropDown(4);
        QTRY_VERIFY(list->isVisible());
        const QPoint third = grid()->visualRect(model()->index(2, 1)).center();
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, third);
        QTRY_VERIFY(!list || !list->isVisible());
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        QVERIFY(header()->filterEdit(4)->text().isEmpty());
        QCOMPARE(model()->rowCount(), 4);
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, third);
        QCOMPARE(grid()->currentIndex().row(), 2);
        QCOMPARE(m_w->qrhasta->currentIndex(), model()->queryRow(2));
    }

    void columnBordersResizeAndACaptionDoubleClickFits()
    {
        search();
        QObject::disconnect(m_w->btnrapor, &QPushButton::clicked, nullptr, nullptr);
        QSignalSpy printed(m_w->btnrapor, &QPushButton::clicked);
        const int before = grid()->columnWidth(1);
        // Dragging the border right of the drop-down button resizes and opens no list.
        const QPoint border = sectionPoint(header(), 1, before - 1);
        QVERIFY(!header()->dropDownButtonRect(1).contains(border));
        QTest::mousePress(header()->viewport(), Qt::LeftButton, {}, border);
        QTest::mouseMove(header()->viewport(), border + QPoint(40, 0));
        QTest::mouseRelease(header()->viewport(), Qt::LeftButton, {}, border + QPoint(40, 0));
        QVERIFY(!header()->dropDown() || !header()->dropDown()->isVisible());
        QCOMPARE(grid()->columnWidth(1), before + 40);
        QVERIFY(grid()->isWidthSetByUser(1));

        // A double-click on a caption or on a border fits the column; nothing prints.
        grid()->setColumnWidth(4, 30);
        QTest::mouseDClick(header()->viewport(), Qt::LeftButton, {}, sectionPoint(header(), 4, 5));
        const int fitted = grid()->columnWidth(4);
        QVERIFY2(fitted > grid()->fontMetrics().horizontalAdvance(QStringLiteral("Sosyal Güvenlik Kurumu")),
                 qPrintable(QString::number(fitted)));
        grid()->setColumnWidth(4, 30);
        QTest::mouseDClick(header()->viewport(), Qt::LeftButton, {}, sectionPoint(header(), 4, 29));
        QCOMPARE(grid()->columnWidth(4), fitted);
        QCOMPARE(printed.count(), 0);
        QVERIFY(!header()->dropDown() || !header()->dropDown()->isVisible());
    }

    void columnsFitCaptionAndContentsAfterASearch()
    {
        const QString longName = QStringLiteral("Muhammed Mustafa Abdurrahman Karamanlıoğlu");
        m_db->exec("UPDATE ov.GNL_FIRMA SET ADI = ? WHERE KODU = 101", {longName});
        const QString veryLong = QString(QStringLiteral("Uzun Kurum Adı ")).repeated(12);
        m_db->exec("UPDATE ov.GNL_FIRMA SET ADI = ? WHERE KODU = 1", {veryLong});
        grid()->setColumnWidth(5, 60); // set by hand: kept
        search();
        const QFontMetrics metrics = grid()->fontMetrics();
        QVERIFY(grid()->columnWidth(1) > metrics.horizontalAdvance(longName + QStringLiteral(" Işık")));
        QCOMPARE(grid()->columnWidth(4), ReportGrid::kMaxFittedWidth);
        QCOMPARE(grid()->columnWidth(5), 60);
        for (int c = 0; c < ReportListModel::kColumnCount; ++c) {
            if (c != 5) {
                const QString caption = model()->headerData(c, Qt::Horizontal).toString();
                QVERIFY2(grid()->columnWidth(c) >= header()->sectionSizeHint(c), qPrintable(caption));
                QVERIFY(grid()->columnWidth(c) > metrics.horizontalAdvance(caption) + 16);
            }
        }
    }

    void narrowWindowKeepsEveryControlReachable_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("designed") << 1218;
        QTest::newRow("laptop") << 980;
        QTest::newRow("half screen") << 640;
        QTest::newRow("narrow") << 420;
    }

    void narrowWindowKeepsEveryControlReachable()
    {
        QFETCH(int, width);
        m_w->resize(width, 611);
        QTRY_COMPARE(m_w->width(), width);
        QCoreApplication::processEvents();
        const QList<QWidget*> controls{m_w->editkurumno,   m_w->editsifre, m_w->editprotokol, m_w->editsistemno,
                                       m_w->editadisoyadi, m_w->editbas,   m_w->editbit,      m_w->rdteslim,
                                       m_w->btnara,        m_w->RzBitBtn1, m_w->btnrapor,     m_w->RzBitBtn3};
        const QRect panel = m_w->RzPanel1->rect();
        for (int i = 0; i < controls.size(); ++i) {
            QWidget* control = controls[i];
            QVERIFY2(panel.contains(control->geometry()), qPrintable(control->objectName()));
            QVERIFY(control->isVisible());
            for (int j = 0; j < i; ++j) {
                QVERIFY2(!controls[j]->geometry().intersects(control->geometry()), qPrintable(control->objectName()));
            }
        }
        // One row when the window is wide enough, as designed.
        QCOMPARE(m_w->RzPanel1->height() == 54, width >= 1218);
        QVERIFY(m_w->cxGrid1->isVisible());
    }

    void signedReportWithoutAViewerNamesTheSavedFile()
    {
        test::FtpTestServer server;
        server.addFile(QStringLiteral("RAPOR/2016/06/06/501.pdf"), QByteArray("%PDF-1.4 imzalı"));
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        writeIni("FTPPORT=" + QByteArray::number(server.port()) + "\n");
        QTemporaryDir work;
        const QString previous = QDir::currentPath();
        QDir::setCurrent(work.path());
        QStringList folders;
        m_w->RzLauncher1 = [](const QString&) { return false; };
        m_w->waitBeforeLaunch = [](int) {};
        m_w->openFolder = [&folders](const QString& folder) {
            folders << folder;
            return true;
        };
        search();
        QCOMPARE(currentReport(), 501);
        Dialogs::setNextAnswer(true);
        m_w->RzBitBtn3->click();
        QDir::setCurrent(previous);
        QVERIFY2(Dialogs::shownErrors().isEmpty(), qPrintable(Dialogs::shownErrors().join(u'\n')));
        const QString saved = QDir(work.path()).filePath(QStringLiteral("Ali_Veli_501.pdf"));
        QVERIFY(QFile::exists(saved));
        QCOMPARE(Dialogs::shownQuestions().size(), 1);
        QVERIFY2(Dialogs::shownQuestions().first().contains(QDir::toNativeSeparators(saved)),
                 qPrintable(Dialogs::shownQuestions().first()));
        QCOMPARE(folders, QStringList{QFileInfo(saved).absolutePath()});

        // With a viewer nothing is asked.
        Dialogs::clearShown();
        m_w->RzLauncher1 = [](const QString&) { return true; };
        QDir::setCurrent(work.path());
        m_w->RzBitBtn3->click();
        QDir::setCurrent(previous);
        QVERIFY(Dialogs::shownQuestions().isEmpty());
        QVERIFY(Dialogs::shownErrors().isEmpty());
    }

    void captionClicksSortAscendingDescendingAndOff()
    {
        search();
        auto names = [this] {
            QStringList out;
            for (int v = 0; v < model()->rowCount(); ++v) {
                out << cell(v, 1);
            }
            return out;
        };
        const QStringList searchOrder = names();
        m_w->qrhasta->setCurrent(model()->queryRow(viewRowOf(502)));
        const QPoint caption = sectionPoint(header(), 1, 10);
        QTest::mouseClick(header()->viewport(), Qt::LeftButton, {}, caption);
        QCOMPARE(header()->sortIndicatorSection(), 1);
        QCOMPARE(header()->sortIndicatorOrder(), Qt::AscendingOrder);
        // Turkish order: Ayşe before Can, İsmail after Can, Zeynep last.
        QCOMPARE(names(),
                 (QStringList{"Ali Veli", "Ayşe Işık", "Can Öztürk", "İsmail O'Brien", "Zeynep %--", "Zeynep %--"}));
        // The current row stays the same report, wherever it now stands.
        QCOMPARE(currentReport(), 502);
        QCOMPARE(grid()->currentIndex().row(), viewRowOf(502));

        QTest::mouseClick(header()->viewport(), Qt::LeftButton, {}, caption);
        QCOMPARE(header()->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(names().first(), QStringLiteral("Zeynep %--"));
        QCOMPARE(names().last(), QStringLiteral("Ali Veli"));
        // The filter row works on the sorted list.
        header()->setFilterText(7, QStringLiteral("(Boş)"));
        QCOMPARE(names(), (QStringList{"Zeynep %--", "İsmail O'Brien", "Can Öztürk", "Ayşe Işık"}));
        QCOMPARE(currentReport(), 502);
        header()->setFilterText(7, QString());

        QTest::mouseClick(header()->viewport(), Qt::LeftButton, {}, caption);
        QCOMPARE(header()->sortIndicatorSection(), -1);
        QCOMPARE(names(), searchOrder);

        // Dates by value, not by their text.
        model()->sort(2, Qt::AscendingOrder);
        QCOMPARE(cell(0, 2), QStringLiteral("01.06.2016"));
        QCOMPARE(cell(model()->rowCount() - 1, 2), QStringLiteral("18.06.2016 23:59"));
        // A new search keeps the sort.
        search();
        QCOMPARE(cell(0, 2), QStringLiteral("01.06.2016"));
    }
};

QTEST_MAIN(WorkListTest)
#include "worklist_test.moc"
