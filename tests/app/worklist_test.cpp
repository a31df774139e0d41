// The clerk's working day on the main window: the list's header, column widths, the narrow window, the
// signed report without a PDF viewer, several rows at once, sorting, the status line and the keyboard.
#include "app/filterheader.h"
#include "app/reportgrid.h"
#include "app/reportlistmodel.h"
#include "app/settings.h"
#include "app/ufrmmain.h"
#include "common/dialogs.h"
#include "common/error.h"
#include "db/delivery.h"
#include "db/reportquery.h"
#include "db/udm.h"
#include "report/pdfmerge.h"
#include "report/preview/reportpreview.h"
#include "tests/app/mainwindowfixture.h"
#include "tests/db/reportfixture.h"
#include "tests/support/ftptestserver.h"
#include "tests/support/pdfsample.h"
#include "tests/support/readonlylock.h"
#include "tests/support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>

using namespace ruduzav;

using test::pdfWithPages;

namespace {

int pdfPageCount(const QByteArray& pdf)
{
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
    return static_cast<int>(QString::fromLatin1(pdf).count(page));
}

// Closes the preview as soon as it shows and keeps its pages.
class PreviewCatcher : public QObject
{
public:
    PreviewCatcher()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto* preview = qobject_cast<report::ReportPreview*>(QApplication::activeModalWidget())) {
                m_pages.push_back(preview->report().pages.size());
                for (const report::RenderedPage& page : preview->report().pages) {
                    for (const report::PageItem& item : page.items) {
                        m_texts << item.text;
                    }
                }
                preview->accept();
            }
        });
        m_timer.start(10);
    }
    std::vector<size_t> m_pages;
    QStringList m_texts;

private:
    QTimer m_timer;
};

} // namespace

class WorkListTest : public test::MainWindowTest
{
    Q_OBJECT

private:
    QTemporaryDir m_profile;

