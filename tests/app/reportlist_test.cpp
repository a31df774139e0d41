#include "app/filterheader.h"
#include "app/reportgrid.h"
#include "app/reportlistmodel.h"
#include "app/rtfclipboard.h"
#include "app/settings.h"
#include "app/ufrmmain.h"
#include "common/dialogs.h"
#include "db/reportquery.h"
#include "db/udm.h"
#include "report/rtf/rtfreader.h"
#include "tests/app/mainwindowfixture.h"
#include "tests/db/reportfixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QSqlQuery>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>

using namespace ruduzav;

class ReportListTest : public test::MainWindowTest
{
    Q_OBJECT

private:
    // Typed key by key, also letters beyond ASCII.
    static void typeText(QWidget* widget, const QString& text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(widget, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(widget, &release);
        }
    }

    void selectReport(int reportKey)
    {
        const int v = viewRowOf(reportKey);
        QVERIFY(v >= 0);
        grid()->setCurrentIndex(model()->index(v, 0));
        QCOMPARE(m_w->qrhasta->currentRow()->RAPORKODU, std::optional<double>(reportKey));
    }

    void setServerClock(const QString& time)
    {
        QSqlQuery q(m_dm->baglan.database());
        QVERIFY(q.exec("DROP VIEW temp.dual"));
        QVERIFY(q.exec(QStringLiteral("CREATE TEMP VIEW dual AS SELECT '%1' AS sysdate").arg(time)));
    }

    QColor pixelOfRow(int viewRow)
    {
        // The cell's background: its most frequent colour (its middle may fall on a letter of the text).
        const QImage image = grid()->viewport()->grab().toImage();
        const QRect rect = grid()->visualRect(model()->index(viewRow, 1)).adjusted(1, 1, -1, -1);
        QHash<QRgb, int> counts;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                ++counts[image.pixel(x, y)];
            }
        }
        QRgb most = 0;
        int mostCount = -1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            if (it.value() > mostCount) {
                most = it.key();
                mostCount = it.value();
            }
        }
        return QColor(most);
    }

