#include "app/settings.h"
#include "app/ufrmmain.h"
#include "common/dialogs.h"
#include "db/udm.h"
#include "tests/support/ftptestserver.h"
#include "tests/support/tempdatabase.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace ruduzav;

class MainWindowTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_profile;

    void writeSettings(const QByteArray& body)
    {
        const QString path = m_dir.filePath(QStringLiteral("ov.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(body);
        file.close();
        setSettingsFilePathForTesting(path);
    }

    /// A window started as the program starts it, on a fixed workstation date.
    std::unique_ptr<Tfrmmain> startWindow(Tdm* dm, QDate today = QDate(2016, 3, 1))
    {
        auto window = std::make_unique<Tfrmmain>();
        window->setDataModule(dm);
        window->setTodayForTesting(today);
        window->start();
        return window;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The remembered window layout lives in the user's profile: the tests keep one of their own.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_profile.path());
    }

    void init()
    {
        Dialogs::setRecording(true);
        Dialogs::clearShown();
        QFile::remove(m_dir.filePath(QStringLiteral("ov.ini")));
    }

    void createStepDeletesTheExecutableLeftByAnUpdate()
    {
        const QString leftover = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("RUduzav.TMP"));
        QFile file(leftover);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old program");
        file.close();
        Tfrmmain window;
        QVERIFY(!QFile::exists(leftover));
    }

    void showStepConnectsAndFillsTheDefaultRange()
    {
        test::TempDatabase db;
        writeSettings("[ov]\nIP=10.0.0.5\nPORT=1521\nSID=XE\nDBFILE=" + db.path().toUtf8() + "\n");
        Tdm dm;
        auto window = startWindow(&dm);
        QTRY_COMPARE(window->editbas->maskedText(), QStringLiteral("16.02.2016 00:00"));
        QCOMPARE(window->editbit->maskedText(), QStringLiteral("28.02.2016 23:59"));
        QVERIFY(dm.baglan.isConnected());
        QCOMPARE(dm.baglan.descriptor(), QStringLiteral("WEB/J586@10.0.0.5:1521:XE"));
        QCOMPARE(dm.roleRuns(), 1);
        QVERIFY(Dialogs::shownErrors().isEmpty());
        QVERIFY(window->isMaximized());
        QCOMPARE(window->windowTitle(), QStringLiteral("OV Yazılım-Rapor Programı -V2016-0606-1"));
    }

    void defaultRangeAcrossMonthAndYear_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::newRow("20 June") << QDate(2016, 6, 20) << "06.06.2016 00:00"
                                 << "18.06.2016 23:59";
        QTest::newRow("1 January") << QDate(2017, 1, 1) << "18.12.2016 00:00"
                                   << "30.12.2016 23:59";
    }

    void defaultRangeAcrossMonthAndYear()
    {
        QFETCH(QDate, today);
        QFETCH(QString, start);
        QFETCH(QString, end);
        test::TempDatabase db;
        writeSettings("[ov]\nDBFILE=" + db.path().toUtf8() + "\n");
        Tdm dm;
        auto window = startWindow(&dm, today);
        QTRY_COMPARE(window->editbas->maskedText(), start);
        QCOMPARE(window->editbit->maskedText(), end);
    }

    void failedConnectIsShownAndTheWindowStaysUsable()
    {
        // No settings file: the message names the file, not the database driver; the empty address is set.
        Tdm dm;
        auto window = startWindow(&dm);
        QTRY_COMPARE(Dialogs::shownErrors().size(), 1);
        QVERIFY2(Dialogs::shownErrors().first().startsWith(QStringLiteral("Ayar dosyası ov.ini bulunamadı (")),
                 qPrintable(Dialogs::shownErrors().first()));
        QVERIFY(!dm.baglan.isConnected());
        QCOMPARE(dm.baglan.descriptor(), QStringLiteral("WEB/J586@::"));
        // The show step ended at the error: no default range; the activate step still ran.
        QCOMPARE(window->editbas->maskedText(), QStringLiteral("  .  .       :  "));
        QVERIFY(!window->editkurumno->isHidden());
        QVERIFY(!window->editsifre->isHidden());
        QVERIFY(window->editkurumno->text().isEmpty());
        window->editprotokol->setText(QStringLiteral("123"));
        window->RzBitBtn1->click();
        QVERIFY(window->editprotokol->text().isEmpty());
    }

    void errorBoxAddsAFullStopAfterLettersOnly_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("own message") << "Rapor Seçiniz!"
                                     << "Rapor Seçiniz!";
        QTest::newRow("layer text") << "ORA-12541: TNS:no listener"
                                    << "ORA-12541: TNS:no listener.";
        QTest::newRow("ends in a digit") << "port 1521"
                                         << "port 1521.";
        QTest::newRow("ends in a full stop") << "done."
                                             << "done.";
        QTest::newRow("ends in a blank") << "text "
                                         << "text ";
        QTest::newRow("ends in a Turkish letter") << "bağlantı"
                                                  << "bağlantı.";
        QTest::newRow("empty") << ""
                               << "";
    }

    void errorBoxAddsAFullStopAfterLettersOnly()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(Dialogs::errorBoxText(message), shown);
    }

    // "Online Güncelle..." asks the update server the settings name, here a local one that refuses the log-on:
    // nothing is swapped and no outside host is contacted.
    void updateGoesToTheServerOfTheSettings()
    {
        test::TempDatabase db;
        test::FtpTestServer server;
        test::FtpTestServer::Faults faults;
        faults.refuseLogin = true;
        QVERIFY2(server.start(faults), qPrintable(server.errorString()));
        writeSettings("[ov]\nDBFILE=" + db.path().toUtf8() + "\nUPDATEHOST=127.0.0.1\nUPDATEPORT=" +
                      QByteArray::number(server.port()) + "\nUPDATEFOLDER=/guncel/\n");
        Tdm dm;
        auto window = startWindow(&dm);
        QTRY_VERIFY(dm.baglan.isConnected());
        bool pressed = false;
        QTimer::singleShot(50, this, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            auto* update = dialog ? dialog->findChild<QPushButton*>(QStringLiteral("RzBitBtn2")) : nullptr;
            auto* close = dialog ? dialog->findChild<QPushButton*>(QStringLiteral("RzBitBtn1")) : nullptr;
            if (update && close) {
                pressed = true;
                update->click();
                close->click();
            }
        });
        window->OnlineGncelle1->trigger();
        QVERIFY(pressed);
        QVERIFY(server.waitForSessionsClosed(1));
        const QStringList session = server.sessions().value(0);
        QVERIFY2(session.contains(QStringLiteral("USER ruduzavguncel")), qPrintable(session.join(u'|')));
        QCOMPARE(Dialogs::shownErrors().size(), 1);
    }

    void credentialsFromTheSettingsHideTheirFields()
    {
        test::TempDatabase db;
        writeSettings("[ov]\nUSER=sgk\nPASSWORD=\nDBFILE=" + db.path().toUtf8() + "\n");
        Tdm dm;
        auto window = startWindow(&dm);
        QTRY_COMPARE(window->editkurumno->text(), QStringLiteral("sgk"));
        QVERIFY(window->editkurumno->isHidden());
        QVERIFY(window->RzLabel1->isHidden());
        QVERIFY(!window->editsifre->isHidden());
        QVERIFY(!window->RzLabel2->isHidden());
    }

    void activateKeepsTypedCredentialsAndShowsAnEmptiedField()
    {
        test::TempDatabase db;
        writeSettings("[ov]\nUSER=sgk\nDBFILE=" + db.path().toUtf8() + "\n");
        Tdm dm;
        auto window = startWindow(&dm);
        QTRY_VERIFY(window->editkurumno->isHidden());

        // The password is typed by hand; a later activate step leaves it alone.
        window->editsifre->setText(QStringLiteral("typed"));
        window->FormActivate();
        QCOMPARE(window->editsifre->text(), QStringLiteral("typed"));
        QVERIFY(!window->editsifre->isHidden());

        // USER removed from the file while the program runs: the field comes back, empty, to be typed in.
        writeSettings("[ov]\nDBFILE=" + db.path().toUtf8() + "\n");
        window->FormActivate();
        QVERIFY(!window->editkurumno->isHidden());
        QVERIFY(!window->RzLabel1->isHidden());
        QVERIFY(window->editkurumno->text().isEmpty());
    }

    void clearEmptiesTheThreeFiltersOnly()
    {
        test::TempDatabase db;
        writeSettings("[ov]\nDBFILE=" + db.path().toUtf8() + "\n");
        Tdm dm;
        auto window = startWindow(&dm);
        QTRY_COMPARE(window->editbas->maskedText(), QStringLiteral("16.02.2016 00:00"));
        window->editkurumno->setText(QStringLiteral("u"));
        window->editsifre->setText(QStringLiteral("p"));
        window->editprotokol->setText(QStringLiteral("1"));
        window->editsistemno->setText(QStringLiteral("2"));
        window->editadisoyadi->setText(QStringLiteral("Ayşe"));
        window->rdteslim->setItemIndex(1);
        window->RzBitBtn1->click();
        QVERIFY(window->editprotokol->text().isEmpty());
        QVERIFY(window->editsistemno->text().isEmpty());
        QVERIFY(window->editadisoyadi->text().isEmpty());
        QCOMPARE(window->editkurumno->text(), QStringLiteral("u"));
        QCOMPARE(window->editsifre->text(), QStringLiteral("p"));
        QCOMPARE(window->editbas->maskedText(), QStringLiteral("16.02.2016 00:00"));
        QCOMPARE(window->editbit->maskedText(), QStringLiteral("28.02.2016 23:59"));
        QCOMPARE(window->rdteslim->itemIndex(), 1);
    }

    void commandsWithoutACurrentRowSayWhatIsMissing()
    {
        test::TempDatabase db;
        writeSettings("[ov]\nDBFILE=" + db.path().toUtf8() + "\n");
        Tdm dm;
        auto window = startWindow(&dm);
        QTRY_COMPARE(window->editbas->maskedText(), QStringLiteral("16.02.2016 00:00"));
        bool launched = false;
        window->RzLauncher1 = [&launched](const QString&) { return launched = true; };
        window->waitBeforeLaunch = [](int) {};

        window->btnrapor->click();
        window->RzBitBtn3->click();
        window->btnara->click();
        QCOMPARE(Dialogs::shownErrors(),
                 QStringList({QStringLiteral("Rapor Seçiniz!"), QStringLiteral("Rapor E-İmza Onaylı Değil!"),
                              QStringLiteral("Kullanıcı Adını Giriniz!")}));
        QVERIFY(!launched);
    }

    void timeFieldsKeepTheirShapeWhileTyping()
    {
        Tfrmmain window;
        QCOMPARE(window.editbas->maskedText(), QStringLiteral("  .  .       :  "));
        window.editbas->setFocus();
        window.editbas->setCursorPosition(0);
        QTest::keyClicks(window.editbas, QStringLiteral("0102201612x3"));
        QCOMPARE(window.editbas->maskedText(), QStringLiteral("01.02.2016 12:3 "));
        QCOMPARE(window.editbas->maskedText().size(), 16);
        QCOMPARE(window.rdteslim->itemIndex(), 2);
    }
};

QTEST_MAIN(MainWindowTest)
#include "mainwindow_test.moc"
