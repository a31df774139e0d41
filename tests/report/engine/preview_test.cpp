/*
 * Drives the report preview window through QtTest: toolbar, page turning, zoom and wheel
 * scrolling, search, outline and thumbnails, saving and reopening prepared reports, and the RTF,
 * PDF and BMP exports and printing. Each test builds a PreparedReport with the test helpers
 * (sample, outlined or test::prepare), opens a ReportPreview on it and works it through child
 * widgets found by object name. File names and answers are queued in Dialogs beforehand, and the
 * export options dialog is answered by answerOptions, which queues a zero-delay timer that runs
 * inside the dialog's own modal loop. Exported PDFs are read back by running pdfinfo and pdftotext
 * through test::runHost. initTestCase moves the user settings into a temporary profile so
 * remembered export choices carry from one preview to the next only within this run, and init
 * clears the recorded dialogs before every test.
 */
#include "enginefixture.h"

#include "common/dialogs.h"
#include "common/error.h"
#include "common/translations.h"
#include "report/engine/documentrtf.h"
#include "report/engine/imageexport.h"
#include "report/engine/preparedfile.h"
#include "report/engine/richtext.h"
#include "report/preview/pageview.h"
#include "report/preview/reportpreview.h"
#include "tests/support/hostprogram.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPageRanges>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QWheelEvent>

using namespace ruduzav;
using namespace ruduzav::report;

namespace {

// Builds the report most tests share: layout_basic.fr3 over 60 names, which the tests expect to
// fill two pages, plus one warning so the preview's warning label has something to show.
PreparedReport sample()
{
    // The first name carries Turkish capitals, so exports, printing and search are all checked
    // against non-ASCII text.
    QStringList names{QStringLiteral("AYŞE GÜL ÇİFTÇİOĞLU")};
    // Names 2..60 read "Hasta 2".."Hasta 60"; searchFindsAndShowsText derives its count of eleven
    // hits from exactly this list.
    for (int i = 2; i <= 60; ++i) {
        names << QStringLiteral("Hasta %1").arg(i);
    }
    const auto source = test::listDataset(names);
    PreparedReport report = test::prepare(QStringLiteral("layout_basic.fr3"), source.get());
    // Added after preparation; toolbarZoomAndWarnings expects lbUyari to be visible and to name
    // Barcode1.
    report.warnings << QStringLiteral("Desteklenmeyen nesne atlandı: Barcode1 (TfrxBarcodeView)");
    return report;
}

// Answers the next export options dialog: fill runs on it, then OK is pressed (or cancel when it says so).
void answerOptions(QObject* context, std::function<bool(QDialog*)> fill)
{
    // A zero-delay timer fires only once control returns to an event loop, which is the modal loop
    // the export call starts; the callers therefore queue this before triggering the export, since
    // the export call blocks until the dialog closes.
    QTimer::singleShot(0, context, [fill] {
        // A failing QVERIFY here only returns from the lambda; the failure is recorded, but the
        // export call keeps waiting on whatever dialog is open.
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // Makes sure the modal widget is the export options dialog and not a message box or
        // another dialog opened first.
        QCOMPARE(dialog->objectName(), QStringLiteral("frmDisaAktarSecenek"));
        const bool ok = fill(dialog);
        // fill's result picks btnTamam or btnIptal; the click closes the dialog and lets the
        // export call go on.
        dialog->findChild<QPushButton*>(ok ? QStringLiteral("btnTamam") : QStringLiteral("btnIptal"))->click();
    });
}

// Looks a widget up by object name among all descendants; on a miss it logs the name and returns
// null, so a renamed widget shows up in the log by name.
template <typename T> T* child(QObject* parent, const char* name)
{
    T* found = parent->findChild<T*>(QLatin1String(name));
    if (!found) {
        qWarning("no widget %s", name);
    }
    return found;
}

// Four records over outline.fr3; the outline and save tests expect a top-level "Hasta listesi"
// entry followed by group entries, "Grup A" holding AYŞE and ALİ.
PreparedReport outlined()
{
    // The second list pairs with the names one to one: the first two share one value, the last two
    // another.
    const auto source = test::listDataset(
        {QStringLiteral("AYŞE"), QStringLiteral("ALİ"), QStringLiteral("VELİ"), QStringLiteral("Zeynep")},
        {QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("B")});
    return test::prepare(QStringLiteral("outline.fr3"), source.get());
}

QString pdfInfo(const QString& file)
{
    // Runs pdfinfo on the file and returns its standard output decoded as UTF-8.
    return QString::fromUtf8(test::runHost(QStringLiteral("pdfinfo"), {file}).out);
}

int pdfPageCount(const QString& file)
{
    const QString info = pdfInfo(file);
    // pdfinfo prints a line such as "Pages:          2"; the number is the text after the six
    // characters of "Pages:" up to the line end, trimmed.
    const qsizetype at = info.indexOf(QStringLiteral("Pages:"));
    // Worked example: for "Pages:   2\n" found at 0 the slice starts at 6 and runs to the newline,
    // giving "   2" and so 2; without a "Pages:" line the result is -1.
    return at < 0 ? -1 : info.mid(at + 6, info.indexOf(u'\n', at) - at - 6).trimmed().toInt();
}

// Reads the whole file as raw bytes, so PDF and RTF control words can be searched for directly.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // The open result is not checked; a file that cannot be opened yields an empty array, which
    // then fails the callers' contains checks.
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// pdftotext with "-" as the output writes the extracted text to standard output, which comes back
// as UTF-8.
QString pdfText(const QString& file)
{
    return QString::fromUtf8(test::runHost(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}).out);
}

} // namespace