private Q_SLOTS:
    void init() { openWindow(); }

    void cleanup()
    {
        closeWindow();
        QGuiApplication::clipboard()->clear();
    }

    void columnsAsDesigned()
    {
        const QStringList captions{"Sistem No",         "Adı Soyadı", "İşlem Tarihi",  "Defter No",    "Kurum Adı",
                                   "Doktor Adı Soyadı", "Tarih",      "Teslim Durumu", "Teslim Tarihi"};
        const QList<int> widths{70, 125, 85, 72, 121, 110, 100, 75};
        QCOMPARE(model()->columnCount(), 9);
        for (int c = 0; c < 9; ++c) {
            QCOMPARE(model()->headerData(c, Qt::Horizontal).toString(), captions[c]);
            // The designed width, or wider where the caption would be cut without the designed face.
            if (c < widths.size()) {
                QVERIFY(grid()->columnWidth(c) >= widths[c]);
                QVERIFY(grid()->columnWidth(c) >= header()->sectionSizeHint(c));
            }
            QVERIFY(grid()->columnWidth(c) >= header()->fontMetrics().horizontalAdvance(captions[c]));
        }
        QCOMPARE(grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
        // Before the first search the list is empty and the viewer blank.
        QVERIFY(!m_w->qrhasta->isOpen());
        QCOMPARE(model()->rowCount(), 0);
        QVERIFY(m_w->rcrapor->toPlainText().isEmpty());
    }

    void captionRoomFollowsTheHeadersFont()
    {
        // The header keeps each caption's measure; a larger font still asks for room for the larger caption.
        QList<int> before;
        for (int c = 0; c < 9; ++c) {
            before << header()->sectionSizeHint(c);
        }
        const QFont original = header()->font();
        QFont larger = original;
        larger.setPixelSize(QFontInfo(original).pixelSize() * 2);
        header()->setFont(larger);
        larger.setBold(true);
        const QFontMetrics largerCaption(larger);
        for (int c = 0; c < 9; ++c) {
            const QString caption = model()->headerData(c, Qt::Horizontal).toString();
            QVERIFY2(header()->sectionSizeHint(c) > before[c], qPrintable(caption));
            QVERIFY2(header()->sectionSizeHint(c) >= largerCaption.horizontalAdvance(caption), qPrintable(caption));
        }
        header()->setFont(original);
        for (int c = 0; c < 9; ++c) {
            QCOMPARE(header()->sectionSizeHint(c), before[c]);
        }
    }

    void searchFillsListAndViewer()
    {
        search();
        QCOMPARE(model()->rowCount(), 6);
        QCOMPARE(m_w->qrhasta->currentIndex(), 0);
        QCOMPARE(grid()->currentIndex().row(), 0);
        QCOMPARE(cell(0, 0), QStringLiteral("1001"));
        QCOMPARE(cell(0, 1), QStringLiteral("Ali Veli"));
        QCOMPARE(cell(0, 2), QStringLiteral("05.06.2016 10:00"));
        QCOMPARE(cell(0, 3), QStringLiteral("D-1"));
        QCOMPARE(cell(0, 4), QStringLiteral("Sosyal Güvenlik Kurumu"));
        QCOMPARE(cell(0, 5), QStringLiteral("Murat Işık"));
        QCOMPARE(cell(0, 6), QStringLiteral("06.06.2016 11:00"));
        QCOMPARE(cell(0, 7), QStringLiteral("A"));
        QCOMPARE(cell(0, 8), QStringLiteral("07.06.2016 09:30"));
        QCOMPARE(cell(viewRowOf(505), 2), QStringLiteral("01.06.2016 00:00"));
        QCOMPARE(m_w->rcrapor->toPlainText(), QStringLiteral("rapor metni 501"));
        QVERIFY(!model()->flags(model()->index(0, 0)).testFlag(Qt::ItemIsEditable));

        // The delivery filter of the window reaches the statement.
        m_w->rdteslim->item(1)->setChecked(true);
        search();
        QCOMPARE(model()->rowCount(), 4);
        for (int v = 0; v < 4; ++v) {
            QVERIFY(cell(v, 7).isEmpty());
        }
    }

    void credentialMessagesInTheErrorBox_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("shown");
        QTest::newRow("user") << ""
                              << "pw1"
                              << "Kullanıcı Adını Giriniz!";
        QTest::newRow("password") << "sgk"
                                  << ""
                                  << "Şifreyi Giriniz!";
    }

    void credentialMessagesInTheErrorBox()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, shown);
        search();
        m_w->editkurumno->setText(user);
        m_w->editsifre->setText(password);
        m_w->btnara->click();
        QCOMPARE(Dialogs::shownErrors(), QStringList{shown});
        QCOMPARE(model()->rowCount(), 6);
    }

    void badTimeFieldShowsTheDatabaseError()
    {
        search();
        m_w->editbas->setMaskedText(QString());
        QCOMPARE(m_w->editbas->maskedText(), QStringLiteral("  .  .       :  "));
        m_w->btnara->click();
        QCOMPARE(Dialogs::shownErrors().size(), 1);
        QVERIFY2(Dialogs::shownErrors().first().startsWith(QStringLiteral("ORA-01858")),
                 qPrintable(Dialogs::shownErrors().first()));
        QVERIFY(Dialogs::shownErrors().first().endsWith(u'.'));
        QCOMPARE(model()->rowCount(), 0);
        QVERIFY(m_w->rcrapor->toPlainText().isEmpty());
    }

    void wrongCredentialsReadKayitYok()
    {
        m_w->editsifre->setText(QStringLiteral("yanlış"));
        search();
        QVERIFY(m_w->qrhasta->isOpen());
        QCOMPARE(model()->rowCount(), 0);
        QCOMPARE(ReportGrid::emptyText(), QStringLiteral("Kayıt Yok"));
        // The text is painted at the top of the empty view.
        const QImage image = grid()->viewport()->grab().toImage();
        const QRect band(image.width() / 2 - 40, 0, 80, 40);
        int dark = 0;
        for (int y = band.top(); y < band.bottom(); ++y) {
            for (int x = band.left(); x < band.right(); ++x) {
                dark += qGray(image.pixel(x, y)) < 200 ? 1 : 0;
            }
        }
        QVERIFY(dark > 10);
    }

    void rowColours_data()
    {
        QTest::addColumn<QString>("teslim");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("delivered") << "A" << QColor(192, 220, 192);
        QTest::newRow("waiting") << "" << QColor(255, 0, 0);
        QTest::newRow("other value") << "X" << QColor(192, 220, 192);
        QTest::newRow("blank") << " " << QColor(192, 220, 192);
    }

    void rowColours()
    {
        QFETCH(QString, teslim);
        QFETCH(QColor, colour);
        ReportRow row;
        row.TESLIMDURUMU = teslim;
        QCOMPARE(cxGrid1DBTableView1StylesGetContentStyle(row).background, colour);
    }

    void rowsPaintRedAndGreenAndSelectionWins()
    {
        search();
        const int delivered = viewRowOf(505);
        const int waiting = viewRowOf(502);
        for (int c = 0; c < 9; ++c) {
            QCOMPARE(model()->index(delivered, c).data(Qt::BackgroundRole).value<QColor>(), QColor(192, 220, 192));
            QCOMPARE(model()->index(waiting, c).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
        }
        selectReport(501);
        QCOMPARE(pixelOfRow(delivered), QColor(192, 220, 192));
        QCOMPARE(pixelOfRow(waiting), QColor(255, 0, 0));
        const QColor selected = pixelOfRow(viewRowOf(501));
        QVERIFY(selected != QColor(192, 220, 192));
        QVERIFY(selected != QColor(255, 0, 0));
    }

    void viewerSwitchesBetweenRaporAndRaporweb()
    {
        search();
        selectReport(511);
        QCOMPARE(m_w->rcrapor->toPlainText(), QStringLiteral("web metni 511"));
        selectReport(502);
        QCOMPARE(m_w->rcrapor->toPlainText(), QStringLiteral("rapor metni 502"));
        selectReport(511);
        QCOMPARE(m_w->rcrapor->toPlainText(), QStringLiteral("web metni 511"));
        // Keyboard moves are row changes too.
        selectReport(501);
        QTest::keyClick(grid(), Qt::Key_Down);
        QCOMPARE(m_w->rcrapor->toPlainText(), QStringLiteral("rapor metni 502"));
    }

    void viewerLoadsRichText()
    {
        m_db->exec("UPDATE ov.HBS_RAPOR SET RAPOR = ? WHERE KODU = 501",
                   {QStringLiteral("{\\rtf1\\ansi\\ansicpg1254\\deff0{\\fonttbl{\\f0 Tahoma;}}\\f0\\fs16 "
                                   "{\\b Tan\\'fd:} Benign\\par}")});
        search();
        QVERIFY2(m_w->rcrapor->toPlainText().contains(QStringLiteral("Benign")),
                 qPrintable(m_w->rcrapor->toPlainText()));
        QVERIFY(!m_w->rcrapor->toPlainText().contains(QStringLiteral("\\rtf1")));
    }

    void viewerLooks()
    {
        QVERIFY(m_w->rcrapor->isReadOnly());
        QCOMPARE(m_w->rcrapor->palette().color(QPalette::Base), QColor(255, 255, 225));
        // Tahoma where the machine has it, else a face of similar width: the face the text is drawn in.
        const QString face = QFontInfo(m_w->rcrapor->font()).family();
        if (QFontDatabase::hasFamily(QStringLiteral("Tahoma"))) {
            QCOMPARE(face, QStringLiteral("Tahoma"));
        } else {
            QVERIFY2((QStringList{"DejaVu Sans Condensed", "Verdana", "DejaVu Sans"}.contains(face)), qPrintable(face));
        }
        QCOMPARE(m_w->rcrapor->font().pointSize(), 8);
    }

    void filterRowTypingNarrowsRowsWithoutSearching()
    {
        search();
        QVERIFY(header()->isPlaceholderShown());
        QCOMPARE(FilterHeader::placeholderText(), QStringLiteral("Aranacak Değeri Giriniz"));
        // A focused cell hides the placeholder even while empty.
        header()->filterEdit(0)->setFocus();
        QTRY_VERIFY(!header()->isPlaceholderShown());
        // The database no longer holds the rows: filtering works on what was fetched.
        m_db->exec("DELETE FROM ov.HBS_RAPOR");
        QLineEdit* name = header()->filterEdit(1);
        typeText(name, QStringLiteral("AYŞE IŞIK"));
        QVERIFY(!header()->isPlaceholderShown());
        // Debounced: nothing yet, then the one row.
        QCOMPARE(model()->rowCount(), 6);
        QTRY_COMPARE(model()->rowCount(), 1);
        QCOMPARE(cell(0, 1), QStringLiteral("Ayşe Işık"));
        // The current row was filtered out: the shown row took its place.
        QCOMPARE(m_w->qrhasta->currentRow()->RAPORKODU, std::optional<double>(502));
        QCOMPARE(m_w->rcrapor->toPlainText(), QStringLiteral("rapor metni 502"));

        name->clear();
        typeText(name, QStringLiteral("zeynep%"));
        QCOMPARE(model()->rowCount(), 1);
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(model()->rowCount(), 2);
        // A second column narrows further.
        header()->setFilterText(0, QStringLiteral("1005"));
        QCOMPARE(model()->rowCount(), 2);
        header()->setFilterText(3, QStringLiteral("_-%"));
        QCOMPARE(model()->rowCount(), 0);
        header()->setFilterText(3, QString());
        header()->setFilterText(7, QStringLiteral("a"));
        QCOMPARE(model()->rowCount(), 1);
        QCOMPARE(m_w->qrhasta->currentRow()->RAPORKODU, std::optional<double>(505));
        header()->setFilterText(7, QString());
        header()->setFilterText(0, QString());
        header()->setFilterText(1, QString());
        QCOMPARE(model()->rowCount(), 6);
        // Empty and without focus, the row reads its placeholder again.
        grid()->setFocus();
        QTRY_VERIFY(header()->isPlaceholderShown());
    }

    void filteredOutRowIsNoLongerCurrent()
    {
        search();
        setServerClock(QStringLiteral("2030-01-02 03:04:05"));
        header()->setFilterText(1, QStringLiteral("nobody"));
        QCOMPARE(model()->rowCount(), 0);
        QCOMPARE(m_w->qrhasta->currentRow(), nullptr);
        QVERIFY(m_w->rcrapor->toPlainText().isEmpty());
        m_w->RzBitBtn2->click();
        QCOMPARE(Dialogs::shownErrors(), QStringList{QStringLiteral("Listede teslim alınacak rapor yok!")});
        QCOMPARE(m_db->scalar("SELECT count(*) FROM ov.HBS_RAPOR WHERE TESLIMDURUMU = 'A'").toInt(), 2);
        header()->setFilterText(1, QString());
        QCOMPARE(model()->rowCount(), 6);
        QVERIFY(m_w->qrhasta->currentRow() != nullptr);
    }

    void filterSurvivesANewSearch()
    {
        search();
        // Turkish case: "I" goes with "ı", so "ALI VELI" is not "Ali Veli" while "ALİ VELİ" is.
        header()->setFilterText(1, QStringLiteral("ALI VELI"));
        QCOMPARE(model()->rowCount(), 0);
        header()->setFilterText(1, QStringLiteral("ALİ VELİ"));
        QCOMPARE(model()->rowCount(), 1);
        search();
        QCOMPARE(model()->rowCount(), 1);
        QCOMPARE(header()->filterEdit(1)->text(), QStringLiteral("ALİ VELİ"));
    }

    void dropDownListsTheColumnsValues()
    {
        search();
        QVERIFY(header()->dropDownButtonRect(4).isValid());
        QTest::mouseClick(header()->viewport(), Qt::LeftButton, {}, header()->dropDownButtonRect(4).center());
        QListWidget* list = header()->dropDown();
        QVERIFY(list);
        QTRY_VERIFY(list->isVisible());
        QStringList items;
        for (int i = 0; i < list->count(); ++i) {
            items << list->item(i)->text();
        }
        QCOMPARE(items, (QStringList{"(Tümü)", "SGK İl Müdürlüğü", "Sosyal Güvenlik Kurumu"}));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        // A pick applies at once.
        QCOMPARE(model()->rowCount(), 1);
        QCOMPARE(header()->filterEdit(4)->text(), QStringLiteral("SGK İl Müdürlüğü"));
        QTRY_VERIFY(!list || !list->isVisible());

        // The values are those the other columns' filters leave.
        list = header()->showDropDown(1);
        QList<QListWidgetItem*> zeynep = list->findItems(QStringLiteral("Zeynep %--"), Qt::MatchExactly);
        QCOMPARE(zeynep.size(), 0);
        QCOMPARE(list->findItems(QStringLiteral("Can Öztürk"), Qt::MatchExactly).size(), 1);
        // A picked value with "%" means itself.
        header()->setFilterText(4, QString());
        list = header()->showDropDown(1);
        zeynep = list->findItems(QStringLiteral("Zeynep %--"), Qt::MatchExactly);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(zeynep.first()).center());
        QCOMPARE(model()->rowCount(), 2);

        list = header()->showDropDown(1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        QCOMPARE(model()->rowCount(), 6);
        QVERIFY(header()->filterEdit(1)->text().isEmpty());

        // Days in time order; empty and filled rows as entries of their own.
        list = header()->showDropDown(8);
        items.clear();
        for (int i = 0; i < list->count(); ++i) {
            items << list->item(i)->text();
        }
        QCOMPARE(items, (QStringList{"(Tümü)", "(Boş)", "(Dolu)", "03.06.2016", "07.06.2016"}));
        list->close();
    }

    void filterCellsFollowTheColumns()
    {
        search();
        m_w->RzSplitter1->setSizes({300, 900});
        grid()->setColumnWidth(1, 220);
        QCOMPARE(header()->filterEdit(1)->width(), 220);
        for (int c = 0; c < 9; ++c) {
            QCOMPARE(header()->filterEdit(c)->x(), grid()->columnViewportPosition(c));
        }
        QScrollBar* bar = grid()->horizontalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        for (int c = 0; c < 9; ++c) {
            QCOMPARE(header()->filterEdit(c)->x(), grid()->columnViewportPosition(c));
        }
        QVERIFY(header()->filterEdit(0)->x() < 0);
    }

    void deliveryTurnsTheRowGreenInPlace()
    {
        search();
        setServerClock(QStringLiteral("2030-01-02 03:04:05"));
        // Another report disappears from the database: without a new search the list still shows it.
        m_db->exec("DELETE FROM ov.HBS_RAPOR WHERE KODU = 503");
        selectReport(502);
        const int v = viewRowOf(502);
        QCOMPARE(model()->index(v, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
        m_w->RzBitBtn2->click();
        QVERIFY2(Dialogs::shownErrors().isEmpty(), qPrintable(Dialogs::shownErrors().join(u'\n')));
        QCOMPARE(model()->rowCount(), 6);
        QCOMPARE(viewRowOf(502), v);
        QCOMPARE(cell(v, 7), QStringLiteral("A"));
        QCOMPARE(cell(v, 8), QStringLiteral("02.01.2030 03:04"));
        QCOMPARE(model()->index(v, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(192, 220, 192));
        QVERIFY(viewRowOf(503) >= 0);
        QCOMPARE(m_db->scalar("SELECT TESLIMTARIHI FROM ov.HBS_RAPOR WHERE KODU = 502").toString(),
                 QStringLiteral("2030-01-02 03:04:05"));

        // The deleted one raises the count error and stays red.
        selectReport(503);
        m_w->RzBitBtn2->click();
        QCOMPARE(Dialogs::shownErrors(), QStringList{QStringLiteral("Güncelleme 0 kayıt buldu, 1 bekleniyordu.")});
        QCOMPARE(model()->index(viewRowOf(503), 0).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
    }

    void deliveryBeforeASearchIsTheDataLayersError()
    {
        m_w->RzBitBtn2->click();
        QCOMPARE(Dialogs::shownErrors(),
                 QStringList{QStringLiteral("qrhasta: Kapalı bir veri kümesinde bu işlem yapılamaz.")});
        QCOMPARE(m_db->scalar("SELECT count(*) FROM ov.HBS_RAPOR WHERE TESLIMDURUMU = 'A'").toInt(), 2);
    }

    void onlyADoubleClickOnARowClicksRaporu()
    {
        search();
        // Only that the button is clicked is checked here; its print command is not run.
        QObject::disconnect(m_w->btnrapor, &QPushButton::clicked, nullptr, nullptr);
        QSignalSpy clicked(m_w->btnrapor, &QPushButton::clicked);
        const QPoint onRow = grid()->visualRect(model()->index(1, 1)).center();
        QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, onRow);
        QCOMPARE(clicked.count(), 1);
        // The empty area and the captions do not print: a double-click on a caption fits its column.
        const QPoint empty(grid()->viewport()->width() / 2, grid()->viewport()->height() - 5);
        QVERIFY(!grid()->indexAt(empty).isValid());
        QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, empty);
        const int left = grid()->columnViewportPosition(1);
        QTest::mouseDClick(header()->viewport(), Qt::LeftButton, {},
                           QPoint(left + 20, header()->viewport()->height() / 2));
        QCOMPARE(clicked.count(), 1);
    }

    void rightButtonOpensTheCopyMenu()
    {
        search();
        QTest::mousePress(m_w->rcrapor->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseRelease(m_w->rcrapor->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(!m_w->popsag->isVisible());
        QTest::mousePress(m_w->rcrapor->viewport(), Qt::RightButton, {}, QPoint(10, 10));
        QTRY_VERIFY(m_w->popsag->isVisible());
        QCOMPARE(m_w->popsag->actions(), QList<QAction*>{m_w->Kopyala1});
        QCOMPARE(m_w->Kopyala1->text(), QStringLiteral("&Kopyala"));
        m_w->popsag->close();
    }

    void copyPutsRichAndPlainText()
    {
        m_db->exec("UPDATE ov.HBS_RAPOR SET RAPOR = ? WHERE KODU = 501",
                   {QStringLiteral("{\\rtf1\\ansi\\ansicpg1254\\deff0{\\fonttbl{\\f0 Tahoma;}}\\f0\\fs16 "
                                   "{\\b Tan\\'fd:} \\'dcr\\'fcner \\{a\\} \\\\ son\\par}")});
        search();
        m_w->rcrapor->selectAll();
        m_w->Kopyala1->trigger();
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        QVERIFY(mime);
        const QString expected = m_w->rcrapor->textCursor().selection().toPlainText();
        QVERIFY2(expected.contains(QStringLiteral("Tanı: Ürüner {a} \\ son")), qPrintable(expected));
        QCOMPARE(mime->text(), expected);
        QVERIFY(mime->hasHtml());
        QVERIFY(mime->html().contains(QStringLiteral("Ürüner")));
        // The RTF reads back as the same text with its bold part.
        const QByteArray rtf = mime->data(QString::fromLatin1(kRtfMime));
        QCOMPARE(mime->data(QString::fromLatin1(kWindowsRtfMime)), rtf);
        QVERIFY(rtf.startsWith("{\\rtf1"));
        QTextDocument back;
        QVERIFY(rtf::readRtf(QByteArrayView(rtf), &back));
        QCOMPARE(back.toPlainText().trimmed(), expected.trimmed());
        QTextCursor cursor(&back);
        cursor.setPosition(1);
        QVERIFY(cursor.charFormat().fontWeight() >= QFont::Bold);
        cursor.setPosition(back.toPlainText().indexOf(QStringLiteral("Ürüner")) + 1);
        QVERIFY(cursor.charFormat().fontWeight() < QFont::Bold);

        // Nothing selected: the clipboard keeps what it had.
        m_w->rcrapor->moveCursor(QTextCursor::Start);
        QGuiApplication::clipboard()->setText(QStringLiteral("önceki"));
        m_w->Kopyala1->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("önceki"));
    }
};

QTEST_MAIN(ReportListTest)
#include "reportlist_test.moc"
