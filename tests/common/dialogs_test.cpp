#include "common/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace ruduzav;

class DialogsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A long path in a message box wraps at its separators, so its end (the report's key) stays visible; the
    // path without break opportunities is one word wider than the box and gets cut.
    void longPathWrapsInAMessageBox()
    {
        const QString path = QDir::currentPath() + QStringLiteral("/RAPORLAR/") + QString(60, u'A') + u'_' +
                             QString(60, u'B') + QStringLiteral("_10415.pdf");
        QString shown = Dialogs::wrappablePath(path);
        QCOMPARE(shown.remove(QChar(0x200B)), QDir::toNativeSeparators(path));

        QMessageBox box(QMessageBox::Question, QStringLiteral("RE RUVEVID"),
                        QStringLiteral("E-imzalı rapor kaydedildi:\n%1").arg(Dialogs::wrappablePath(path)),
                        QMessageBox::Yes | QMessageBox::No);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label);
        const int lineHeight = label->fontMetrics().lineSpacing();
        // The whole text fits the label's width; it takes more lines instead.
        QVERIFY2(label->minimumSizeHint().width() <= label->width(), qPrintable(QString::number(label->width())));
        QVERIFY(label->heightForWidth(label->width()) >= 3 * lineHeight);
        QVERIFY(box.width() <= box.screen()->availableGeometry().width());

        QLabel plain(QStringLiteral("E-imzalı rapor kaydedildi:\n%1").arg(QDir::toNativeSeparators(path)));
        plain.setWordWrap(true);
        QVERIFY(plain.minimumSizeHint().width() > label->width());
    }

    // A file dialog starts in the clerk's documents folder, then where the clerk chose the last file; never in
    // the working folder, which is the program's own folder when its shortcut starts it.
    void fileDialogsStartWhereTheClerksFilesAre()
    {
        QTemporaryDir home;
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("ayarlar"))));
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QVERIFY(!documents.isEmpty());
        QVERIFY(QDir().mkpath(documents));
        QVERIFY(QDir::cleanPath(documents) != QDir::cleanPath(QDir::currentPath()));

        const QString name = QStringLiteral("RaporListesi_20261213.xlsx");
        QCOMPARE(Dialogs::placedSuggestion(name), QDir(documents).filePath(name));
        const QString absolute = home.filePath(QStringLiteral("calisma/E-Imzali_Raporlar.pdf"));
        QCOMPARE(Dialogs::placedSuggestion(absolute), absolute);

        const QString archive = home.filePath(QStringLiteral("arşiv"));
        QVERIFY(QDir().mkpath(archive));
#ifndef Q_OS_WIN
        // The real dialog (Qt's own here; Windows shows its native one): it opens in the documents folder
        // with the suggested name, and the clerk saves into another folder.
        QString openedIn;
        QString offered;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                return;
            }
            poll.stop();
            openedIn = dialog->directory().absolutePath();
            offered = dialog->selectedFiles().value(0);
            // The clerk types a path into the name field and presses "Save".
            auto* nameField = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(nameField);
            nameField->setText(QDir(archive).filePath(QStringLiteral("liste.csv")));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        poll.start(20);
        const QString saved =
            Dialogs::saveFileName(nullptr, QStringLiteral("CSV Dosyasına Aktar"),
                                  QStringLiteral("RaporListesi_20261213.csv"), QStringLiteral("CSV (*.csv)"));
        QCOMPARE(openedIn, QDir(documents).absolutePath());
        QCOMPARE(QFileInfo(offered).fileName(), QStringLiteral("RaporListesi_20261213.csv"));
        QCOMPARE(saved, QDir(archive).filePath(QStringLiteral("liste.csv")));
#else
        Dialogs::setNextFileName(QDir(archive).filePath(QStringLiteral("liste.csv")));
        QVERIFY(!Dialogs::saveFileName(nullptr, QString(), name, QString()).isEmpty());
#endif
        // The next dialog starts where the last file went, until that folder is gone.
        QCOMPARE(Dialogs::placedSuggestion(name), QDir(archive).filePath(name));
        QCOMPARE(Dialogs::placedSuggestion(QString()), archive);
        QVERIFY(QDir(archive).removeRecursively());
        QCOMPARE(Dialogs::placedSuggestion(name), QDir(documents).filePath(name));
    }
};

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