// QtTest runs each private slot in declaration order, with init before each one; a slot with a
// _data twin runs once per data row.
class PreviewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before any test.
    void initTestCase()
    {
        // The remembered export choices go to a temporary profile.
        QVERIFY(m_profile.isValid());
        // QSettings::setPath affects only QSettings objects created afterwards, so it has to
        // happen here, before any preview reads or writes its remembered choices.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_profile.path());
    }

    void init()
    {
        // With recording on, the tests read what was shown from Dialogs (shownErrors,
        // shownQuestions) and answer through queued names and answers.
        Dialogs::setRecording(true);
        // Clears what the previous test recorded, so counts such as shownErrors().size() == 1
        // speak of this test alone.
        Dialogs::clearShown();
    }

    // Checks the export menu's three entries and their order, that every named toolbar button
    // exists, the starting zoom of 100 %, and the warning label.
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
             {"btnYazdir", "btnAc", "btnKaydet", "btnSayfaAyari", "btnPdf", "btnBul", "btnAnahat", "btnAraclar",
              "btnDuzenle", "btnIlk", "btnOnceki", "btnSonraki", "btnSon", "btnKapat"}) {
            QVERIFY2(preview.findChild<QToolButton*>(QLatin1String(name)), name);
        }
        QCOMPARE(preview.findChild<QComboBox*>(QStringLiteral("cbZoom"))->currentText(), QStringLiteral("100%"));
        QCOMPARE(preview.zoom(), 1.0);
        // At 100 % an A4 page is as wide on the screen as on paper.
        auto* view = preview.findChild<PageView*>(QStringLiteral("pageView"));
        // Worked number: an A4 width of 210 mm at 96 logical dpi is 210 / 25.4 * 96 ≈ 793.7 px;
        // the sheet on screen may differ by less than 2 px.
        QVERIFY(std::abs(view->sheetInViewport(0).width() - 210 / 25.4 * view->logicalDpiX()) < 2);
        // The warning label is checked after the zoom change, so zooming must not hide it.
        preview.setZoom(2.0);
        QCOMPARE(preview.zoom(), 2.0);
        auto* warnings = preview.findChild<QLabel*>(QStringLiteral("lbUyari"));
        QVERIFY(warnings->isVisible());
        QVERIFY(warnings->text().contains(QStringLiteral("Barcode1")));
    }

    // Page indexes are zero-based in currentPage but one-based in the edSayfa spin box and the
    // count label.
    void pageNavigation()
    {
        ReportPreview preview(sample());
        preview.show();
        QCOMPARE(preview.currentPage(), 0);
        preview.findChild<QToolButton*>(QStringLiteral("btnSonraki"))->click();
        QCOMPARE(preview.currentPage(), 1);
        preview.findChild<QToolButton*>(QStringLiteral("btnSonraki"))->click();
        // The sample has two pages, so btnSonraki on the last page keeps the index at 1 instead of
        // moving past the end.
        QCOMPARE(preview.currentPage(), 1);
        preview.findChild<QToolButton*>(QStringLiteral("btnIlk"))->click();
        QCOMPARE(preview.currentPage(), 0);
        // Setting the spin box to 2 turns to page index 1.
        preview.findChild<QSpinBox*>(QStringLiteral("edSayfa"))->setValue(2);
        QCOMPARE(preview.currentPage(), 1);
        preview.findChild<QToolButton*>(QStringLiteral("btnOnceki"))->click();
        // btnOnceki from index 1 goes to index 0, which the spin box shows as 1.
        QCOMPARE(preview.findChild<QSpinBox*>(QStringLiteral("edSayfa"))->value(), 1);
        QCOMPARE(preview.findChild<QLabel*>(QStringLiteral("lbSayfaSayisi"))->text().trimmed(), QStringLiteral("/ 2"));
    }

    // Each export is answered in order: file name queued first, options answer queued next, then
    // the action triggered.
    void exportsAskOptionsThenAFileName()
    {
        QTemporaryDir dir;
        ReportPreview preview(sample());
        preview.show();
        // The quick PDF button asks only the file name.
        const QString quick = dir.filePath(QStringLiteral("hizli.pdf"));
        Dialogs::setNextFileName(quick);
        // btnPdf opens no options dialog, so no answerOptions is queued before it.
        preview.findChild<QToolButton*>(QStringLiteral("btnPdf"))->click();
        QVERIFY(pdfText(quick).contains(QStringLiteral("AYŞE GÜL ÇİFTÇİOĞLU")));
        // The whole two-page report is written, with the Turkish first name readable in the
        // extracted text.
        QCOMPARE(pdfPageCount(quick), 2);

        const QString rtf = dir.filePath(QStringLiteral("rapor.rtf"));
        Dialogs::setNextFileName(rtf);
        // Queued before the trigger because the trigger blocks inside the options dialog until it
        // is answered.
        answerOptions(this, [](QDialog*) { return true; });
        preview.findChild<QAction*>(QStringLiteral("actRtf"))->trigger();
        // Over 100 bytes is taken as proof that page content went in, not just an empty RTF
        // header.
        QVERIFY(QFileInfo(rtf).size() > 100);

        Dialogs::setNextFileName(dir.filePath(QStringLiteral("rapor.bmp")));
        answerOptions(this, [](QDialog*) { return true; });
        preview.findChild<QAction*>(QStringLiteral("actBmp"))->trigger();
        // With the options left as they are, the BMP export writes one file per page, adding _1
        // and _2 to the chosen base name.
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("rapor_1.bmp"))));
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("rapor_2.bmp"))));

        // Cancelled options: no file name asked, nothing written, nothing shown.
        Dialogs::setNextFileName(dir.filePath(QStringLiteral("iptal.pdf")));
        // Cancelling returns false from exportPdf before any file name is taken from the queue.
        answerOptions(this, [](QDialog*) { return false; });
        QVERIFY(!preview.exportPdf());
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("iptal.pdf"))));
        QVERIFY(Dialogs::shownErrors().isEmpty());
        // The queued name is still there: use it up with no options asked.
        QVERIFY(preview.quickExportPdf());

        // A folder that does not exist makes writing fail after the options were accepted; exactly
        // one error is shown, and it starts with the path as given.
        Dialogs::setNextFileName(QStringLiteral("/nonexistent/klasor/rapor.pdf"));
        answerOptions(this, [](QDialog*) { return true; });
        QVERIFY(!preview.exportPdf());
        QCOMPARE(Dialogs::shownErrors().size(), 1);
        QVERIFY(Dialogs::shownErrors().at(0).startsWith(QStringLiteral("/nonexistent/klasor/rapor.pdf")));
    }

    // Covers page-range choice, compression off, open-after-export, and that these choices come
    // back in a new preview through the settings.
    void pdfOptionsAreAppliedAndRemembered()
    {
        QTemporaryDir dir;
        QList<QUrl> opened;
        // The hook takes the place of opening the exported file and records each URL; returning
        // true reports the open as successful.
        ReportPreview::setOpenUrlHook([&opened](const QUrl& url) {
            opened << url;
            return true;
        });
        {
            ReportPreview preview(sample());
            preview.show();
            const QString file = dir.filePath(QStringLiteral("ikinci.pdf"));
            Dialogs::setNextFileName(file);
            answerOptions(this, [](QDialog* dialog) {
                // rbSayfalar with "2" limits the export to the second page only.
                child<QRadioButton>(dialog, "rbSayfalar")->setChecked(true);
                child<QLineEdit>(dialog, "edSayfalar")->setText(QStringLiteral("2"));
                // cbSikistir off leaves the PDF streams uncompressed; cbAcSonra on makes the
                // preview call the open hook after writing.
                child<QCheckBox>(dialog, "cbSikistir")->setChecked(false);
                child<QCheckBox>(dialog, "cbAcSonra")->setChecked(true);
                return true;
            });
            QVERIFY(preview.exportPdf());
            // Only the chosen page is written: one page, carrying the second page's footer and not
            // the first page's name.
            QCOMPARE(pdfPageCount(file), 1);
            const QString text = pdfText(file);
            QVERIFY2(text.contains(QStringLiteral("Sayfa 2 / 2")) && !text.contains(QStringLiteral("AYŞE GÜL")),
                     qPrintable(text));
            // Uncompressed: the page's drawing operators are readable in the file.
            const QByteArray bytes = fileBytes(file);
            // /FlateDecode is the PDF name of the deflate stream filter; its absence shows the
            // streams were written uncompressed.
            QVERIFY(!bytes.contains("/FlateDecode"));
            // " Tf" is the PDF set-font operator, readable in the file only when the content
            // streams are not compressed.
            QVERIFY(bytes.contains(" Tf"));
            QVERIFY(pdfInfo(file).contains(QStringLiteral("FastReport PDF export")));
            // The hook was called exactly once, with the local file URL of the export.
            QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(file)});
        }
        {
            // A new preview shows the choices of the last export.
            ReportPreview preview(sample());
            preview.show();
            bool remembered = false;
            bool fontChoice = true;
            const QString file = dir.filePath(QStringLiteral("ucuncu.pdf"));
            // A profile from an older version that turned font embedding off changes nothing.
            {
                // Writes a font-embedding setting into the profile directly; the inner scope ends
                // this QSettings object so the value is written before the export reads it.
                QSettings old(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("RUduzav"),
                              QStringLiteral("onizleme"));
                old.setValue(QStringLiteral("pdf/embedFonts"), false);
            }
            Dialogs::setNextFileName(file);
            // The flags are captured by reference; they outlive the lambda because exportPdf
            // returns only after the dialog has closed.
            answerOptions(this, [&remembered, &fontChoice](QDialog* dialog) {
                remembered = child<QRadioButton>(dialog, "rbSayfalar")->isChecked() &&
                             child<QLineEdit>(dialog, "edSayfalar")->text() == QStringLiteral("2") &&
                             !child<QCheckBox>(dialog, "cbSikistir")->isChecked() &&
                             child<QCheckBox>(dialog, "cbAcSonra")->isChecked();
                // Fonts are always embedded: a PDF without them is not offered.
                fontChoice = dialog->findChild<QCheckBox*>(QStringLiteral("cbYaziTipleriniGom")) != nullptr;
                // Switches back to all pages and turns open-after-export off, so the hook must
                // still have seen only the one earlier URL.
                child<QRadioButton>(dialog, "rbTumSayfalar")->setChecked(true);
                child<QCheckBox>(dialog, "cbAcSonra")->setChecked(false);
                return true;
            });
            QVERIFY(preview.exportPdf());
            QVERIFY(remembered);
            QVERIFY(!fontChoice);
            // All pages are written again, as chosen here, not as remembered.
            QCOMPARE(pdfPageCount(file), 2);
            QCOMPARE(opened.size(), 1);
            // /FontFile2 is the PDF key under which an embedded TrueType font program is stored.
            QVERIFY(fileBytes(file).contains("/FontFile2"));
            // Every text a reader extracts is the page's text, spaces included.
            const QString text = pdfText(file);
            QVERIFY2(text.contains(QStringLiteral("AYŞE GÜL ÇİFTÇİOĞLU")), qPrintable(text));
            QVERIFY(text.contains(QStringLiteral("Sayfa 2 / 2")));
            QVERIFY(pdfInfo(file).contains(QStringLiteral("FastReport PDF export")));
        }
        // The hook captures the local list by reference; clearing it here keeps later exports in
        // this test and others from writing into a list that no longer exists.
        ReportPreview::setOpenUrlHook({});

        // A page range that names no page of the report keeps the options open with the reason; the file
        // name is not asked.
        ReportPreview preview(sample());
        Dialogs::setNextFileName(dir.filePath(QStringLiteral("yok.pdf")));
        QString shown;
        bool stillOpen = false;
        // Not answerOptions, because this callback has to look at the dialog after btnTamam is
        // pressed and then press btnIptal itself.
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            child<QRadioButton>(dialog, "rbSayfalar")->setChecked(true);
            // With two pages, 5-7 names no page, so accepting must fail inside the dialog.
            child<QLineEdit>(dialog, "edSayfalar")->setText(QStringLiteral("5-7"));
            child<QPushButton>(dialog, "btnTamam")->click();
            // Read right after the click: the dialog staying visible proves btnTamam did not close
            // it.
            stillOpen = dialog->isVisible();
            shown = child<QLabel>(dialog, "lbAralikHatasi")->text();
            // Cancelling closes the dialog, so exportPdf returns false with no error box and no
            // file.
            child<QPushButton>(dialog, "btnIptal")->click();
        });
        QVERIFY(!preview.exportPdf());
        QVERIFY(stillOpen);
        QCOMPARE(shown, QStringLiteral("Sayfa aralığı geçersiz: 5-7!"));
        QCOMPARE(Dialogs::shownErrors(), QStringList());
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("yok.pdf"))));
        // The file name was never asked for.
        QCOMPARE(Dialogs::openFileName(nullptr, QString(), QString()), dir.filePath(QStringLiteral("yok.pdf")));
    }

    // BMP options: resolution, all pages or only the current one, one file or a file per page;
    // then RTF with and without pictures and page breaks.
    void bmpAndRtfOptions()
    {
        QTemporaryDir dir;
        ReportPreview preview(sample());
        preview.show();
        const QString bmp = dir.filePath(QStringLiteral("tek.bmp"));
        Dialogs::setNextFileName(bmp);
        answerOptions(this, [](QDialog* dialog) {
            child<QRadioButton>(dialog, "rbTumSayfalar")->setChecked(true);
            // 50 dpi with separate files off puts every page into a single image.
            child<QSpinBox>(dialog, "edCozunurluk")->setValue(50);
            child<QCheckBox>(dialog, "cbAyriDosyalar")->setChecked(false);
            return true;
        });
        QVERIFY(preview.exportBmp());
        const QImage one(bmp);
        // Both A4 pages one below the other at 50 dpi.
        QCOMPARE(one.width(), int(std::lround(210 / 25.4 * 50)));
        // Two pages of 297 / 25.4 * 50 = 584.6 px each make 1169.3 px; up to 2 px difference
        // allows for rounding each page separately.
        QVERIFY(std::abs(one.height() - 2 * 297 / 25.4 * 50) <= 2);
        // A single image takes the chosen name as is, with no _1 suffix.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("tek_1.bmp"))));

        Dialogs::setNextFileName(dir.filePath(QStringLiteral("sayfa.bmp")));
        answerOptions(this, [](QDialog* dialog) {
            // rbGecerliSayfa exports only the page current when the export starts.
            child<QRadioButton>(dialog, "rbGecerliSayfa")->setChecked(true);
            child<QSpinBox>(dialog, "edCozunurluk")->setValue(72);
            child<QCheckBox>(dialog, "cbAyriDosyalar")->setChecked(true);
            return true;
        });
        // Safe to call here because the queued options timer fires only once exportBmp's modal
        // loop runs; page index 1 is current by then.
        preview.setCurrentPage(1);
        QVERIFY(preview.exportBmp());
        // With one page exported, even with separate files on, the image keeps the chosen name
        // without a suffix.
        const QImage second(dir.filePath(QStringLiteral("sayfa.bmp")));
        QCOMPARE(second.width(), int(std::lround(210 / 25.4 * 72)));
        // The file must match, pixel for pixel, a direct render of page index 1 at 72 dpi, once
        // converted to the loaded BMP's pixel format.
        QCOMPARE(second, ImageExport::renderPage(preview.report().pages[1], 72).convertToFormat(second.format()));

        // RTF of a report with pictures, without the pictures and without page breaks.
        MemoryDataSource none(QStringLiteral("liste"), {QStringLiteral("ADI")});
        PreparedReport pictures = test::prepare(QStringLiteral("pictures.fr3"), &none);
        // Copying the first page gives the report two pages, so a page break can appear in the
        // RTF.
        pictures.pages.push_back(pictures.pages.front());
        ReportPreview withPictures(pictures);
        const QString full = dir.filePath(QStringLiteral("tam.rtf"));
        Dialogs::setNextFileName(full);
        answerOptions(this, [](QDialog* dialog) {
            child<QRadioButton>(dialog, "rbTumSayfalar")->setChecked(true);
            child<QCheckBox>(dialog, "cbResimler")->setChecked(true);
            child<QCheckBox>(dialog, "cbSayfaSonlari")->setChecked(true);
            return true;
        });
        QVERIFY(withPictures.exportRtf());
        // \pict is the RTF control word for an embedded picture; \sect\sectd ends one section and
        // starts the next at a page break.
        QVERIFY(fileBytes(full).contains("\\pict"));
        QVERIFY(fileBytes(full).contains("\\sect\\sectd"));
        const QString bare = dir.filePath(QStringLiteral("yalin.rtf"));
        Dialogs::setNextFileName(bare);
        // No page choice is made here; the dialog comes up with the choices of the previous
        // export.
        answerOptions(this, [](QDialog* dialog) {
            child<QCheckBox>(dialog, "cbResimler")->setChecked(false);
            child<QCheckBox>(dialog, "cbSayfaSonlari")->setChecked(false);
            return true;
        });
        QVERIFY(withPictures.exportRtf());
        // With both options off, neither pictures nor section breaks are written.
        QVERIFY(!fileBytes(bare).contains("\\pict"));
        QVERIFY(!fileBytes(bare).contains("\\sect\\sectd"));
    }

    // Each row pairs a page-list text with the zero-based pages it picks out of a five-page
    // report; an empty expected list means the text must be rejected with an Error.
    void pageRanges_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QList<int>>("pages");
        QTest::newRow("single") << QStringLiteral("3") << QList<int>{2};
        QTest::newRow("range and single") << QStringLiteral("1-3, 5") << QList<int>{0, 1, 2, 4};
        // Semicolons separate parts like commas, repeated pages appear once, and the result is in
        // ascending order whatever order the parts come in.
        QTest::newRow("repeats and order") << QStringLiteral("5;2-3,2") << QList<int>{1, 2, 4};
        // An open end runs to the last page: "4-" on five pages picks pages 4 and 5, indexes 3 and
        // 4.
        QTest::newRow("open end") << QStringLiteral("4-") << QList<int>{3, 4};
        QTest::newRow("open start") << QStringLiteral("-2") << QList<int>{0, 1};
        // An end past the last page is cut to the last page instead of being rejected.
        QTest::newRow("past the end is cut") << QStringLiteral("4-99") << QList<int>{3, 4};
        QTest::newRow("zero") << QStringLiteral("0") << QList<int>{};
        QTest::newRow("beyond") << QStringLiteral("6") << QList<int>{};
        QTest::newRow("backwards") << QStringLiteral("3-1") << QList<int>{};
        QTest::newRow("words") << QStringLiteral("birinci") << QList<int>{};
        // An empty part between two separators rejects the whole list, though each of its other
        // parts is valid.
        QTest::newRow("empty part") << QStringLiteral("1,,2") << QList<int>{};
        QTest::newRow("empty") << QString() << QList<int>{};
    }

    void pageRanges()
    {
        QFETCH(QString, list);
        QFETCH(QList<int>, pages);
        // pages takes the report's page count and the current page index.
        const PageRange range{PageRange::Kind::List, list};
        if (pages.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(Error, range.pages(5, 0));
        } else {
            const std::vector<int> got = range.pages(5, 0);
            QCOMPARE(QList<int>(got.begin(), got.end()), pages);
        }
        const PageRange current{PageRange::Kind::Current, QString()};
        // The Current kind returns only the current index passed in, here 3.
        QCOMPARE(current.pages(5, 3), std::vector<int>{3});
        // A default PageRange picks every page: three pages give indexes 0, 1 and 2.
        QCOMPARE(PageRange().pages(3, 0), (std::vector<int>{0, 1, 2}));
    }

    // Saves the outlined report with btnKaydet, reopens it into a preview that was showing another
    // report, and then opens a truncated file.
    void savesAndReopensPreparedReports()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("rapor.fp3"));
        const PreparedReport original = outlined();
        {
            ReportPreview preview(original);
            preview.show();
            Dialogs::setNextFileName(file);
            // btnKaydet takes the queued name and writes the prepared pages to it.
            preview.findChild<QToolButton*>(QStringLiteral("btnKaydet"))->click();
            QVERIFY(QFileInfo(file).size() > 0);
        }
        ReportPreview preview(sample());
        preview.show();
        // Page index 1 is made current so the reopen can be seen to reset it to 0.
        preview.setCurrentPage(1);
        Dialogs::setNextFileName(file);
        preview.findChild<QToolButton*>(QStringLiteral("btnAc"))->click();
        QVERIFY(Dialogs::shownErrors().isEmpty());
        const PreparedReport& reopened = preview.report();
        QCOMPARE(reopened.pages.size(), original.pages.size());
        QCOMPARE(preview.currentPage(), 0);
        for (size_t p = 0; p < original.pages.size(); ++p) {
            QCOMPARE(reopened.pages[p].items.size(), original.pages[p].items.size());
            for (size_t i = 0; i < original.pages[p].items.size(); ++i) {
                QCOMPARE(reopened.pages[p].items[i].text, original.pages[p].items[i].text);
                QCOMPARE(reopened.pages[p].items[i].rect, original.pages[p].items[i].rect);
            }
            // Both versions are rendered at 72 dpi and compared pixel for pixel.
            QCOMPARE(ImageExport::renderPage(reopened.pages[p], 72), ImageExport::renderPage(original.pages[p], 72));
        }
        // The outline came back with the pages.
        auto* tree = preview.findChild<QTreeWidget*>(QStringLiteral("tvAnahat"));
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Hasta listesi"));
        QCOMPARE(preview.findChild<QLabel*>(QStringLiteral("lbSayfaSayisi"))->text().trimmed(),
                 QStringLiteral("/ %1").arg(original.pages.size()));
        // Printable and exportable as prepared.
        const QString pdf = dir.filePath(QStringLiteral("yeniden.pdf"));
        Dialogs::setNextFileName(pdf);
        QVERIFY2(preview.quickExportPdf(), qPrintable(Dialogs::shownErrors().join(u'\n')));
        // The reopened pages must export through the same PDF path as freshly prepared ones.
        QVERIFY(pdfText(pdf).contains(QStringLiteral("KAYIT Zeynep")));

        // A bad file: a clear message, the pages shown stay.
        const QString bad = dir.filePath(QStringLiteral("bozuk.fp3"));
        QFile broken(bad);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // The first 300 bytes of a good file give a file that starts right but cannot be read to
        // the end.
        broken.write(fileBytes(file).left(300));
        broken.close();
        Dialogs::setNextFileName(bad);
        // openPrepared returns false and shows exactly one error, and the preview keeps the report
        // it had.
        QVERIFY(!preview.openPrepared());
        QCOMPARE(Dialogs::shownErrors().size(), 1);
        QVERIFY(Dialogs::shownErrors().at(0).startsWith(QStringLiteral("Hazırlanmış rapor dosyası okunamadı: ")));
        QVERIFY(Dialogs::shownErrors().at(0).endsWith(QStringLiteral("!")));
        // It names the file, and a reason's own full stop does not meet the mark.
        QVERIFY2(Dialogs::shownErrors().at(0).contains(QDir::toNativeSeparators(bad) + QStringLiteral(": ")),
                 qPrintable(Dialogs::shownErrors().at(0)));
        // Where the reason already ends in a full stop, the closing "!" must not follow it
        // directly.
        QVERIFY(!Dialogs::shownErrors().at(0).contains(QStringLiteral(".!")));
        QCOMPARE(preview.report().pages.size(), original.pages.size());
    }

    // Search runs while typing; Return and the next and previous buttons walk the hits, turning
    // pages and scrolling so the hit stays on screen.
    void searchFindsAndShowsText()
    {
        ReportPreview preview(sample());
        preview.resize(1000, 700);
        preview.show();
        // Double zoom puts the later hits well below the visible area, so reaching them needs
        // scrolling.
        preview.setZoom(2.0);
        QVERIFY(!preview.findChild<QWidget*>(QStringLiteral("pnlBul"))->isVisible());
        preview.findChild<QToolButton*>(QStringLiteral("btnBul"))->click();
        // QTRY_VERIFY keeps processing events until the panel has become visible.
        QTRY_VERIFY(preview.findChild<QWidget*>(QStringLiteral("pnlBul"))->isVisible());
        auto* box = preview.findChild<QLineEdit*>(QStringLiteral("edBul"));
        QTest::keyClicks(box, QStringLiteral("hasta 5"));
        // "Hasta 5" and "Hasta 50" ... "Hasta 59": eleven hits, case-insensitively.
        QCOMPARE(preview.searchHits().size(), size_t(11));
        // Return selects the first hit, makes its page current and highlights its rectangle in
        // millimetres.
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(preview.currentHit(), 0);
        const SearchHit first = preview.searchHits()[0];
        QCOMPARE(preview.currentPage(), first.page);
        auto* view = preview.findChild<PageView*>(QStringLiteral("pageView"));
        QCOMPARE(view->highlight(), first.rectMm);
        QCOMPARE(view->highlightPage(), first.page);
        // The result label counts hits from one, so hit index 0 of 11 reads "1 / 11".
        QCOMPARE(preview.findChild<QLabel*>(QStringLiteral("lbBulSonuc"))->text(), QStringLiteral("1 / 11"));

        // The later hits lie further down: the pages scroll to keep the found text on screen.
        for (int i = 0; i < 10; ++i) {
            preview.findChild<QToolButton*>(QStringLiteral("btnBulSonraki"))->click();
        }
        const SearchHit last = preview.searchHits().back();
        QCOMPARE(preview.currentHit(), 10);
        QCOMPARE(preview.currentPage(), last.page);
        // The hit's centre, mapped from page millimetres into viewport pixels, must lie inside the
        // viewport.
        const QPointF at = view->toViewport(last.page, last.rectMm.center());
        QVERIFY2(view->viewport()->rect().contains(at.toPoint()),
                 qPrintable(QStringLiteral("%1 not in 0+%2").arg(at.y()).arg(view->viewport()->height())));
        QVERIFY(view->verticalScrollBar()->value() > 0);
        // Next wraps round to the first, previous back to the last.
        preview.findChild<QToolButton*>(QStringLiteral("btnBulSonraki"))->click();
        QCOMPARE(preview.currentHit(), 0);
        preview.findChild<QToolButton*>(QStringLiteral("btnBulOnceki"))->click();
        QCOMPARE(preview.currentHit(), 10);

        // Match case: the report writes "Hasta", so "hasta" finds nothing.
        preview.findChild<QCheckBox*>(QStringLiteral("cbBuyukKucuk"))->setChecked(true);
        QVERIFY(preview.searchHits().empty());
        // With no hits, findNext returns false, the label reads "Bulunamadı" and the highlight is
        // cleared.
        QVERIFY(!preview.findNext());
        QCOMPARE(preview.findChild<QLabel*>(QStringLiteral("lbBulSonuc"))->text(), QStringLiteral("Bulunamadı"));
        QVERIFY(view->highlight().isEmpty());
        // Setting the text from code also searches again; the match-case box is still on, and the
        // name is written in capitals.
        box->setText(QStringLiteral("AYŞE GÜL"));
        QCOMPARE(preview.searchHits().size(), size_t(1));
    }

    // Searches a prepared rich text directly through PageSearch::find, without a preview.
    void searchFindsRichTextOnTheRightPage()
    {
        // One long rich text broken over pages: each hit belongs to the page that shows it.
        QString rtf = QStringLiteral("{\\rtf1\\ansi\\ansicpg1254 ");
        for (int i = 1; i <= 120; ++i) {
            rtf += QStringLiteral("Satır %1 \\par ").arg(i);
        }
        rtf += QStringLiteral("Son \\u304?zlem\\par}");
        const auto source = test::listDataset({QStringLiteral("AYŞE")}, {}, rtf);
        const PreparedReport report = test::prepare(QStringLiteral("richtext_field.fr3"), source.get());
        QVERIFY(report.pages.size() >= 2);
        // PageSearch::find takes the prepared report, the text and the case sensitivity, and
        // returns one SearchHit per occurrence.
        const auto hits = PageSearch::find(report, QStringLiteral("satır 1"), Qt::CaseInsensitive);
        // "Satır 1", "Satır 10".."19", "Satır 100".."120" = 1 + 10 + 21.
        QCOMPARE(hits.size(), size_t(32));
        const auto last = PageSearch::find(report, QStringLiteral("son i̇zlem"), Qt::CaseInsensitive);
        const auto exact = PageSearch::find(report, QStringLiteral("Son İzlem"), Qt::CaseSensitive);
        QCOMPARE(exact.size(), size_t(1));
        // The closing line lies on the last page, so a hit in a rich text broken over pages must
        // carry the page that shows it.
        QCOMPARE(exact[0].page, int(report.pages.size()) - 1);
        Q_UNUSED(last);
        for (const SearchHit& hit : hits) {
            // Each hit's rectangle centre has to fall inside the rectangle of the item it names on
            // its own page, which ties the hit to the right page.
            const RenderedPage& page = report.pages[size_t(hit.page)];
            QVERIFY(page.items[size_t(hit.item)].rect.contains(hit.rectMm.center()));
        }
    }

    // Escape closes the search, not the preview; a typed zoom, Ctrl+wheel and the zoom keys; the wheel goes
    // on from the end of a page into the next one.
    void keysWheelAndTypedZoom()
    {
        // The window is resized and shown before any key is sent, and the test waits until it is
        // exposed.
        ReportPreview preview(sample());
        preview.resize(1000, 700);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        preview.findChild<QToolButton*>(QStringLiteral("btnBul"))->click();
        auto* box = preview.findChild<QLineEdit*>(QStringLiteral("edBul"));
        QTRY_VERIFY(box->isVisible());
        QTest::keyClicks(box, QStringLiteral("hasta"));
        // Escape in the search box hides the box but leaves the preview open with no dialog result
        // set.
        QTest::keyClick(box, Qt::Key_Escape);
        QVERIFY(!box->isVisible());
        QVERIFY(preview.isVisible());
        QCOMPARE(preview.result(), 0);
        // Escape sent to the preview itself closes it.
        QTest::keyClick(&preview, Qt::Key_Escape);
        QVERIFY(!preview.isVisible());

        // Reshown and made active so the following key clicks reach it.
        preview.show();
        preview.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&preview));
        auto* zoomText = preview.findChild<QLineEdit*>(QStringLiteral("edZoom"));
        zoomText->selectAll();
        QTest::keyClicks(zoomText, QStringLiteral("130"));
        QTest::keyClick(zoomText, Qt::Key_Return);
        // Typed text is read as a percentage: "130" gives a zoom of 1.3, shown again as "130%".
        QCOMPARE(preview.zoom(), 1.3);
        QCOMPARE(zoomText->text(), QStringLiteral("130%"));
        // Nonsense puts the zoom in use back.
        zoomText->selectAll();
        QTest::keyClicks(zoomText, QStringLiteral("abc"));
        QTest::keyClick(zoomText, Qt::Key_Return);
        // Text that is not a number leaves the zoom at 1.3 and puts "130%" back in the box.
        QCOMPARE(preview.zoom(), 1.3);
        QCOMPARE(zoomText->text(), QStringLiteral("130%"));
        // Ctrl+0 returns to 100 %.
        QTest::keyClick(&preview, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(preview.zoom(), 1.0);
        // Ctrl+Plus from 1.0 gives 1.25.
        QTest::keyClick(&preview, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(preview.zoom(), 1.25);

        auto* view = preview.findChild<PageView*>(QStringLiteral("pageView"));
        // Builds a vertical wheel event at the viewport centre, with the delta as angleDelta; 120
        // is one notch. sendEvent delivers it synchronously, so the effect can be checked on the
        // next line.
        auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
            const QPointF at(view->viewport()->width() / 2.0, view->viewport()->height() / 2.0);
            QWheelEvent event(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                              modifiers, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view->viewport(), &event);
        };
        // Ctrl with one notch up zooms in from 1.25 to more than 1.3 instead of scrolling.
        wheel(120, Qt::ControlModifier);
        QVERIFY(preview.zoom() > 1.3);
        preview.setZoom(1.0);
        QCOMPARE(preview.currentPage(), 0);
    }

    // The pages are one strip: the wheel scrolls from the end of one page into the next in even steps, with
    // the bottom of the first and the top of the second on the screen together; the page number follows.
    void wheelScrollsThroughPagesAsOneStrip()
    {
        // The test waits for exposure, since grabbing the viewport and reading sheet positions
        // need a laid-out, painted window.
        ReportPreview preview(sample());
        preview.resize(1000, 700);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QCOMPARE(preview.zoom(), 1.0);
        auto* view = preview.findChild<PageView*>(QStringLiteral("pageView"));
        auto* pageNumber = preview.findChild<QSpinBox*>(QStringLiteral("edSayfa"));
        QScrollBar* bar = view->verticalScrollBar();
        auto wheel = [&](int delta) {
            const QPointF at(view->viewport()->width() / 2.0, view->viewport()->height() / 2.0);
            QWheelEvent event(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view->viewport(), &event);
        };
        // The palette's Dark colour is taken as the background between sheets in the pixel check
        // below.
        const QColor dark = view->viewport()->palette().color(QPalette::Dark);
        // On a column in the sheets' left margin: white, then a run of the background, then white again.
        auto showsTwoSheets = [&] {
            const QImage shot = view->viewport()->grab().toImage();
            // Six pixels right of the first sheet's left edge lies in the sheet's margin, where
            // white paper is expected and not printed text.
            const int x = int(view->sheetInViewport(0).left()) + 6;
            int state = 0;
            int gap = 0;
            for (int y = 0; y < shot.height(); ++y) {
                const QColor c = shot.pixelColor(x, y);
                const bool white = c.lightness() > 245;
                if (state == 0 && white) {
                    state = 1;
                } else if (state == 1 && std::abs(c.red() - dark.red()) + std::abs(c.green() - dark.green()) +
                                                 std::abs(c.blue() - dark.blue()) <
                                             12) {
                    ++gap;
                    if (gap >= 6) {
                        state = 2;
                    }
                } else if (state == 2 && white) {
                    return true;
                }
            }
            return false;
        };
        // At the start only the top of page 1 is on screen, so no dark gap between sheets may
        // show.
        QVERIFY(!showsTwoSheets());
        bool sawBoth = false;
        int previous = bar->value();
        // At most 300 notches down, stopping once page index 1 becomes current.
        for (int i = 0; i < 300 && preview.currentPage() == 0; ++i) {
            wheel(-120);
            // Each notch must move the bar forward by less than half the viewport height:
            // scrolling goes in steps and does not jump a whole page.
            QVERIFY2(bar->value() > previous && bar->value() - previous < view->viewport()->height() / 2,
                     qPrintable(QStringLiteral("step %1: %2 -> %3").arg(i).arg(previous).arg(bar->value())));
            previous = bar->value();
            // Two sheets must show in at least one step, so the view passes through the gap and
            // does not jump from one page to the next.
            sawBoth = sawBoth || showsTwoSheets();
        }
        QVERIFY(sawBoth);
        QCOMPARE(preview.currentPage(), 1);
        // The page number box follows the scrolling: index 1 shows as 2.
        QCOMPARE(pageNumber->value(), 2);
        // Page 2 stands below page 1 in the same strip.
        QVERIFY(view->sheetInViewport(1).top() > view->sheetInViewport(0).bottom());
        // Wheeling back up until page index 0 is current again.
        for (int i = 0; i < 300 && preview.currentPage() == 1; ++i) {
            wheel(120);
        }
        QCOMPARE(preview.currentPage(), 0);
        QCOMPARE(pageNumber->value(), 1);
        // The first page becomes current again before its top is reached, so the bar is not yet at
        // 0.
        QVERIFY(bar->value() > 0);

        // The page buttons bring the next page's top edge to the top of the view.
        preview.findChild<QToolButton*>(QStringLiteral("btnIlk"))->click();
        QCOMPARE(bar->value(), 0);
        preview.findChild<QToolButton*>(QStringLiteral("btnSonraki"))->click();
        QCOMPARE(preview.currentPage(), 1);
        // After btnSonraki the second sheet's top sits kBorder pixels from the top of the view,
        // unless the bar has reached its maximum and cannot scroll that far.
        QVERIFY(std::abs(view->sheetInViewport(1).top() - PageView::kBorder) <= 1 || bar->value() == bar->maximum());
    }

    // "Open after export" where no program opens PDFs: the clerk is told and may open the folder instead.
    void openAfterExportWithoutAProgram()
    {
        // The hook refuses every URL ending in .pdf and accepts any other, here the folder.
        QTemporaryDir dir;
        QList<QUrl> asked;
        ReportPreview::setOpenUrlHook([&asked](const QUrl& url) {
            asked << url;
            return !url.toLocalFile().endsWith(QStringLiteral(".pdf"));
        });
        ReportPreview preview(sample());
        const QString file = dir.filePath(QStringLiteral("acilmaz.pdf"));
        Dialogs::clearShown();
        Dialogs::setNextFileName(file);
        // Queues a yes for the question the preview asks when the file cannot be opened.
        Dialogs::setNextAnswer(true);
        answerOptions(this, [](QDialog* dialog) {
            child<QRadioButton>(dialog, "rbTumSayfalar")->setChecked(true);
            child<QCheckBox>(dialog, "cbAcSonra")->setChecked(true);
            return true;
        });
        QVERIFY(preview.exportPdf());
        ReportPreview::setOpenUrlHook({});
        QVERIFY(QFileInfo::exists(file));
        // Exactly one question is asked, naming the file with the platform's native separators.
        QCOMPARE(Dialogs::shownQuestions().size(), 1);
        QVERIFY2(Dialogs::shownQuestions().front().contains(QDir::toNativeSeparators(file)),
                 qPrintable(Dialogs::shownQuestions().front()));
        // The hook was asked first for the file, then, after the yes, for the folder that holds
        // it.
        QCOMPARE(asked, (QList<QUrl>{QUrl::fromLocalFile(file), QUrl::fromLocalFile(dir.path())}));
    }

    // Files are suggested under the patient's name and protocol number, safe as a file name.
    void suggestedFileNames()
    {
        // Without a base set, suggestedName gives "Rapor" plus the extension passed in.
        ReportPreview preview(sample());
        QCOMPARE(preview.suggestedName(QStringLiteral(".pdf")), QStringLiteral("Rapor.pdf"));
        preview.setFileNameBase(QStringLiteral("AYŞE_GÜL_ÇİFTÇİOĞLU_P-2024/77:\\a"));
        QCOMPARE(preview.suggestedName(QStringLiteral(".fp3")), QStringLiteral("AYŞE_GÜL_ÇİFTÇİOĞLU_P-2024_77__a.fp3"));
        // In UTF-8 each Ş takes two bytes, so 300 of them make 600 bytes; the suggested name must
        // be cut to at most 255 encoded bytes with its extension kept.
        preview.setFileNameBase(QString(300, u'Ş'));
        const QString longName = preview.suggestedName(QStringLiteral(".rtf"));
        QVERIFY(longName.endsWith(QStringLiteral(".rtf")));
        QVERIFY(QFile::encodeName(longName).size() <= 255);
    }

    // Each row gives a search text, the printed text and whether a case-insensitive search must
    // find it; the rows follow Turkish pairs, i with İ and ı with I.
    void searchFoldsCaseTheTurkishWay_data()
    {
        QTest::addColumn<QString>("sought");
        QTest::addColumn<QString>("printed");
        QTest::addColumn<bool>("found");
        QTest::newRow("dotted capital İ") << QStringLiteral("mikroskopi") << QStringLiteral("MİKROSKOPİK") << true;
        QTest::newRow("dotless capital I") << QStringLiteral("tanı") << QStringLiteral("KESİN TANI:") << true;
        QTest::newRow("capitals sought") << QStringLiteral("TANI") << QStringLiteral("ön tanı") << true;
        QTest::newRow("İ sought") << QStringLiteral("İZLEM") << QStringLiteral("son izlem") << true;
        // Under Turkish rules TANI lowers to "tanı", so "tani" must not match.
        QTest::newRow("i is not ı") << QStringLiteral("tani") << QStringLiteral("TANI") << false;
        QTest::newRow("I is not i") << QStringLiteral("IZLEM") << QStringLiteral("izlem") << false;
        QTest::newRow("other letters") << QStringLiteral("çöğüş") << QStringLiteral("ÇÖĞÜŞ") << true;
    }

    void searchFoldsCaseTheTurkishWay()
    {
        QFETCH(QString, sought);
        QFETCH(QString, printed);
        QFETCH(bool, found);
        // The text as a plain text and inside a rich text.
        PreparedReport report;
        report.pages.emplace_back();
        PageItem text;
        text.rect = QRectF(10, 10, 100, 8);
        text.text = QStringLiteral("Bulgu: ") + printed;
        PageItem rich;
        rich.kind = PageItem::Kind::RichText;
        rich.rect = QRectF(10, 30, 100, 20);
        rich.document =
            RichText::fromText(QStringLiteral("{\\rtf1\\ansi\\ansicpg1254 Bulgu: ") +
                               QString::fromLatin1(DocumentRtf::escape(printed)) + QStringLiteral("\\par}"));
        // Lays the document out to the item's 100 mm width in pixels.
        RichText::layout(rich.document.get(), 100 * kPxPerMm);
        report.pages.front().items = {text, rich};
        // Checks that escaping and reading the RTF give back the printed text exactly, so a failed
        // search cannot be blamed on the round trip.
        QCOMPARE(rich.document->toPlainText(), QStringLiteral("Bulgu: ") + printed);
        QCOMPARE(PageSearch::find(report, sought, Qt::CaseInsensitive).size(), size_t(found ? 2 : 0));
        // A case-sensitive search for the printed text itself finds both copies in every row.
        QCOMPARE(PageSearch::find(report, printed, Qt::CaseSensitive).size(), size_t(2));
    }

    // The outline panel shows the report's outline texts, or one entry per page when there are
    // none; the thumbnails tab shows one picture per page. Both follow the current page and turn
    // pages when used.
    void outlinePanelAndThumbnails()
    {
        ReportPreview preview(outlined());
        preview.resize(1200, 800);
        preview.show();
        auto* panel = preview.findChild<QTabWidget*>(QStringLiteral("tabAnahat"));
        QTRY_VERIFY(panel->isVisible());
        auto* tree = preview.findChild<QTreeWidget*>(QStringLiteral("tvAnahat"));
        // Three top-level entries; index 0 holds "Hasta listesi", as the save test checks, and
        // index 1 the first group.
        QCOMPARE(tree->topLevelItemCount(), 3);
        QCOMPARE(tree->topLevelItem(1)->text(0), QStringLiteral("Grup A"));
        QCOMPARE(tree->topLevelItem(1)->childCount(), 2);
        QCOMPARE(tree->topLevelItem(1)->child(1)->text(0), QStringLiteral("ALİ"));

        // btnAnahat hides the panel and a second click shows it again; QTRY_VERIFY waits for the
        // change to take effect.
        preview.findChild<QToolButton*>(QStringLiteral("btnAnahat"))->click();
        QTRY_VERIFY(!panel->isVisible());
        preview.findChild<QToolButton*>(QStringLiteral("btnAnahat"))->click();
        QTRY_VERIFY(panel->isVisible());

        // Without outline texts: one entry per page, and an entry leads to its page.
        ReportPreview pages(sample());
        pages.show();
        auto* pageTree = pages.findChild<QTreeWidget*>(QStringLiteral("tvAnahat"));
        QCOMPARE(pageTree->topLevelItemCount(), 2);
        QCOMPARE(pageTree->topLevelItem(1)->text(0), QStringLiteral("Sayfa 2"));
        // The itemClicked signal is emitted directly instead of simulating a mouse click on the
        // item.
        Q_EMIT pageTree->itemClicked(pageTree->topLevelItem(1), 0);
        QCOMPARE(pages.currentPage(), 1);
        // The outline follows the pages turned with the buttons.
        pages.setCurrentPage(0);
        QCOMPARE(pageTree->currentItem(), pageTree->topLevelItem(0));
        pages.findChild<QToolButton*>(QStringLiteral("btnSonraki"))->click();
        QCOMPARE(pageTree->currentItem(), pageTree->topLevelItem(1));

        // The thumbnails tab: one picture per page, a click shows its page.
        pages.findChild<QTabWidget*>(QStringLiteral("tabAnahat"))->setCurrentIndex(1);
        auto* thumbnails = pages.findChild<QListWidget*>(QStringLiteral("lvKucukResim"));
        QCOMPARE(thumbnails->count(), 2);
        QVERIFY(!thumbnails->item(0)->icon().isNull());
        // The thumbnail row follows the current page, still index 1 after btnSonraki.
        QCOMPARE(thumbnails->currentRow(), 1);
        // Selecting a row turns to that page.
        thumbnails->setCurrentRow(0);
        QCOMPARE(pages.currentPage(), 0);
    }

    // The preview as the clerk sees it: outline panel, a search hit on a later page scrolled into view.
    // With RUDUZAV_SCREENSHOT_DIR set the window is also saved there as preview.png.
    void searchHitInAMaximisedWindow()
    {
        // Six records with Turkish names over a rich text field that contains "malignite" once
        // each.
        QStringList names;
        for (const QString& name :
             {QStringLiteral("AYŞE GÜL ÇİFTÇİOĞLU"), QStringLiteral("İSMAİL ŞAHİN"), QStringLiteral("ZEYNEP ÖZTÜRK"),
              QStringLiteral("MEHMET ÇELİK"), QStringLiteral("FATMA YILDIZ"), QStringLiteral("ALİ DEMİR")}) {
            names << name;
        }
        const QString rtf =
            QStringLiteral("{\\rtf1\\ansi\\ansicpg1254{\\fonttbl{\\f0 Arial;}}\\f0\\fs20{\\b MAKROSKOP\\'dd:}\\par "
                           "Gönderilen materyal 2x1x0,5 cm boyutlarında, kirli beyaz renkte doku parçasıdır.\\par "
                           "{\\b M\\'ddKROSKOP\\'dd:}\\par Kesitlerde kronik iltihabi hücre infiltrasyonu izlendi. "
                           "Displazi ya da malignite saptanmadı.\\par {\\b TANI:} Kronik nonspesifik inflamasyon.\\par "
                           "\\par Ek not: patoloji arşivi ile karşılaştırıldı.\\par \\par \\par \\par \\par \\par }");
        const auto source = test::listDataset(names, {}, rtf);
        PreparedReport report = test::prepare(QStringLiteral("richtext_field.fr3"), source.get());
        ReportPreview preview(std::move(report));
        preview.resize(1280, 860);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        preview.findChild<QToolButton*>(QStringLiteral("btnBul"))->click();
        auto* box = preview.findChild<QLineEdit*>(QStringLiteral("edBul"));
        QTest::keyClicks(box, QStringLiteral("malignite"));
        // Once per record, also for the record whose text runs on to the next page.
        QCOMPARE(preview.searchHits().size(), size_t(6));
        // The first Return selects hit 0 and each of the next four moves on one, ending at hit 4.
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(box, Qt::Key_Return);
        }
        const SearchHit hit = preview.searchHits()[4];
        QCOMPARE(preview.currentHit(), 4);
        auto* tree = preview.findChild<QTreeWidget*>(QStringLiteral("tvAnahat"));
        // One outline entry per record, in record order, so entry 4 is the fifth name.
        QCOMPARE(tree->topLevelItemCount(), 6);
        QCOMPARE(tree->topLevelItem(4)->text(0), QStringLiteral("FATMA YILDIZ"));
        // Selecting the entry turns to the page that shows this record's hit.
        tree->setCurrentItem(tree->topLevelItem(4));
        QCOMPARE(preview.currentPage(), hit.page);
        // The hit is inside the visible part of the scroll area.
        auto* view = preview.findChild<PageView*>(QStringLiteral("pageView"));
        const QPoint centre = view->toViewport(hit.page, hit.rectMm.center()).toPoint();
        QVERIFY(view->viewport()->rect().contains(centre));
        // Lets pending paints finish so the saved picture shows the window as laid out.
        QApplication::processEvents();
        const QString folder = qEnvironmentVariable("RUDUZAV_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            QVERIFY(preview.grab().save(folder + QStringLiteral("/preview.png")));
        }
    }

    void standardDialogsSpeakTurkish()
    {
        // Installs Qt's own translations into the application; the standard buttons must then read
        // "Tamam" and "İptal", with & mnemonic markers removed before comparing.
        QVERIFY(installQtTranslations(*qApp));
        QMessageBox box(QMessageBox::Question, QStringLiteral("Soru"), QStringLiteral("Devam?"),
                        QMessageBox::Ok | QMessageBox::Cancel);
        box.show();
        QCOMPARE(box.button(QMessageBox::Ok)->text().remove(u'&'), QStringLiteral("Tamam"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text().remove(u'&'), QStringLiteral("İptal"));
        // Our own options dialog uses Qt's standard buttons too.
        bool turkish = false;
        answerOptions(this, [&turkish](QDialog* dialog) {
            turkish = child<QPushButton>(dialog, "btnTamam")->text().remove(u'&') == QStringLiteral("Tamam") &&
                      child<QPushButton>(dialog, "btnIptal")->text().remove(u'&') == QStringLiteral("İptal");
            // Returning false presses btnIptal, so exportRtf returns false and nothing is written.
            return false;
        });
        ReportPreview preview(sample());
        QVERIFY(!preview.exportRtf());
        QVERIFY(turkish);
    }

    void printsEveryPage()
    {
        QTemporaryDir dir;
        ReportPreview preview(sample());
        // The printer writes a PDF file, so the printed pages can be read back with pdftotext.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("yazici.pdf")));
        // Full-page mode measures page coordinates from the paper's corner and not from the
        // printable area.
        printer.setFullPage(true);
        printer.setPageSize(QPageSize(QPageSize::A4));
        preview.printTo(printer);
        const QString text = pdfText(dir.filePath(QStringLiteral("yazici.pdf")));
        QVERIFY(text.contains(QStringLiteral("AYŞE GÜL ÇİFTÇİOĞLU")));
        QVERIFY(text.contains(QStringLiteral("Sayfa 2 / 2")));

        // The current page only, and a list of pages.
        preview.setCurrentPage(1);
        printer.setOutputFileName(dir.filePath(QStringLiteral("gecerli.pdf")));
        // CurrentPage prints only the current page, index 1, which carries "Sayfa 2 / 2".
        printer.setPrintRange(QPrinter::CurrentPage);
        preview.printTo(printer);
        const QString current = pdfText(dir.filePath(QStringLiteral("gecerli.pdf")));
        QVERIFY(current.contains(QStringLiteral("Sayfa 2 / 2")) && !current.contains(QStringLiteral("Sayfa 1 / 2")));
        printer.setOutputFileName(dir.filePath(QStringLiteral("liste.pdf")));
        printer.setPrintRange(QPrinter::PageRange);
        QPageRanges ranges;
        // QPageRanges counts pages from one, so page 1 is the first page and only "Sayfa 1 / 2"
        // may appear.
        ranges.addPage(1);
        printer.setPageRanges(ranges);
        preview.printTo(printer);
        const QString listed = pdfText(dir.filePath(QStringLiteral("liste.pdf")));
        QVERIFY(listed.contains(QStringLiteral("Sayfa 1 / 2")) && !listed.contains(QStringLiteral("Sayfa 2 / 2")));
    }

    void printOptionsFromTheTemplate()
    {
        PreparedReport report = sample();
        // No printer has this name, so the printer must keep its own name while the copy count is
        // still applied.
        report.printerName = QStringLiteral("Bu İsimde Yazıcı Yok");
        report.copies = 3;
        QPrinter printer;
        const QString before = printer.printerName();
        ReportPreview::applyPrintOptions(printer, report);
        QCOMPARE(printer.printerName(), before);
        QCOMPARE(printer.copyCount(), 3);
    }

    // A preview with nobody connected to the edit signals hides btnDuzenle; once connected, the
    // button shows and emits the page and template requests.
    void editButtonAsksTheDesigner()
    {
        {
            ReportPreview alone(sample());
            // Both previews get the same wide size, so the connected signals are the only
            // difference between them.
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
        // btnDuzenle requests the current page, index 1.
        edit->click();
        // actSablonGoster requests the template, with no page index.
        preview.findChild<QAction*>(QStringLiteral("actSablonGoster"))->trigger();
        QCOMPARE(pages, QList<int>{1});
        QCOMPARE(templates, 1);

        // The designer's changes come back into the pages shown.
        RenderedPage changed = preview.report().pages[1];
        changed.items.clear();
        // replacePage swaps the page at that index for the one given; here page 1 with its items
        // removed.
        preview.replacePage(1, changed);
        QVERIFY(preview.report().pages[1].items.empty());
        PreparedReport one = sample();
        one.pages.resize(1);
        // A new report with fewer pages resets the current page to 0 and the count label to "/ 1".
        preview.setPreparedReport(one);
        QCOMPARE(preview.currentPage(), 0);
        QCOMPARE(preview.findChild<QLabel*>(QStringLiteral("lbSayfaSayisi"))->text().trimmed(), QStringLiteral("/ 1"));
    }

    void showsModalAndMaximised()
    {
        bool modal = false;
        bool maximised = false;
        size_t pages = 0;
        // showModal blocks until the window closes, so the checks run from a queued timer while it
        // is the active modal widget, and btnKapat then closes it.
        QTimer::singleShot(0, this, [&] {
            auto* preview = qobject_cast<ReportPreview*>(QApplication::activeModalWidget());
            QVERIFY(preview);
            modal = preview->isModal();
            maximised = preview->windowState() & Qt::WindowMaximized;
            pages = preview->report().pages.size();
            preview->findChild<QToolButton*>(QStringLiteral("btnKapat"))->click();
        });
        // The preview opens modal and maximised on the sample's two pages, and showModal returns
        // once btnKapat has closed it.
        ReportPreview::showModal(sample(), nullptr);
        QVERIFY(modal);
        QVERIFY(maximised);
        QCOMPARE(pages, size_t(2));
    }

private:
    // Holds the settings profile for the whole run; the directory is removed when the test object
    // is destroyed.
    QTemporaryDir m_profile;
};

// Creates the application object, which the widgets need, and runs every private slot of
// PreviewTest as a test.
QTEST_MAIN(PreviewTest)
#include "preview_test.moc"
