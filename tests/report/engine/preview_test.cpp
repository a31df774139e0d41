#include "enginefixture.h"

#include "common/dialogs.h"
#include "report/preview/pageview.h"
#include "report/preview/reportpreview.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

using namespace ruduzav;
using namespace ruduzav::report;

namespace {

PreparedReport sample()
{
    QStringList names{QStringLiteral("AYŞE GÜL ÇİFTÇİOĞLU")};
    for (int i = 2; i <= 60; ++i) {
        names << QStringLiteral("Hasta %1").arg(i);
    }
    const auto source = test::listDataset(names);
    PreparedReport report = test::prepare(QStringLiteral("layout_basic.fr3"), source.get());
    report.warnings << QStringLiteral("Desteklenmeyen nesne atlandı: Barcode1 (TfrxBarcodeView)");
    return report;
}

QString pdfText(const QString& file)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

class PreviewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        Dialogs::setRecording(true);
        Dialogs::clearShown();
    }

    void toolbarZoomAndWarnings()
    {
        ReportPreview preview(sample());
        preview.show();
        auto* exportButton = preview.findChild<QToolButton*>(QStringLiteral("btnDisaAktar"));
        QVERIFY(exportButton && exportButton->menu());
        QStringList entries;
        for (QAction* action : exportButton->menu()->actions()) {
            entries << action->text();
        }
        QCOMPARE(entries, (QStringList{QStringLiteral("RTF dosyası..."), QStringLiteral("PDF dosyası..."),
                                       QStringLiteral("BMP resmi...")}));
        for (const char* name :
             {"btnYazdir", "btnSayfaAyari", "btnPdf", "btnIlk", "btnOnceki", "btnSonraki", "btnSon"}) {
            QVERIFY2(preview.findChild<QToolButton*>(QLatin1String(name)), name);
        }
        QCOMPARE(preview.findChild<QComboBox*>(QStringLiteral("cbZoom"))->currentText(), QStringLiteral("100%"));
        QCOMPARE(preview.zoom(), 1.0);
        // At 100 % an A4 page is as wide on the screen as on paper.
        auto* view = preview.findChild<PageView*>(QStringLiteral("pageView"));
        QVERIFY(std::abs(view->width() - 24 - 210 / 25.4 * view->logicalDpiX()) < 2);
        preview.setZoom(2.0);
        QCOMPARE(preview.zoom(), 2.0);
        auto* warnings = preview.findChild<QLabel*>(QStringLiteral("lbUyari"));
        QVERIFY(warnings->isVisible());
        QVERIFY(warnings->text().contains(QStringLiteral("Barcode1")));
    }

    void pageNavigation()
    {
        ReportPreview preview(sample());
        preview.show();
        QCOMPARE(preview.currentPage(), 0);
        preview.findChild<QToolButton*>(QStringLiteral("btnSonraki"))->click();
        QCOMPARE(preview.currentPage(), 1);
        preview.findChild<QToolButton*>(QStringLiteral("btnSonraki"))->click();
        QCOMPARE(preview.currentPage(), 1);
        preview.findChild<QToolButton*>(QStringLiteral("btnIlk"))->click();
        QCOMPARE(preview.currentPage(), 0);
        preview.findChild<QSpinBox*>(QStringLiteral("edSayfa"))->setValue(2);
        QCOMPARE(preview.currentPage(), 1);
        preview.findChild<QToolButton*>(QStringLiteral("btnOnceki"))->click();
        QCOMPARE(preview.findChild<QSpinBox*>(QStringLiteral("edSayfa"))->value(), 1);
        QCOMPARE(preview.findChild<QLabel*>(QStringLiteral("lbSayfaSayisi"))->text().trimmed(), QStringLiteral("/ 2"));
    }

    void exportsAskForAFileName()
    {
        QTemporaryDir dir;
        ReportPreview preview(sample());
        preview.show();
        const QString pdf = dir.filePath(QStringLiteral("hizli.pdf"));
        Dialogs::setNextFileName(pdf);
        preview.findChild<QToolButton*>(QStringLiteral("btnPdf"))->click();
        QVERIFY(pdfText(pdf).contains(QStringLiteral("AYŞE GÜL ÇİFTÇİOĞLU")));

        const QString rtf = dir.filePath(QStringLiteral("rapor.rtf"));
        Dialogs::setNextFileName(rtf);
        preview.findChild<QAction*>(QStringLiteral("actRtf"))->trigger();
        QVERIFY(QFileInfo(rtf).size() > 100);

        Dialogs::setNextFileName(dir.filePath(QStringLiteral("rapor.bmp")));
        preview.findChild<QAction*>(QStringLiteral("actBmp"))->trigger();
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("rapor_1.bmp"))));
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("rapor_2.bmp"))));

        // No name given: nothing written, nothing shown.
        QVERIFY(!preview.exportPdf());
        QVERIFY(Dialogs::shownErrors().isEmpty());

        Dialogs::setNextFileName(QStringLiteral("/nonexistent/klasor/rapor.pdf"));
        QVERIFY(!preview.exportPdf());
        QCOMPARE(Dialogs::shownErrors().size(), 1);
        QVERIFY(Dialogs::shownErrors().at(0).startsWith(QStringLiteral("/nonexistent/klasor/rapor.pdf")));
    }

    void printsEveryPage()
    {
        QTemporaryDir dir;
        ReportPreview preview(sample());
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("yazici.pdf")));
        printer.setFullPage(true);
        printer.setPageSize(QPageSize(QPageSize::A4));
        preview.printTo(printer);
        const QString text = pdfText(dir.filePath(QStringLiteral("yazici.pdf")));
        QVERIFY(text.contains(QStringLiteral("AYŞE GÜL ÇİFTÇİOĞLU")));
        QVERIFY(text.contains(QStringLiteral("Sayfa 2 / 2")));
    }

    void printOptionsFromTheTemplate()
    {
        PreparedReport report = sample();
        report.printerName = QStringLiteral("Bu İsimde Yazıcı Yok");
        report.copies = 3;
        QPrinter printer;
        const QString before = printer.printerName();
        ReportPreview::applyPrintOptions(printer, report);
        QCOMPARE(printer.printerName(), before);
        QCOMPARE(printer.copyCount(), 3);
    }

    void editButtonAsksTheDesigner()
    {
        {
            ReportPreview alone(sample());
            alone.resize(1800, 900);
            alone.show();
            QVERIFY(!alone.findChild<QToolButton*>(QStringLiteral("btnDuzenle"))->isVisible());
        }
        ReportPreview preview(sample());
        QList<int> pages;
        int templates = 0;
        connect(&preview, &ReportPreview::editPageRequested, this, [&](int index) { pages << index; });
        connect(&preview, &ReportPreview::editTemplateRequested, this, [&] { ++templates; });
        preview.resize(1800, 900);
        preview.show();
        auto* edit = preview.findChild<QToolButton*>(QStringLiteral("btnDuzenle"));
        QTRY_VERIFY(edit->isVisible());
        preview.setCurrentPage(1);
        edit->click();
        preview.findChild<QAction*>(QStringLiteral("actSablonGoster"))->trigger();
        QCOMPARE(pages, QList<int>{1});
        QCOMPARE(templates, 1);

        // The designer's changes come back into the pages shown.
        RenderedPage changed = preview.report().pages[1];
        changed.items.clear();
        preview.replacePage(1, changed);
        QVERIFY(preview.report().pages[1].items.empty());
        PreparedReport one = sample();
        one.pages.resize(1);
        preview.setPreparedReport(one);
        QCOMPARE(preview.currentPage(), 0);
        QCOMPARE(preview.findChild<QLabel*>(QStringLiteral("lbSayfaSayisi"))->text().trimmed(), QStringLiteral("/ 1"));
    }

    void showsModalAndMaximised()
    {
        bool modal = false;
        bool maximised = false;
        size_t pages = 0;
        QTimer::singleShot(0, this, [&] {
            auto* preview = qobject_cast<ReportPreview*>(QApplication::activeModalWidget());
            QVERIFY(preview);
            modal = preview->isModal();
            maximised = preview->windowState() & Qt::WindowMaximized;
            pages = preview->report().pages.size();
            preview->findChild<QToolButton*>(QStringLiteral("btnKapat"))->click();
        });
        ReportPreview::showModal(sample(), nullptr);
        QVERIFY(modal);
        QVERIFY(maximised);
        QCOMPARE(pages, size_t(2));
    }
};

QTEST_MAIN(PreviewTest)
#include "preview_test.moc"