    void clickRow(int viewRow, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, modifiers,
                          grid()->visualRect(model()->index(viewRow, 1)).center());
    }

    QString teslim(int reportKey)
    {
        return m_db
            ->scalar(QStringLiteral("SELECT coalesce(TESLIMDURUMU, '') || '|' || coalesce(TESLIMTARIHI, '') "
                                    "FROM ov.HBS_RAPOR WHERE KODU = %1")
                         .arg(reportKey))
            .toString();
    }

    /// Adds count waiting reports of one patient of the institution, keys from first on, one a minute from
    /// 01.07.2016 00:00 on (later than every other report).
    void addWaitingReports(int count, int first)
    {
        m_db->exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < %1) "
                                  "INSERT INTO ov.HBS_RAPOR (KODU, ISLEM_KODU, TARIH, RAPOR, RAPORWEB, KULLANICI_KODU, "
                                  "DOKTOR_KODU, DURUMU, ARSIVDURUM, IMZADURUMU) SELECT %2 + i, 1002, "
                                  "datetime('2016-07-01 00:00:00', '+' || i || ' minutes'), 'rapor metni ' || "
                                  "(%2 + i), 'web', 1, 12, 'A', 'A', 'A' FROM n")
                       .arg(count)
                       .arg(first));
    }

    void setServerTime(const char* time)
    {
        QSqlQuery clock(m_dm->baglan.database());
        QVERIFY(clock.exec("DROP VIEW IF EXISTS temp.dual"));
        QVERIFY(clock.exec(QStringLiteral("CREATE TEMP VIEW dual AS SELECT '%1' AS sysdate").arg(time)));
    }

    int countDelivered()
    {
        return m_db->scalar(QStringLiteral("SELECT count(*) FROM ov.HBS_RAPOR WHERE TESLIMDURUMU IS NOT NULL")).toInt();
    }

    static QPoint sectionPoint(QHeaderView* h, int logical, int xInSection)
    {
        return QPoint(h->sectionViewportPosition(logical) + xInSection, h->viewport()->height() / 2);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The remembered layout goes to a folder of the test, never to the user's profile.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_profile.path());
    }

    void init()
    {
        QFile::remove(QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("OV Yazilim"),
                                QStringLiteral("RUduzav"))
                          .fileName());
        openWindow();
    }

    void cleanup() { closeWindow(); }

    void oneCommandClearsEveryFilter()
    {
        search();
        const int all = model()->rowCount();
        header()->setFilterText(7, QStringLiteral("(Boş)"));
        header()->setFilterText(1, QStringLiteral("zzz-yok"));
        QCOMPARE(model()->rowCount(), 0);
        // From a filter cell, as a clerk would after typing a filter that hides everything.
        header()->filterEdit(1)->setFocus();
        QTest::keyClick(header()->filterEdit(1), Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(model()->rowCount(), all);
        QVERIFY(header()->filterEdit(1)->text().isEmpty());
        QVERIFY(header()->filterEdit(7)->text().isEmpty());
        auto* action = grid()->findChild<QAction*>(QStringLiteral("actSuzgecleriTemizle"));
        QVERIFY(action);
        QVERIFY(grid()->actions().contains(action)); // offered in the list's context menu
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
        // No popup: nothing grabs the pointer while the list is open.
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        QCOMPARE(list->window(), m_w.get());
        QTest::keyClick(list, Qt::Key_Escape);
        QTRY_VERIFY(!list || !list->isVisible());
        QCOMPARE(model()->rowCount(), 4);
        QCOMPARE(header()->filterEdit(7)->text(), QStringLiteral("(Boş)"));

        // A click on a row closes the list and chooses the row in the same click; no filter changed.
        list = header()->showDropDown(4);
        QTRY_VERIFY(list->isVisible());
        const QPoint third = grid()->visualRect(model()->index(2, 1)).center();
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, third);
        QTRY_VERIFY(!list || !list->isVisible());
        QVERIFY(header()->filterEdit(4)->text().isEmpty());
        QCOMPARE(model()->rowCount(), 4);
        QCOMPARE(grid()->currentIndex().row(), 2);
        QCOMPARE(m_w->qrhasta->currentIndex(), model()->queryRow(2));

        // A click on "Temizle" closes the list and clears the fields.
        m_w->editadisoyadi->setText(QStringLiteral("ayşe"));
        list = header()->showDropDown(2);
        QTRY_VERIFY(list->isVisible());
        QTest::mouseClick(m_w->RzBitBtn1, Qt::LeftButton);
        QTRY_VERIFY(!list || !list->isVisible());
        QVERIFY(m_w->editadisoyadi->text().isEmpty());

        // The drop-down button of the open list closes it; another section's button opens that one.
        list = header()->showDropDown(1);
        QTRY_VERIFY(list->isVisible());
        QTest::mouseClick(header()->viewport(), Qt::LeftButton, {}, header()->dropDownButtonRect(1).center());
        QTRY_VERIFY(!list || !list->isVisible());
        QVERIFY(!header()->dropDown() || !header()->dropDown()->isVisible());
        list = header()->showDropDown(1);
        QTRY_VERIFY(list->isVisible());
        QTest::mouseClick(header()->viewport(), Qt::LeftButton, {}, header()->dropDownButtonRect(3).center());
        QTRY_VERIFY(!list || !list->isVisible());
        QTRY_VERIFY(header()->dropDown() && header()->dropDown()->isVisible());
        QVERIFY(header()->dropDown()->findItems(QStringLiteral("D-2"), Qt::MatchExactly).size() == 1);
        // The focus leaving it closes it too.
        m_w->editprotokol->setFocus();
        QTRY_VERIFY(!header()->dropDown() || !header()->dropDown()->isVisible());
    }

    void chosenRowsStayChosenThroughAFilter()
    {
        search();
        clickRow(viewRowOf(502));
        clickRow(viewRowOf(511), Qt::ControlModifier);
        clickRow(viewRowOf(501), Qt::ControlModifier);
        // The filter keeps two of the three chosen rows: they stay chosen, the third is gone with its row.
        header()->setFilterText(7, QStringLiteral("(Boş)"));
        std::vector<int> chosen = grid()->selectedQueryRows();
        std::sort(chosen.begin(), chosen.end());
        std::vector<int> expected{model()->queryRow(viewRowOf(502)), model()->queryRow(viewRowOf(511))};
        std::sort(expected.begin(), expected.end());
        QCOMPARE(chosen, expected);
        QVERIFY(m_w->lblDurum->text().contains(QStringLiteral("2 seçili")));
        header()->clearAllFilters();
        QCOMPARE(grid()->selectedQueryRows().size(), size_t(2));
    }

    void searchWithASortStartsAtTheFirstShownRow()
    {
        // Enough rows that the latest report is far down in the search's own (name) order.
        addWaitingReports(120, 20000);
        header()->setSortIndicator(6, Qt::DescendingOrder);
        for (const int part : {-1, 7}) {
            // Whole at once, and in parts of 7 rows while the list is sorted.
            m_w->setSearchPace({part < 0 ? 60 : 1, 25, 1, 2000, part});
            grid()->scrollToBottom();
            search();
            QCOMPARE(cell(0, 6), QStringLiteral("01.07.2016 01:59"));
            QCOMPARE(currentReport(), 20119);
            QCOMPARE(grid()->currentIndex().row(), 0);
            QVERIFY(grid()->viewport()->rect().intersects(grid()->visualRect(model()->index(0, 1))));
            QCOMPARE(m_w->rcrapor->toPlainText().trimmed(), QStringLiteral("rapor metni 20119"));
        }
        // A row the clerk chose stays chosen through a change of sort.
        clickRow(5);
        const int chosen = currentReport();
        header()->setSortIndicator(1, Qt::AscendingOrder);
        QCOMPARE(currentReport(), chosen);
    }

    void listCommandsAnswerFromAnywhereInTheWindow()
    {
        QTemporaryDir dir;
        // "Bul" with Enter in a top field: the focus stays there.
        m_w->activateWindow();
        m_w->editadisoyadi->setFocus();
        QTRY_VERIFY(m_w->editadisoyadi->hasFocus());
        QTest::keyClick(m_w->editadisoyadi, Qt::Key_Return);
        QTRY_COMPARE(model()->rowCount(), 6);
        QVERIFY(m_w->editadisoyadi->hasFocus());

        Dialogs::setNextFileName(dir.filePath(QStringLiteral("liste.xlsx")));
        QTest::keyClick(m_w->editadisoyadi, Qt::Key_E, Qt::ControlModifier);
        QVERIFY2(QFile::exists(dir.filePath(QStringLiteral("liste.xlsx"))), "Ctrl+E from a top field");
        // The status line names what was written; the next search clears it.
        QVERIFY2(m_w->lblDurum->text().endsWith(QStringLiteral("6 satır Excel dosyasına aktarıldı: liste.xlsx")),
                 qPrintable(m_w->lblDurum->text()));
        QTest::keyClick(m_w->editadisoyadi, Qt::Key_F5);
        QTRY_VERIFY(!m_w->qrhasta->isLoading());
        QVERIFY2(!m_w->lblDurum->text().contains(QStringLiteral("aktarıldı")), qPrintable(m_w->lblDurum->text()));
        Dialogs::setNextFileName(dir.filePath(QStringLiteral("liste.csv")));
        QTest::keyClick(m_w->editbas, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY2(QFile::exists(dir.filePath(QStringLiteral("liste.csv"))), "Ctrl+Shift+E from a time field");
        {
            PreviewCatcher preview;
            QTest::keyClick(m_w->editsistemno, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(preview.m_pages.size(), size_t(1));
            QVERIFY(preview.m_texts.contains(QStringLiteral("Sistem No")));
        }
        // The closed preview gives the activation back (the window manager's part on a desktop).
        m_w->activateWindow();
        QTRY_VERIFY(m_w->isActiveWindow());
        header()->setFilterText(1, QStringLiteral("zzz-yok"));
        QCOMPARE(model()->rowCount(), 0);
        QTest::keyClick(m_w->editadisoyadi, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(model()->rowCount(), 6);
        QVERIFY(Dialogs::shownErrors().isEmpty());

        // Ctrl+C in a text field copies its text; on a button it copies the list's current row.
        m_w->editadisoyadi->setText(QStringLiteral("Ayşe"));
        m_w->editadisoyadi->selectAll();
        QTest::keyClick(m_w->editadisoyadi, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Ayşe"));
        m_w->btnara->setFocus();
        QTRY_VERIFY(m_w->btnara->hasFocus());
        QTest::keyClick(m_w->btnara, Qt::Key_C, Qt::ControlModifier);
        QVERIFY2(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("Sistem No\t")),
                 qPrintable(QGuiApplication::clipboard()->text()));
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

        // A double-click on a caption or on a border fits the column and leaves the sort as it was; nothing
        // prints.
        // Narrow, but no narrower than the style lets a column be (36 pixels with Windows' fonts).
        const int narrow = std::max(30, header()->minimumSectionSize());
        grid()->setColumnWidth(4, narrow);
        QCOMPARE(model()->sortColumn(), -1);
        QTest::mouseDClick(header()->viewport(), Qt::LeftButton, {}, sectionPoint(header(), 4, 5));
        QCOMPARE(model()->sortColumn(), -1);
        QCOMPARE(header()->sortIndicatorSection(), -1);
        const int fitted = grid()->columnWidth(4);
        QVERIFY2(fitted > grid()->fontMetrics().horizontalAdvance(QStringLiteral("Sosyal Güvenlik Kurumu")),
                 qPrintable(QString::number(fitted)));
        grid()->setColumnWidth(4, narrow);
        QTest::mouseDClick(header()->viewport(), Qt::LeftButton, {}, sectionPoint(header(), 4, narrow - 1));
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
        // The path may wrap in the box at its separators (invisible break marks); its text is whole.
        QVERIFY2(
            QString(Dialogs::shownQuestions().first()).remove(QChar(0x200B)).contains(QDir::toNativeSeparators(saved)),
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
        // The caption's look: the sort arrow shows between the caption and the drop-down button.
        auto captionImage = [this] {
            const QRect section(header()->sectionViewportPosition(1), 0, header()->sectionSize(1),
                                header()->viewport()->height());
            return header()->viewport()->grab(section).toImage();
        };
        const QImage unsorted = captionImage();
        m_w->qrhasta->setCurrent(model()->queryRow(viewRowOf(502)));
        const QPoint caption = sectionPoint(header(), 1, 10);
        QTest::mouseClick(header()->viewport(), Qt::LeftButton, {}, caption);
        QCOMPARE(header()->sortIndicatorSection(), 1);
        QCOMPARE(header()->sortIndicatorOrder(), Qt::AscendingOrder);
        const QImage ascending = captionImage();
        QVERIFY(ascending != unsorted);
        // Turkish order: Ayşe before Can, İsmail after Can, Zeynep last.
        QCOMPARE(names(),
                 (QStringList{"Ali Veli", "Ayşe Işık", "Can Öztürk", "İsmail O'Brien", "Zeynep %--", "Zeynep %--"}));
        // The current row stays the same report, wherever it now stands.
        QCOMPARE(currentReport(), 502);
        QCOMPARE(grid()->currentIndex().row(), viewRowOf(502));

        QTest::mouseClick(header()->viewport(), Qt::LeftButton, {}, caption);
        QCOMPARE(header()->sortIndicatorOrder(), Qt::DescendingOrder);
        const QImage descending = captionImage();
        QVERIFY(descending != ascending && descending != unsorted);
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
        QCOMPARE(captionImage(), unsorted);

        // Dates by value, not by their text.
        model()->sort(2, Qt::AscendingOrder);
        QCOMPARE(cell(0, 2), QStringLiteral("01.06.2016 00:00"));
        QCOMPARE(cell(model()->rowCount() - 1, 2), QStringLiteral("18.06.2016 23:59"));
        // A new search keeps the sort.
        search();
        QCOMPARE(cell(0, 2), QStringLiteral("01.06.2016 00:00"));
    }

    void severalRowsAreDeliveredOneTransactionEach()
    {
        search();
        setServerTime("2030-01-02 03:04:05");
        // Two waiting rows and an already delivered one, by click, Ctrl+click and Ctrl+click.
        clickRow(viewRowOf(502));
        clickRow(viewRowOf(503), Qt::ControlModifier);
        clickRow(viewRowOf(501), Qt::ControlModifier);
        clickRow(viewRowOf(508), Qt::ControlModifier);
        QCOMPARE(grid()->selectedQueryRows().size(), size_t(4));
        QVERIFY(m_w->lblDurum->text().contains(QStringLiteral("4 seçili")));
        // 503 vanished from the database meanwhile: its update finds no row and is rolled back alone; 508 was
        // received at another workstation meanwhile: its stored date stays and the list shows it.
        m_db->exec("DELETE FROM ov.HBS_RAPOR WHERE KODU = 503");
        m_db->exec("UPDATE ov.HBS_RAPOR SET TESLIMDURUMU = 'A', TESLIMTARIHI = '2016-06-20 08:15:00' WHERE KODU = 508");

        // The question names what will happen; "Hayır" changes nothing.
        m_w->RzBitBtn2->click();
        QCOMPARE(Dialogs::shownQuestions().size(), 1);
        const QString question = Dialogs::shownQuestions().first();
        QVERIFY2(question.contains(QStringLiteral("3 rapor teslim alınacak")), qPrintable(question));
        QVERIFY2(question.contains(QStringLiteral("1 rapor zaten teslim alınmış")), qPrintable(question));
        QCOMPARE(teslim(502), QStringLiteral("|"));
        QVERIFY(Dialogs::shownInformation().isEmpty());

        Dialogs::setNextAnswer(true);
        m_w->RzBitBtn2->click();
        QVERIFY(Dialogs::shownErrors().isEmpty());
        QCOMPARE(Dialogs::shownInformation().size(), 1);
        const QString summary = Dialogs::shownInformation().first();
        QVERIFY2(summary.startsWith(QStringLiteral("1 rapor teslim alındı; 2 rapor zaten teslim alınmıştı")),
                 qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("İsmail O'Brien (503): Güncelleme 0 kayıt buldu, 1 bekleniyordu")),
                 qPrintable(summary));
        QCOMPARE(teslim(502), QStringLiteral("A|2030-01-02 03:04:05"));
        QCOMPARE(teslim(501), QStringLiteral("A|2016-06-07 09:30:00"));
        QCOMPARE(teslim(508), QStringLiteral("A|2016-06-20 08:15:00"));
        QCOMPARE(cell(viewRowOf(502), 7), QStringLiteral("A"));
        QCOMPARE(cell(viewRowOf(508), 8), QStringLiteral("20.06.2016 08:15"));
        QVERIFY(cell(viewRowOf(503), 7).isEmpty());
        QVERIFY2(m_w->lblDurum->text().contains(QStringLiteral("1 rapor teslim alındı, 2 zaten alınmıştı, 1 hata")),
                 qPrintable(m_w->lblDurum->text()));

        // Every chosen row received already: nothing is asked or written.
        Dialogs::clearShown();
        setServerTime("2031-01-01 00:00:00");
        clickRow(viewRowOf(501));
        clickRow(viewRowOf(502), Qt::ControlModifier);
        m_w->RzBitBtn2->click();
        QVERIFY(Dialogs::shownQuestions().isEmpty());
        QCOMPARE(Dialogs::shownInformation().size(), 1);
        QVERIFY(Dialogs::shownInformation().first().contains(QStringLiteral("hepsi zaten teslim alınmış")));
        QCOMPARE(teslim(502), QStringLiteral("A|2030-01-02 03:04:05"));

        // The same report twice in one command is marked once (the update runs once per report).
        const DeliveryOutcome twice = markDeliveredRows(
            *m_dm, *m_w->qrhasta,
            {model()->queryRow(viewRowOf(511)), model()->queryRow(viewRowOf(511)), model()->queryRow(viewRowOf(501))});
        QCOMPARE(twice.delivered, 1);
        QCOMPARE(twice.skipped, 1);
        QVERIFY(twice.failures.isEmpty());
    }

    // A database file that cannot be written is named when the window connects (the list still works) and
    // again when "Teslim Al" cannot store; nothing changes in the file.
    void readOnlyDatabaseIsSaidAtStartAndAtDelivery()
    {
        const QString file = m_db->path();
        const test::ReadOnlyLock lock(file, false);
        if (!lock.held()) {
            QSKIP("this system cannot make the database read-only for this user");
        }
        m_w->guard([this] { m_w->FormShow(); });
        QCOMPARE(Dialogs::shownErrors(), QStringList());
        const QString shownFile = QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
        QCOMPARE(
            Dialogs::shownInformation(),
            QStringList{QStringLiteral("Veritabanı dosyası salt okunur (%1): raporlar listelenir ve yazdırılır ama "
                                       "Teslim Al kaydedilemez!")
                            .arg(shownFile)});
        m_w->editbas->setMaskedText(QString::fromLatin1(test::fixtureRangeStart()));
        m_w->editbit->setMaskedText(QString::fromLatin1(test::fixtureRangeEnd()));
        search();
        QVERIFY(model()->rowCount() > 0);
        const QString before = teslim(510);
        clickRow(viewRowOf(510));
        m_w->RzBitBtn2->click();
        QCOMPARE(Dialogs::shownErrors(),
                 QStringList{Dialogs::errorBoxText(QStringLiteral("Veritabanına yazılamıyor, dosya ya da klasörü salt "
                                                                  "okunur (%1): değişiklik kaydedilmedi!")
                                                       .arg(shownFile))});
        QCOMPARE(teslim(510), before);
    }

    void bulkDeliveryShowsProgressAndCanBeCancelled()
    {
        addWaitingReports(300, 20000);
        search();
        const int waiting = model()->waitingShown();
        const int received = model()->deliveredShown();
        QVERIFY(waiting > 300 && received > 0);
        const int deliveredBefore = countDelivered();
        setServerTime("2030-01-02 03:04:05");
        grid()->setFocus();
        QTest::keyClick(grid(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(int(grid()->selectedQueryRows().size()), model()->rowCount());

        // One row a part, so the cancel lands after the first one whatever the machine's speed.
        m_w->setDeliveryPace(100, 0);
        Dialogs::setNextAnswer(true);
        int shownProgress = 0;
        QTimer canceller;
        connect(&canceller, &QTimer::timeout, this, [&] {
            auto* progress = m_w->findChild<QProgressDialog*>(QStringLiteral("teslimIlerleme"));
            if (progress && progress->isVisible() && progress->value() > 0) {
                ++shownProgress;
                progress->cancel();
            }
        });
        canceller.start(0);
        m_w->RzBitBtn2->click();
        canceller.stop();
        QVERIFY(shownProgress > 0);
        const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
        QVERIFY2(Dialogs::shownQuestions().value(0).contains(
                     QStringLiteral("%1 rapor teslim alınacak").arg(turkish.toString(waiting))),
                 qPrintable(Dialogs::shownQuestions().value(0)));
        QCOMPARE(Dialogs::shownInformation().size(), 1);
        const QString summary = Dialogs::shownInformation().first();
        QVERIFY2(summary.contains(QStringLiteral("iptal edildiği için")), qPrintable(summary));
        const int marked = countDelivered() - deliveredBefore;
        QVERIFY(marked >= 1 && marked < waiting);
        QVERIFY2(summary.startsWith(QStringLiteral("%1 rapor teslim alındı").arg(turkish.toString(marked))),
                 qPrintable(summary));
        QVERIFY2(summary.contains(
                     QStringLiteral("iptal edildiği için %1 rapor işlenmedi").arg(turkish.toString(waiting - marked))),
                 qPrintable(summary));
        QCOMPARE(model()->waitingShown(), waiting - marked);

        // Again to the end: the rest are marked, the ones marked before keep their time.
        Dialogs::clearShown();
        setServerTime("2031-05-06 07:08:09");
        m_w->setDeliveryPace(100, 25);
        Dialogs::setNextAnswer(true);
        m_w->RzBitBtn2->click();
        QVERIFY2(Dialogs::shownInformation().value(0).startsWith(
                     QStringLiteral("%1 rapor teslim alındı").arg(turkish.toString(waiting - marked))),
                 qPrintable(Dialogs::shownInformation().value(0)));
        QCOMPARE(model()->waitingShown(), 0);
        QCOMPARE(m_db->scalar("SELECT count(*) FROM ov.HBS_RAPOR WHERE TESLIMTARIHI = '2030-01-02 03:04:05'").toInt(),
                 marked);
        QCOMPARE(teslim(501), QStringLiteral("A|2016-06-07 09:30:00"));
        QVERIFY(m_w->lblDurum->text().contains(
            QStringLiteral("%1 rapor teslim alındı").arg(turkish.toString(waiting - marked))));
    }

    // A departure kept on purpose (README, "Beyond the described behaviour"): after "Teslim Al" the current
    // row moves on to the next waiting report.
    void departureDeliveryMovesToTheNextWaitingRow()
    {
        search();
        setServerTime("2030-01-02 03:04:05");
        model()->sort(1, Qt::AscendingOrder); // Ali(501 A), Ali(510), Ayşe(502), Can(511), İsmail(503), Zeynep...
        QStringList order;
        for (int v = 0; v < model()->rowCount(); ++v) {
            order << QString::number(*m_w->qrhasta->row(model()->queryRow(v)).RAPORKODU);
        }
        clickRow(viewRowOf(502));
        m_w->RzBitBtn2->click();
        QVERIFY(Dialogs::shownErrors().isEmpty());
        QCOMPARE(Dialogs::shownInformation().size(), 0);
        QCOMPARE(Dialogs::shownQuestions().size(), 0); // one row: no question
        QCOMPARE(teslim(502), QStringLiteral("A|2030-01-02 03:04:05"));
        // The next waiting row below it in the list's order.
        const int next = order.at(order.indexOf(QStringLiteral("502")) + 1).toInt();
        QCOMPARE(currentReport(), next);
        QVERIFY(m_w->lblDurum->text().contains(QStringLiteral("1 rapor teslim alındı")));
        // Past the last waiting row the search starts again at the top.
        header()->setFilterText(7, QStringLiteral("(Boş)"));
        const int last = model()->rowCount() - 1;
        clickRow(last);
        const int lastKey = currentReport();
        m_w->RzBitBtn2->click();
        QVERIFY(currentReport() != lastKey);
        QVERIFY(m_w->qrhasta->currentRow()->TESLIMDURUMU.isEmpty());
    }

    void severalRowsPrintInOnePreview()
    {
        QFile demo(test::sourcePath(QStringLiteral("demo/templates/HBS_RAPOR_YAZDIR.fr3")));
        QVERIFY(demo.open(QIODevice::ReadOnly));
        m_db->exec(QStringLiteral("INSERT INTO ov.GNL_RAPORLAR (ADI, RAPOR) VALUES ('HBS_RAPOR_YAZDIR', ?)"),
                   {demo.readAll()});
        search();
        size_t onePage = 0;
        {
            PreviewCatcher single;
            clickRow(viewRowOf(502));
            m_w->btnrapor->click();
            QVERIFY2(Dialogs::shownErrors().isEmpty(), qPrintable(Dialogs::shownErrors().join(u'\n')));
            QCOMPARE(single.m_pages.size(), size_t(1));
            onePage = single.m_pages.front();
            QVERIFY(single.m_texts.join(u'|').contains(QStringLiteral("Ayşe Işık")));
        }

        PreviewCatcher several;
        clickRow(viewRowOf(502));
        clickRow(viewRowOf(511), Qt::ControlModifier);
        clickRow(viewRowOf(501), Qt::ControlModifier);
        m_w->btnrapor->click();
        QVERIFY2(Dialogs::shownErrors().isEmpty(), qPrintable(Dialogs::shownErrors().join(u'\n')));
        QCOMPARE(several.m_pages.size(), size_t(1)); // one preview
        QCOMPARE(several.m_pages.front(), 3 * onePage);
        const QString texts = several.m_texts.join(u'|');
        // In the list's order: Ali Veli, Ayşe Işık, Can Öztürk.
        const qsizetype ali = texts.indexOf(QStringLiteral("Ali Veli"));
        const qsizetype ayse = texts.indexOf(QStringLiteral("Ayşe Işık"));
        const qsizetype can = texts.indexOf(QStringLiteral("Can Öztürk"));
        QVERIFY(ali >= 0 && ayse >= 0 && can >= 0);
        QCOMPARE(ali < ayse, viewRowOf(501) < viewRowOf(502));
        QCOMPARE(ayse < can, viewRowOf(502) < viewRowOf(511));
    }

    void severalSignedReportsDownloadAndMerge()
    {
        test::FtpTestServer server;
        server.addFile(QStringLiteral("RAPOR/2016/06/06/501.pdf"), pdfWithPages(1, QStringLiteral("rapor 501")));
        server.addFile(QStringLiteral("RAPOR/2016/06/11/502.pdf"), pdfWithPages(2, QStringLiteral("rapor 502")));
        // 511 is signed but missing on the server; 503 is not signed.
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        writeIni("FTPPORT=" + QByteArray::number(server.port()) + "\n");
        m_db->exec("UPDATE ov.HBS_RAPOR SET IMZADURUMU = NULL WHERE KODU = 503");
        QTemporaryDir work;
        const QString previous = QDir::currentPath();
        QDir::setCurrent(work.path());
        QStringList opened;
        m_w->RzLauncher1 = [&opened](const QString& path) {
            opened << path;
            return true;
        };
        m_w->waitBeforeLaunch = [](int) {};
        search();
        // The signed mark: a tick beside the key for signed rows only.
        auto ticked = [this](int key) {
            const QIcon icon = model()->index(viewRowOf(key), 0).data(Qt::DecorationRole).value<QIcon>();
            const QImage image = icon.pixmap(12, 12).toImage();
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (qAlpha(image.pixel(x, y)) > 0) {
                        return true;
                    }
                }
            }
            return false;
        };
        QVERIFY(ticked(501));
        QVERIFY(!ticked(503));

        clickRow(viewRowOf(501));
        for (const int key : {502, 503, 511}) {
            clickRow(viewRowOf(key), Qt::ControlModifier);
        }
        QCOMPARE(grid()->selectedQueryRows().size(), size_t(4));
        const QString merged = work.filePath(QStringLiteral("birlesik.pdf"));
        Dialogs::setNextAnswer(true);
        Dialogs::setNextFileName(merged);
        m_w->RzBitBtn3->click();
        QDir::setCurrent(previous);
        QVERIFY2(Dialogs::shownErrors().isEmpty(), qPrintable(Dialogs::shownErrors().join(u'\n')));
        QVERIFY(QFile::exists(work.filePath(QStringLiteral("Ali_Veli_501.pdf"))));
        QVERIFY(QFile::exists(work.filePath(QStringLiteral("Ayşe_Işık_502.pdf"))));
        QCOMPARE(Dialogs::shownQuestions().size(), 1);
        const QString summary = Dialogs::shownQuestions().first();
        QVERIFY2(summary.startsWith(QStringLiteral("2 e-imzalı rapor indirildi")), qPrintable(summary));
        QVERIFY(summary.contains(QStringLiteral("atlanan 1 rapor:\nİsmail O'Brien (503)")));
        QVERIFY(
            summary.contains(QStringLiteral("İndirilemeyen 1 rapor:\nCan Öztürk (511): Dosya İndiriminde Hata!!!")));
        // One PDF with the pages of both, opened once.
        QFile file(merged);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("%PDF"));
        QCOMPARE(pdfPageCount(bytes), 3);
        QCOMPARE(opened, QStringList{merged});

        // A damaged download cannot be merged: a clear error, the earlier merged file stays whole.
        QFile broken(work.filePath(QStringLiteral("Ali_Veli_501.pdf")));
        QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write("bozuk");
        broken.close();
        bool threw = false;
        try {
            mergePdfFiles({broken.fileName(), work.filePath(QStringLiteral("Ayşe_Işık_502.pdf"))}, merged);
        } catch (const Error& error) {
            threw = true;
            QVERIFY2(error.message().startsWith(QStringLiteral("PDF dosyası okunamadı")), qPrintable(error.message()));
            QVERIFY(error.message().endsWith(u'!'));
        }
        QVERIFY(threw);
        QFile again(merged);
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(again.readAll(), bytes);
    }

    void keyboardSearchesAndMarks()
    {
        // Enter in any field of the panel searches; F5 searches again.
        m_w->activateWindow();
        m_w->editadisoyadi->setFocus();
        QTest::keyClick(m_w->editadisoyadi, Qt::Key_Return);
        QTRY_COMPARE(model()->rowCount(), 6);
        m_w->editadisoyadi->setText(QStringLiteral("ayşe"));
        QTest::keyClick(m_w->editbas, Qt::Key_Enter);
        QTRY_COMPARE(model()->rowCount(), 1);
        m_w->editadisoyadi->clear();
        QTest::keyClick(m_w->editadisoyadi, Qt::Key_F5);
        QTRY_COMPARE(model()->rowCount(), 6);
        // Every button has its mnemonic.
        for (QPushButton* button : {m_w->btnara, m_w->RzBitBtn1, m_w->btnrapor, m_w->RzBitBtn3, m_w->RzBitBtn2}) {
            QVERIFY2(button->text().contains(u'&'), qPrintable(button->text()));
        }
        QCOMPARE(m_w->RzBitBtn2->text(), QStringLiteral("Teslim &Al"));
        // Tab visits the panel in its designed order, then the list, "Teslim Al" and the viewer.
        QList<QWidget*> chain;
        QWidget* w = m_w->editkurumno;
        for (int i = 0; i < 24; ++i) {
            chain << w;
            w = w->nextInFocusChain();
            while (w->focusPolicy() == Qt::NoFocus || !w->isVisible() || !w->isEnabled()) {
                w = w->nextInFocusChain();
            }
        }
        const QList<QWidget*> expected{m_w->editkurumno,  m_w->editsifre, m_w->editprotokol, m_w->editadisoyadi,
                                       m_w->btnara,       m_w->btnrapor,  m_w->editbas,      m_w->editbit,
                                       m_w->editsistemno, m_w->RzBitBtn1};
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(chain[i], expected[i]);
        }
        auto inRadioGroup = [this](QWidget* x) { return m_w->rdteslim->isAncestorOf(x); };
        QVERIFY(inRadioGroup(chain[expected.size()]));
        const int signedButton = static_cast<int>(chain.indexOf(m_w->RzBitBtn3));
        QVERIFY(signedButton > expected.size());
        for (int i = expected.size(); i < signedButton; ++i) {
            QVERIFY(inRadioGroup(chain[i]));
        }
        QCOMPARE(chain[signedButton + 1], m_w->cxGrid1);
        QVERIFY(chain.indexOf(m_w->cxGrid1) < chain.indexOf(m_w->RzBitBtn2));
        QVERIFY(chain.indexOf(m_w->RzBitBtn2) < chain.indexOf(m_w->rcrapor));
    }

    void layoutIsRememberedPerUser()
    {
        search();
        grid()->setColumnWidth(1, 211);
        header()->moveSection(header()->visualIndex(4), 0);
        header()->setSortIndicator(1, Qt::DescendingOrder);
        QCOMPARE(model()->sortColumn(), 1);
        m_w->RzSplitter1->setSizes({500, 700});
        const QList<int> sizes = m_w->RzSplitter1->sizes();
        m_w->close();
        const QString profileFile = QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("OV Yazilim"),
                                              QStringLiteral("RUduzav"))
                                        .fileName();
        QVERIFY2(profileFile.startsWith(m_profile.path()), qPrintable(profileFile));
        QVERIFY(QFile::exists(profileFile));
        // Nothing of it in the program's settings file.
        QFile ini(m_ini);
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(!ini.readAll().contains("sutun"));

        auto again = std::make_unique<Tfrmmain>();
        again->setDataModule(m_dm.get());
        again->start();
        QVERIFY(QTest::qWaitForWindowExposed(again.get()));
        auto* g = static_cast<ReportGrid*>(again->cxGrid1);
        QCOMPARE(g->columnWidth(1), 211);
        QVERIFY(g->isWidthSetByUser(1));
        QCOMPARE(g->horizontalHeader()->visualIndex(4), 0);
        QCOMPARE(g->horizontalHeader()->sortIndicatorSection(), 1);
        QCOMPARE(again->cxGrid1DBTableView1->sortColumn(), 1);
        QCOMPARE(again->cxGrid1DBTableView1->sortOrder(), Qt::DescendingOrder);
        QCOMPARE(again->RzSplitter1->sizes(), sizes);
        // A set width survives the fitting after a search.
        QTRY_VERIFY(!again->editbas->maskedText().startsWith(u' '));
        again->editkurumno->setText(QStringLiteral("sgk"));
        again->editsifre->setText(QStringLiteral("pw1"));
        again->editbas->setMaskedText(QString::fromLatin1(test::fixtureRangeStart()));
        again->editbit->setMaskedText(QString::fromLatin1(test::fixtureRangeEnd()));
        again->btnara->click();
        QTRY_COMPARE(again->cxGrid1DBTableView1->rowCount(), 6);
        QCOMPARE(g->columnWidth(1), 211);
    }

    void rowsArrivingBetweenShownRowsKeepTheListInOrder()
    {
        // The embedded engine hands the rows over by date; the list shows them by name from the first part
        // on. A row the clerk picks while the rest arrives stays picked, and a filter set meanwhile holds for
        // the rows still coming.
        search();
        QStringList finalOrder;
        for (int v = 0; v < model()->rowCount(); ++v) {
            finalOrder << cell(v, 1);
        }
        m_w->setSearchPace({100, 25, 20, 2000, 1});
        bool picked = false;
        auto pick = [&] {
            if (!picked && m_w->qrhasta->isLoading() && viewRowOf(505) >= 0) {
                picked = true;
                clickRow(viewRowOf(505));
                header()->setFilterText(4, QStringLiteral("Sosyal%"));
            }
        };
        const QMetaObject::Connection watch = connect(m_w->qrhasta, &ReportQuery::rowsAdded, this, pick);
        m_w->btnara->click();
        QCOMPARE(model()->rowCount(), 1);
        pick();
        QTRY_VERIFY(!m_w->qrhasta->isLoading());
        disconnect(watch);
        QVERIFY(picked);
        QVERIFY2(Dialogs::shownErrors().isEmpty(), qPrintable(Dialogs::shownErrors().join(u'\n')));

        // Every row of institution 1 in name order; the picked row is still the current and only selected one.
        QStringList shown;
        for (int v = 0; v < model()->rowCount(); ++v) {
            shown << cell(v, 1);
            QCOMPARE(cell(v, 4), QStringLiteral("Sosyal Güvenlik Kurumu"));
        }
        QStringList expected = finalOrder;
        expected.removeAll(QStringLiteral("Can Öztürk"));
        QCOMPARE(shown, expected);
        QCOMPARE(currentReport(), 505);
        QCOMPARE(grid()->currentIndex().row(), viewRowOf(505));
        QCOMPARE(grid()->selectedQueryRows(), std::vector<int>{model()->queryRow(viewRowOf(505))});
        QCOMPARE(m_w->rcrapor->toPlainText().trimmed(), QStringLiteral("rapor metni 505"));
        header()->setFilterText(4, QString());
        QCOMPARE(model()->rowCount(), finalOrder.size());
    }

    void deliveryDuringASearchFirstReadsTheRest()
    {
        // The embedded engine lets no one write while a read is open: "Teslim Al" on rows picked while the
        // search still reads takes the rest of the result first, then marks exactly the picked rows, also
        // when a column sort puts the late rows in their places at the end.
        search();
        header()->setSortIndicator(2, Qt::AscendingOrder);
        m_w->rdteslim->setItemIndex(1);
        m_w->setSearchPace({100, 25, 20, 2000, 2});
        m_w->btnara->click();
        QVERIFY(m_w->qrhasta->isLoading());
        QCOMPARE(model()->rowCount(), 2);
        auto reportAt = [this](int viewRow) {
            return static_cast<int>(m_w->qrhasta->row(model()->queryRow(viewRow)).RAPORKODU.value_or(-1));
        };
        const int first = reportAt(0);
        const int second = reportAt(1);
        clickRow(0);
        clickRow(1, Qt::ControlModifier);
        Dialogs::setNextAnswer(true);
        m_w->RzBitBtn2->click();
        QVERIFY2(Dialogs::shownErrors().isEmpty(), qPrintable(Dialogs::shownErrors().join(u'\n')));
        QVERIFY(!m_w->qrhasta->isLoading());
        QCOMPARE(model()->rowCount(), 4);
        QVERIFY(m_w->lblDurum->text().startsWith(QStringLiteral("4 / 4 kayıt")));
        QList<int> waiting{502, 503, 508, 511};
        for (const int key : {first, second}) {
            QVERIFY2(teslim(key).startsWith(QStringLiteral("A|")), qPrintable(teslim(key)));
            waiting.removeAll(key);
        }
        QCOMPARE(waiting.size(), 2);
        for (const int key : waiting) {
            QCOMPARE(teslim(key), QStringLiteral("|"));
        }
    }

    void deliveryDuringASearchWaitsWithTheWindowAnswering()
    {
        // One row a part. Nothing picked: the first row shown is current while rows arrive, and "Teslim Al"
        // marks that row even when rows that come before it arrive during the wait. The window's events go
        // on while the rest is read; the clerk's keys wait (Escape would have dropped the search).
        search();
        const int deliveredBefore = countDelivered();
        m_w->rdteslim->setItemIndex(1);
        m_w->setSearchPace({100, 25, 20, 2000, 1});
        m_w->btnara->click();
        QVERIFY(m_w->qrhasta->isLoading());
        QCOMPARE(model()->rowCount(), 1);
        const int shown = currentReport();
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] {
            if (++ticks == 1) {
                QTest::keyClick(m_w->editadisoyadi, Qt::Key_Escape);
            }
        });
        tick.start(0);
        m_w->RzBitBtn2->click();
        tick.stop();
        QVERIFY(ticks > 1);
        QVERIFY2(Dialogs::shownErrors().isEmpty(), qPrintable(Dialogs::shownErrors().join(u'\n')));
        QVERIFY(!m_w->qrhasta->isLoading());
        QCOMPARE(model()->rowCount(), 4);
        QVERIFY2(teslim(shown).startsWith(QStringLiteral("A|")), qPrintable(teslim(shown)));
        QCOMPARE(countDelivered(), deliveredBefore + 1);
        // Rows arrived before the marked one: the first row at the end is another report.
        QVERIFY(m_w->qrhasta->row(model()->queryRow(0)).RAPORKODU.value_or(-1) != shown);

        // "İptal" in the wait marks nothing; the search goes on to its end.
        m_w->setSearchPace({100, 25, 150, 2000, 1});
        m_w->setFinishReadProgressDelay(0);
        m_w->btnara->click();
        QVERIFY(m_w->qrhasta->isLoading());
        const int second = currentReport();
        QTimer canceller;
        int cancels = 0;
        connect(&canceller, &QTimer::timeout, this, [&] {
            for (QProgressDialog* dialog : m_w->findChildren<QProgressDialog*>(QStringLiteral("arkaPlanIlerleme"))) {
                if (dialog->isVisible() && !dialog->wasCanceled()) {
                    ++cancels;
                    dialog->cancel();
                }
            }
        });
        canceller.start(0);
        m_w->RzBitBtn2->click();
        canceller.stop();
        QCOMPARE(cancels, 1);
        QVERIFY(m_w->qrhasta->isLoading());
        QCOMPARE(teslim(second), QStringLiteral("|"));
        QCOMPARE(countDelivered(), deliveredBefore + 1);
        QVERIFY2(m_w->lblDurum->text().endsWith(QStringLiteral("Teslim alma iptal edildi")),
                 qPrintable(m_w->lblDurum->text()));
        QTRY_VERIFY(!m_w->qrhasta->isLoading());
        QCOMPARE(model()->rowCount(), 3);
    }

    void searchShowsRowsWhileTheyArriveAndCanBeCancelled()
    {
        search();
        QCOMPARE(model()->rowCount(), 6);
        m_w->qrhasta->setCurrent(model()->queryRow(viewRowOf(511)));
        // Two rows a part: the first part shows at once, the rest come through the event loop.
        m_w->setSearchPace({100, 25, 20, 2000, 2});
        m_w->rdteslim->setItemIndex(1);
        m_w->btnara->click();
        QVERIFY(Dialogs::shownErrors().isEmpty());
        QVERIFY(m_w->qrhasta->isLoading());
        QCOMPARE(model()->rowCount(), 2);
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        QVERIFY(m_w->btnIptal->isVisible());
        QVERIFY2(m_w->lblDurum->text().startsWith(QStringLiteral("Kayıtlar okunuyor: 2")),
                 qPrintable(m_w->lblDurum->text()));
        // Escape: the previous result comes back whole, with its current row.
        QTest::keyClick(m_w->editadisoyadi, Qt::Key_Escape);
        QVERIFY(!m_w->qrhasta->isLoading());
        QCOMPARE(model()->rowCount(), 6);
        QCOMPARE(currentReport(), 511);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY(!m_w->btnIptal->isVisible());

        // Left alone, the search ends with every row; the count grows on the way.
        QSignalSpy appended(m_w->qrhasta, &ReportQuery::rowsAdded);
        m_w->btnara->click();
        QVERIFY(m_w->qrhasta->isLoading());
        QTRY_VERIFY(!m_w->qrhasta->isLoading());
        QCOMPARE(appended.count(), 1);
        QCOMPARE(model()->rowCount(), 4);
        QCOMPARE(model()->waitingShown(), 4);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY(m_w->lblDurum->text().startsWith(QStringLiteral("4 / 4 kayıt")));

        // Cancelled before any result was shown: an empty list, never a half one.
        m_w.reset();
        m_w = std::make_unique<Tfrmmain>();
        m_w->setDataModule(m_dm.get());
        m_w->show();
        m_w->editkurumno->setText(QStringLiteral("sgk"));
        m_w->editsifre->setText(QStringLiteral("pw1"));
        m_w->editbas->setMaskedText(QString::fromLatin1(test::fixtureRangeStart()));
        m_w->editbit->setMaskedText(QString::fromLatin1(test::fixtureRangeEnd()));
        m_w->setSearchPace({100, 25, 20, 2000, 1});
        m_w->btnara->click();
        QVERIFY(m_w->qrhasta->isLoading());
        m_w->btnIptal->click();
        QVERIFY(!m_w->qrhasta->isOpen());
        QCOMPARE(model()->rowCount(), 0);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }
};

QTEST_MAIN(WorkListTest)
#include "worklist_test.moc"
