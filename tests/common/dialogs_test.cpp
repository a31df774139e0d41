#include "common/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTest>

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
};

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
