// What the main window shows and where: every fixed text, the delivery filter's place, the splitter's hot
// spot, and the activate step on focus return.

#include "app/backgroundwork.h"
#include "app/hotspotsplitter.h"
#include "app/settings.h"
#include "app/ufrmmain.h"
#include "common/dialogs.h"
#include "db/udm.h"
#include "tests/support/tempdatabase.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

using namespace ruduzav;

namespace {

/// The text a control shows: a single "&" marks the underlined letter and is not drawn.
QString shown(QString text)
{
    return text.replace(QRegularExpression(QStringLiteral("&(?!&)")), QString());
}

} // namespace

class WindowLookTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_profile;
    std::unique_ptr<test::TempDatabase> m_db;
    std::unique_ptr<Tdm> m_dm;
    std::unique_ptr<Tfrmmain> m_w;

    void writeSettings(const QByteArray& extra)
    {
        const QString path = m_dir.filePath(QStringLiteral("ov.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[ov]\nDBFILE=" + m_db->path().toUtf8() + "\n" + extra);
        file.close();
        setSettingsFilePathForTesting(path);
    }

    /// The window as the program starts it: shown, then the show and activate steps.
    void startWindow(const QByteArray& extraSettings = {})
    {
        m_db = std::make_unique<test::TempDatabase>();
        writeSettings(extraSettings);
        m_dm = std::make_unique<Tdm>();
        m_w = std::make_unique<Tfrmmain>();
        m_w->setDataModule(m_dm.get());
        m_w->setTodayForTesting(QDate(2016, 6, 20));
        m_w->start();
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
        QTRY_COMPARE(m_w->editbas->maskedText(), QStringLiteral("06.06.2016 00:00"));
    }

    /// The main window loses the focus to another window of the program and takes it back.
    void focusElsewhereAndBack()
    {
        QWidget other;
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &other);
        m_w->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), m_w.get());
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void initTestCase() { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_profile.path()); }

    void init()
    {
        Dialogs::setRecording(true);
        Dialogs::clearShown();
        // The tests judge the first start: no layout kept from an earlier test.
        QDir(m_profile.path()).removeRecursively();
        QDir().mkpath(m_profile.path());
    }

    void cleanup()
    {
        Dialogs::setRecording(true);
        m_w.reset();
        m_dm.reset();
        m_db.reset();
    }

    void everyFixedTextOfTheWindow()
    {
        startWindow();
        const QList<std::pair<QString, QString>> expected{
            {QStringLiteral("window caption"), QStringLiteral("OV Yazılım-Rapor Programı -V2016-0606-1")},
            {QStringLiteral("RzLabel1"), QStringLiteral("Kul Adı:")},
            {QStringLiteral("RzLabel2"), QStringLiteral("Şifre:")},
            {QStringLiteral("RzLabel3"), QStringLiteral("Protokol No:")},
            {QStringLiteral("RzLabel6"), QStringLiteral("Sistem No:")},
            {QStringLiteral("RzLabel4"), QStringLiteral("Hasta Adı Soyadı:")},
            {QStringLiteral("RzLabel5"), QStringLiteral("Zaman Aralığı")},
            {QStringLiteral("rdteslim"), QStringLiteral("Teslim Durumu")},
            {QStringLiteral("rdteslim item 0"), QStringLiteral("Edildi")},
            {QStringLiteral("rdteslim item 1"), QStringLiteral("Bekliyor")},
            {QStringLiteral("rdteslim item 2"), QStringLiteral("Tümü")},
            {QStringLiteral("btnara"), QStringLiteral("Bul")},
            {QStringLiteral("RzBitBtn1"), QStringLiteral("Temizle")},
            {QStringLiteral("btnrapor"), QStringLiteral("Raporu")},
            {QStringLiteral("RzBitBtn3"), QStringLiteral("E-Imzalı Raporu")},
            {QStringLiteral("RzBitBtn2"), QStringLiteral("Teslim Al")},
            {QStringLiteral("menu"), QStringLiteral("Sistem")},
            {QStringLiteral("OnlineGncelle1"), QStringLiteral("Online Güncelle...")},
            {QStringLiteral("Kopyala1"), QStringLiteral("Kopyala")},
        };
        QHash<QString, QString> actual;
        actual[QStringLiteral("window caption")] = m_w->windowTitle();
        for (QLabel* label :
             {m_w->RzLabel1, m_w->RzLabel2, m_w->RzLabel3, m_w->RzLabel6, m_w->RzLabel4, m_w->RzLabel5}) {
            actual[label->objectName()] = label->text();
        }
        actual[QStringLiteral("rdteslim")] = m_w->rdteslim->caption();
        for (int i = 0; i < 3; ++i) {
            actual[QStringLiteral("rdteslim item %1").arg(i)] = m_w->rdteslim->item(i)->text();
        }
        QVERIFY(!m_w->rdteslim->item(3));
        for (QPushButton* button : {m_w->btnara, m_w->RzBitBtn1, m_w->btnrapor, m_w->RzBitBtn3, m_w->RzBitBtn2}) {
            actual[button->objectName()] = shown(button->text());
        }
        const QList<QAction*> menus = m_w->menuBar()->actions();
        QCOMPARE(menus.size(), 1);
        actual[QStringLiteral("menu")] = shown(menus.first()->text());
        QList<QAction*> entries;
        for (QAction* entry : menus.first()->menu()->actions()) {
            if (entry->isVisible() && !entry->isSeparator()) {
                entries << entry;
            }
        }
        QCOMPARE(entries, QList<QAction*>{m_w->OnlineGncelle1});
        actual[QStringLiteral("OnlineGncelle1")] = shown(m_w->OnlineGncelle1->text());
        actual[QStringLiteral("Kopyala1")] = shown(m_w->Kopyala1->text());
        QCOMPARE(m_w->Kopyala1->text(), QStringLiteral("&Kopyala"));

        for (const auto& [name, text] : expected) {
            QVERIFY2(actual.contains(name), qPrintable(name));
            QCOMPARE(actual.value(name), text);
        }
        QVERIFY(m_w->rdteslim->item(2)->isChecked());
    }

    // A command's error as the user meets it: a modal box with the program's caption, the error icon and OK.
    void errorBoxOfACommand()
    {
        startWindow();
        Dialogs::setRecording(false);
        QString caption;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QTimer::singleShot(50, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box) {
                caption = box->windowTitle();
                text = box->text();
                icon = box->icon();
                buttons = box->standardButtons();
                box->accept();
            }
        });
        m_w->btnrapor->click();
        QCOMPARE(caption, QStringLiteral("RE RUVEVID"));
        QCOMPARE(text, QStringLiteral("Rapor Seçiniz!"));
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }

    void deliveryFilterSitsWhereDesigned()
    {
        startWindow();
        const QRect place = m_w->rdteslim->geometry();
        QCOMPARE(place.top(), 13);
        QCOMPARE(place.height(), 35);
        // A wider face than the designed one may push the group right; it never starts left of its place.
        QVERIFY2(place.left() >= 576, qPrintable(QString::number(place.left())));
        QVERIFY(place.width() >= 186);
        QVERIFY(place.bottom() < m_w->RzPanel1->height());
    }

    void splitterHotSpotCollapsesTheListAndBringsItBack()
    {
        startWindow();
        m_w->showNormal();
        m_w->resize(1218, 611);
        auto* splitter = qobject_cast<HotSpotSplitter*>(m_w->RzSplitter1);
        QVERIFY(splitter);
        QSplitterHandle* bar = splitter->handle(1);
        QTRY_VERIFY(bar->isVisible() && bar->height() > 100);
        const QList<int> before = splitter->sizes();
        QVERIFY(before.value(0) > 0);
        const QRect spot = splitter->hotSpotRect();
        QVERIFY(!spot.isEmpty());
        QVERIFY(bar->rect().contains(spot));

        QTest::mouseClick(bar, Qt::LeftButton, {}, spot.center());
        QTRY_COMPARE(splitter->sizes().value(0), 0);
        QVERIFY(splitter->isCollapsed());
        QVERIFY(m_w->rcrapor->width() > before.value(1));

        QTest::mouseClick(bar, Qt::LeftButton, {}, spot.center());
        QTRY_COMPARE(splitter->sizes(), before);

        // A click on the bar away from the hot spot collapses nothing.
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, 5));
        QCoreApplication::processEvents();
        QCOMPARE(splitter->sizes(), before);
    }

    // The activate step runs when the window takes the focus back from another window of the program.
    void activateStepRunsOnFocusReturn()
    {
        startWindow("USER=sgk\n");
        QTRY_COMPARE(m_w->editkurumno->text(), QStringLiteral("sgk"));
        m_w->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), m_w.get());

        // The settings change while the program runs; nothing reads them until the focus comes back.
        writeSettings("USER=kurum2\n");
        QTest::qWait(50);
        QCOMPARE(m_w->editkurumno->text(), QStringLiteral("sgk"));
        focusElsewhereAndBack();
        QTRY_COMPARE(m_w->editkurumno->text(), QStringLiteral("kurum2"));
        QVERIFY(m_w->editkurumno->isHidden());
    }

    // Closing a modal window of the program (a message box, a progress window, the update dialog) gives the
    // focus back without an activate step; a later return from another window runs it.
    void noActivateStepAfterAModalWindow_data()
    {
        QTest::addColumn<QString>("modal");
        QTest::newRow("message box") << QStringLiteral("message box");
        QTest::newRow("progress window") << QStringLiteral("progress window");
        QTest::newRow("update dialog") << QStringLiteral("update dialog");
    }

    void noActivateStepAfterAModalWindow()
    {
        QFETCH(QString, modal);
        startWindow("USER=sgk\n");
        QTRY_COMPARE(m_w->editkurumno->text(), QStringLiteral("sgk"));
        m_w->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), m_w.get());

        writeSettings("USER=kurum2\n");
        bool closed = false;
        int shownTicks = 0;
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            // Closed once it has had the focus (or after a few ticks where the platform gives none).
            if (!closed && dialog && dialog->isVisible() && (dialog->isActiveWindow() || ++shownTicks > 10)) {
                closed = true;
                if (auto* progress = qobject_cast<QProgressDialog*>(dialog)) {
                    progress->cancel();
                } else {
                    dialog->close();
                }
                // The window system gives the focus back to the window below, as a desktop does.
                m_w->activateWindow();
            }
        });
        closer.start(20);
        Dialogs::setRecording(false);
        if (modal == QStringLiteral("message box")) {
            Dialogs::showInformation(m_w.get(), QStringLiteral("Bilgi"));
        } else if (modal == QStringLiteral("progress window")) {
            waitWithProgress(
                m_w.get(), [&] { return closed; },
                [] {
                    return WaitView{QStringLiteral("Bekleniyor"), 0, 0};
                },
                0);
        } else {
            m_w->OnlineGncelle1->trigger();
        }
        Dialogs::setRecording(true);
        closer.stop();
        QVERIFY(closed);
        QTRY_COMPARE(QApplication::activeWindow(), m_w.get());
        QTest::qWait(100);
        QCOMPARE(m_w->editkurumno->text(), QStringLiteral("sgk"));

        focusElsewhereAndBack();
        QTRY_COMPARE(m_w->editkurumno->text(), QStringLiteral("kurum2"));
    }
};

QTEST_MAIN(WindowLookTest)
#include "windowlook_test.moc"
