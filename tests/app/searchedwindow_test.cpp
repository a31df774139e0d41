// The main window after a search: what "Raporu" prints and the list's column drop-downs.

#include "report/preview/reportpreview.h"
#include "tests/app/mainwindowfixture.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QListWidget>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

using namespace ruduzav;

namespace {

// Closes the preview as soon as it shows and keeps its texts.
class PreviewCatcher : public QObject
{
public:
    PreviewCatcher()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto* preview = qobject_cast<report::ReportPreview*>(QApplication::activeModalWidget())) {
                ++previews;
                for (const report::RenderedPage& page : preview->report().pages) {
                    for (const report::PageItem& item : page.items) {
                        texts << item.text;
                    }
                }
                preview->accept();
            }
        });
        m_timer.start(10);
    }
    int previews = 0;
    QStringList texts;

private:
    QTimer m_timer;
};

} // namespace

class SearchedWindowTest : public test::MainWindowTest
{
    Q_OBJECT

private:
    QTemporaryDir m_profile;

private Q_SLOTS:
    void initTestCase() { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_profile.path()); }

    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    void printsTheTransactionsDoctor()
    {
        QFile templateFile(test::dataPath(QStringLiteral("templates/printing_fields.fr3")));
        QVERIFY(templateFile.open(QIODevice::ReadOnly));
        m_db->exec(QStringLiteral("INSERT INTO ov.GNL_RAPORLAR (ADI, RAPOR) VALUES ('HBS_RAPOR_YAZDIR', ?)"),
                   {templateFile.readAll()});
        search();
        // Report 501: the transaction's doctor is 12 (Şebnem Güçlü), the report's 13 (Deniz Ak), the requesting
        // doctor shown in the list 11 (Murat Işık).
        const int row = viewRowOf(501);
        QVERIFY(row >= 0);
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, grid()->visualRect(model()->index(row, 1)).center());
        QCOMPARE(currentReport(), 501);

        PreviewCatcher catcher;
        m_w->btnrapor->click();
        QVERIFY2(Dialogs::shownErrors().isEmpty(), qPrintable(Dialogs::shownErrors().join(u'\n')));
        QCOMPARE(catcher.previews, 1);
        QVERIFY2(catcher.texts.contains(QStringLiteral("İmza: Şebnem Güçlü")), qPrintable(catcher.texts.join(u'|')));
        QVERIFY(!catcher.texts.join(u'|').contains(QStringLiteral("Deniz Ak")));
    }

    // Every column of the list has its drop-down button, and a click on it lists that column's values.
    void everyColumnHasItsDropDown()
    {
        search();
        QCOMPARE(model()->columnCount(), 9);
        for (int c = 0; c < 9; ++c) {
            const QRect button = header()->dropDownButtonRect(c);
            QVERIFY2(button.isValid(), qPrintable(QString::number(c)));
            QTest::mouseClick(header()->viewport(), Qt::LeftButton, {}, button.center());
            QListWidget* list = header()->dropDown();
            QVERIFY2(list, qPrintable(QString::number(c)));
            QTRY_VERIFY(list->isVisible());
            QVERIFY2(list->count() >= 2, qPrintable(QString::number(c)));
            QCOMPARE(list->item(0)->text(), QStringLiteral("(Tümü)"));
            // The first row's value is among them, unless the column lists days of its times.
            const QString value = cell(0, c);
            QStringList items;
            for (int i = 0; i < list->count(); ++i) {
                items << list->item(i)->text();
            }
            QVERIFY2(value.isEmpty() || items.contains(value) || items.contains(value.left(10)),
                     qPrintable(QStringLiteral("%1: %2 not in %3").arg(c).arg(value, items.join(u'|'))));
            list->close();
            QTRY_VERIFY(!header()->dropDown() || !header()->dropDown()->isVisible());
        }
    }
};

QTEST_MAIN(SearchedWindowTest)
#include "searchedwindow_test.moc"
