// The preview's edit button and the designer: a prepared page as a template and back, and the pages the
// designer's changes leave in the preview.
#include "designerfixture.h"
#include "tests/report/demoreport.h"

#include "common/dialogs.h"
#include "report/designer/designscene.h"
#include "report/designer/designview.h"
#include "report/designer/preparedpage.h"
#include "report/designer/reportdesigner.h"
#include "report/designlink.h"
#include "report/engine/imageexport.h"
#include "report/engine/inheritance.h"
#include "report/engine/pagepainter.h"
#include "report/preview/reportpreview.h"
#include "tests/support/hostprogram.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace ruduzav;
using namespace ruduzav::report;

namespace {

// Draws the page at 4 pixels per millimetre; an A4 portrait page of 210 x 297 mm becomes 840 x
// 1188 pixels. The image is filled white first because RGB32 images start uninitialised.
// Antialiasing is off so edges add no half-tinted pixels to the counts.
QImage render(const RenderedPage& page)
{
    const double perMm = 4.0;
    QImage image(int(page.paperMm.width() * perMm), int(page.paperMm.height() * perMm), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    PagePainter::paint(&painter, page, perMm);
    return image;
}

// The page's texts in their order, as printed.
QStringList textsOf(const RenderedPage& page)
{
    QStringList texts;
    for (const PageItem& item : page.items) {
        // Empty texts are left out, and RichText items are not listed at all.
        if (item.kind == PageItem::Kind::Text && !item.text.isEmpty()) {
            texts << item.text;
        }
    }
    return texts;
}

// Share of pixels that differ clearly between two renderings of the same size.
double differingShare(const QImage& a, const QImage& b)
{
    // Images of different sizes count as entirely different.
    if (a.size() != b.size()) {
        return 1.0;
    }
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            // A pixel counts only when the grey levels differ by more than 64 out of 255, so small
            // colour or edge shifts are ignored.
            if (std::abs(qGray(pa[x]) - qGray(pb[x])) > 64) {
                ++differing;
            }
        }
    }
    // The result is a fraction of the area. For an 840 x 1188 image, a limit of 0.002 allows about
    // 2000 differing pixels.
    return double(differing) / (double(a.width()) * a.height());
}

// Runs body on the designer once it is shown modally, then closes it.
void whenDesignerOpens(const std::function<void(ReportDesigner&)>& body)
{
    // The zero-delay timer is queued before the caller emits the signal that opens the designer
    // modally. It then fires inside the designer's own event loop. QTRY_VERIFY polls until the
    // designer is the active modal widget. accept() ends the modal loop, so the emitting call
    // returns only after body has run.
    QTimer::singleShot(0, [body] {
        ReportDesigner* designer = nullptr;
        QTRY_VERIFY((designer = qobject_cast<ReportDesigner*>(QApplication::activeModalWidget())) != nullptr);
        body(*designer);
        designer->accept();
    });
}

void changeText(ReportDesigner& designer, XmlElement* element, const QString& text)
{
    // Selecting first makes the text editor and its apply button act on that element; the text
    // takes effect only when the button is clicked.
    designer.scene().selectElements({element});
    designer.findChild<QPlainTextEdit*>(QStringLiteral("edMetin"))->setPlainText(text);
    designer.findChild<QPushButton*>(QStringLiteral("btnMetinUygula"))->click();
}

// Pixels of two same-sized renderings that differ outside the given rectangles (in pixels).
qint64 differingOutside(const QImage& a, const QImage& b, const std::vector<QRect>& allowed)
{
    // Unlike differingShare, this counts any change of pixel value. It loops over a's dimensions,
    // so b must be at least as large as a.
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) == b.pixel(x, y)) {
                continue;
            }
            const QPoint at(x, y);
            // A pixel inside any allowed rectangle is ignored; only changes outside all of them
            // count.
            if (std::none_of(allowed.begin(), allowed.end(), [&](const QRect& r) { return r.contains(at); })) {
                ++differing;
            }
        }
    }
    return differing;
}

QRect pixelsOf(const QRectF& mm, double perMm)
{
    // Converts millimetres to pixels, rounds outward to whole pixels, then grows the rectangle by
    // 3 pixels on each side to take in pen and edge spill. For example, 10, 20, 30 x 5 mm at 96
    // dpi (3.78 px/mm) covers 37.8 to 151.2 by 75.6 to 94.5. This aligns to 37, 75, 115 x 20, then
    // widens to 34, 72, 121 x 26.
    return QRectF(mm.left() * perMm, mm.top() * perMm, mm.width() * perMm, mm.height() * perMm)
        .toAlignedRect()
        .adjusted(-3, -3, 3, 3);
}

} // namespace

class DesignLinkTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function. Dialogs are put in recording mode and the record is
    // cleared, so each test's counts of questions and errors start at zero.
    void init()
    {
        Dialogs::setRecording(true);
        Dialogs::clearShown();
    }

    // Every page of the demo report goes to template bytes and back. The paper and the printed
    // texts must match exactly, and the rendering may differ in under 0.2% of its pixels.
    void preparedPageAsTemplateLooksTheSame()
    {
        const test::Datasets data;
        const PreparedReport prepared = test::prepareBytes(test::demoTemplate(), data);
        QVERIFY(!prepared.pages.empty());
        for (const RenderedPage& page : prepared.pages) {
            const QByteArray bytes = PreparedPageTemplate::toTemplate(page);
            const RenderedPage again = PreparedPageTemplate::toPage(bytes);
            QCOMPARE(again.paperMm, page.paperMm);
            // Every text comes back as it was printed, brackets included, never evaluated.
            QCOMPARE(textsOf(again), textsOf(page));
            const double share = differingShare(render(page), render(again));
            QVERIFY2(share < 0.002, qPrintable(QString::number(share)));
        }
    }

    void preparedPagesOfFormattedTemplatesLookTheSame_data()
    {
        QTest::addColumn<QString>("fixture");
        // Markup in texts, frames with their own sides, gradient fills, shadows, barcodes, tables, groups.
        for (const char* name :
             {"wild/html_memo.fr3", "wild/frames_gradients.fr3", "wild/drop_shadow.fr3", "wild/barcodes.fr3",
              "clipped_memo.fr3", "barcode_kinds.fr3", "table_merged.fr3", "groups.fr3"}) {
            // Each row is named after its fixture path, relative to the test data's templates
            // folder.
            QTest::newRow(name) << QString::fromLatin1(name);
        }
    }

    // Only the first page is round-tripped here. The pixel check is stricter than in the previous
    // test: colour channels are compared, not grey levels.
    void preparedPagesOfFormattedTemplatesLookTheSame()
    {
        QFETCH(QString, fixture);
        const test::Datasets data;
        const QByteArray bytes = test::readFile(test::dataPath(QStringLiteral("templates/") + fixture));
        const PreparedReport prepared = test::prepareBytes(bytes, data);
        QVERIFY(!prepared.pages.empty());
        const RenderedPage& page = prepared.pages.front();
        const RenderedPage again = PreparedPageTemplate::toPage(PreparedPageTemplate::toTemplate(page));
        QCOMPARE(textsOf(again), textsOf(page));
        // Every pixel in its colour: fonts, colours, frames and fills of each object as printed.
        const QImage a = render(page);
        const QImage b = render(again);
        QCOMPARE(b.size(), a.size());
        qint64 differing = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QColor ca = a.pixelColor(x, y);
                const QColor cb = b.pixelColor(x, y);
                // A pixel counts when the summed absolute difference of red, green and blue
                // exceeds 96.
                differing += std::abs(ca.red() - cb.red()) + std::abs(ca.green() - cb.green()) +
                                         std::abs(ca.blue() - cb.blue()) >
                                     96
                                 ? 1
                                 : 0;
            }
        }
        // The limit is one ten-thousandth of the area; for an 840 x 1188 image that is at most 99
        // pixels.
        QVERIFY2(differing < a.width() * a.height() / 10000, qPrintable(QString::number(differing)));
    }

    void richTextKeepsItsFormatting()
    {
        QTextDocument doc;
        doc.setHtml(QStringLiteral("<p align=\"center\"><b>Kalın</b> ve <i>eğik</i> {süslü} \\ yazı</p><p>İkinci</p>"));
        const QByteArray rtf = PreparedPageTemplate::documentRtf(doc);
        QVERIFY(rtf.startsWith("{\\rtf1"));
        QVERIFY(rtf.contains("\\qc"));
        QVERIFY(rtf.contains("\\b "));
        QVERIFY(rtf.contains("\\{s\\u252\\'fcsl\\u252\\'fc\\} \\\\ yaz\\u305\\'fd"));
        PageItem item;
        item.kind = PageItem::Kind::RichText;
        item.rect = QRectF(20, 30, 120, 30);
        // The item's document is a fresh copy built from the same HTML, so the round trip starts
        // from a page item as the engine would hold it.
        item.document = std::make_shared<QTextDocument>();
        item.document->setHtml(doc.toHtml());
        RenderedPage page;
        page.items.push_back(item);
        const RenderedPage again = PreparedPageTemplate::toPage(PreparedPageTemplate::toTemplate(page));
        QCOMPARE(again.items.size(), size_t(1));
        QCOMPARE(again.items.front().kind, PageItem::Kind::RichText);
        // Paragraphs come back joined by a newline, with the braces and backslash unescaped.
        QCOMPARE(again.items.front().document->toPlainText(), QStringLiteral("Kalın ve eğik {süslü} \\ yazı\nİkinci"));
    }

    void editPageReplacesOnlyThatPage()
    {
        const test::Datasets data;
        const QByteArray bytes = test::readFile(test::dataPath(QStringLiteral("templates/layout_basic.fr3")));
        PreparedReport prepared = test::prepareBytes(bytes, data);
        QVERIFY(prepared.pages.size() >= 2);
        // A copy is kept before the report is moved into the preview, for the comparisons after
        // editing.
        const PreparedReport original = prepared;
        ReportPreview preview(std::move(prepared));
        // Wires the preview's edit signals to a designer working on these template bytes and
        // datasets.
        connectDesigner(preview, bytes, data.all());
        preview.show();

        // The designer body must be scheduled before the signal is emitted, because the emit
        // blocks until the modal designer closes.
        whenDesignerOpens([](ReportDesigner& designer) {
            // The page's texts are objects of their own, printed as they stand.
            for (XmlElement* object : DesignDocument::objectsOf(*designer.document().pages().front())) {
                if (designer.document().text(*object, "Text") == QStringLiteral("Kayıt 3")) {
                    changeText(designer, object, QStringLiteral("[Düzeltilmiş kayıt]"));
                }
            }
            // Closing asks, saying where the change goes; "no" keeps the designer open.
            Dialogs::setNextAnswer(false);
            designer.reject();
            QVERIFY(designer.isVisible());
            QCOMPARE(Dialogs::shownQuestions().size(), 1);
            QVERIFY(Dialogs::shownQuestions().front().startsWith(QStringLiteral("Değişiklikler önizlemedeki sayfaya")));
        });
        Q_EMIT preview.editPageRequested(0);
        QCOMPARE(Dialogs::shownErrors(), QStringList());
        QCOMPARE(preview.report().pages.size(), original.pages.size());
        // The edited page no longer has the old text and has the new one exactly once.
        QCOMPARE(test::itemsWithText(preview.report().pages[0], QStringLiteral("Kayıt 3")).size(), size_t(0));
        QCOMPARE(test::itemsWithText(preview.report().pages[0], QStringLiteral("[Düzeltilmiş kayıt]")).size(),
                 size_t(1));
        // Page 0 is erased from copies of both reports, so every other page must match the
        // original item by item.
        PreparedReport rest = preview.report();
        PreparedReport restOriginal = original;
        rest.pages.erase(rest.pages.begin());
        restOriginal.pages.erase(restOriginal.pages.begin());
        QCOMPARE(test::pageDifference(restOriginal, rest), QString());

        // Closing the designer without a change leaves the page as it was.
        const QImage before = render(preview.report().pages[1]);
        // An empty body accepts straight away with nothing changed; the page must render
        // identically.
        whenDesignerOpens([](ReportDesigner&) {});
        Q_EMIT preview.editPageRequested(1);
        QCOMPARE(render(preview.report().pages[1]), before);
    }

    // Moving one object of a page leaves every other object exactly as it was: the report text with its
    // table, indents and spacing, and the signature picture.
    void movingOneObjectKeepsEveryOtherExactly()
    {
        const test::DemoReport demo;
        const PreparedReport original = demo.prepare();
        QVERIFY(original.pages.size() >= 2);
        // The preview gets its own copy, so original stays untouched for comparison.
        ReportPreview preview{PreparedReport(original)};
        connectDesigner(preview, test::DemoReport::templateBytes(), demo.all());
        preview.show();
        for (int index = 0; index < 2; ++index) {
            const RenderedPage& before = original.pages[size_t(index)];
            // The first text that is not empty moves one step right.
            QString movedText;
            // movedText is filled inside the designer's modal loop and read after the emit
            // returns.
            whenDesignerOpens([&movedText](ReportDesigner& designer) {
                for (XmlElement* object : DesignDocument::objectsOf(*designer.document().pages().front())) {
                    const QString text = designer.document().text(*object, "Text");
                    // The first memo with more than three characters is chosen, so its text is
                    // likely unique enough to find again on the page.
                    if (object->name == "TfrxMemoView" && text.size() > 3) {
                        movedText = text;
                        designer.scene().selectElements({object});
                        designer.view().setFocus();
                        // One Right key press with the view focused moves the selected object one
                        // step.
                        QTest::keyClick(&designer.view(), Qt::Key_Right);
                        break;
                    }
                }
            });
            Q_EMIT preview.editPageRequested(index);
            QCOMPARE(Dialogs::shownErrors(), QStringList());
            QVERIFY(!movedText.isEmpty());
            const RenderedPage& after = preview.report().pages[size_t(index)];
            const auto was = test::itemsWithText(before, movedText);
            const auto now = test::itemsWithText(after, movedText);
            QCOMPARE(now.size(), size_t(1));
            // The moved item must now sit more than 0.5 to the right of where it was.
            QVERIFY(now.front()->rect.left() > was.front()->rect.left() + 0.5);
            for (const int dpi : {96, 300}) {
                // Pixels per millimetre for the image export: 96 dpi gives about 3.78, 300 dpi
                // about 11.81.
                const double perMm = dpi / 25.4;
                const QImage a = ImageExport::renderPage(before, dpi);
                const QImage b = ImageExport::renderPage(after, dpi);
                QCOMPARE(b.size(), a.size());
                // Only the old and new places of the moved text may change; every other pixel must
                // be identical at both resolutions.
                const qint64 differing =
                    differingOutside(a, b, {pixelsOf(was.front()->rect, perMm), pixelsOf(now.front()->rect, perMm)});
                QVERIFY2(
                    differing == 0,
                    qPrintable(
                        QStringLiteral("page %1 at %2 dpi: %3 pixels changed").arg(index + 1).arg(dpi).arg(differing)));
            }
        }
    }

    // Landscape A4 in the page setup lays the report out again on it; printing puts those pages, whole, on
    // landscape sheets.
    void pageSetupPreparesTheReportAgain()
    {
        const test::DemoReport demo;
        ReportPreview preview(demo.prepare());
        // Page setup stays disabled until a designer link supplies the template it needs for
        // preparing again.
        QVERIFY(!preview.findChild<QToolButton*>(QStringLiteral("btnSayfaAyari"))->isEnabled());
        connectDesigner(preview, test::DemoReport::templateBytes(), demo.all());
        QVERIFY(preview.findChild<QToolButton*>(QStringLiteral("btnSayfaAyari"))->isEnabled());
        PageSetup setup;
        setup.paperMm = QSizeF(297, 210);
        setup.landscape = true;
        // QMarginsF takes left, top, right and bottom, so items must end by 297 - 12 = 285 across
        // and 210 - 8 = 202 down.
        setup.marginsMm = QMarginsF(12, 8, 12, 8);
        QVERIFY(preview.applyPageSetup(setup));
        QCOMPARE(Dialogs::shownErrors(), QStringList());
        // Every page is the chosen sheet, everything on it within the chosen margins.
        for (const RenderedPage& page : preview.report().pages) {
            QCOMPARE(page.paperMm, QSizeF(297, 210));
            QVERIFY(page.landscape);
            QCOMPARE(page.marginsMm, setup.marginsMm);
            for (const PageItem& item : page.items) {
                // The 0.01 allows for rounding at the margin edge.
                QVERIFY2(item.rect.bottom() <= 210 - 8 + 0.01, qPrintable(QString::number(item.rect.bottom())));
                QVERIFY2(item.rect.right() <= 297 - 12 + 0.01, qPrintable(QString::number(item.rect.right())));
            }
        }

        // Printed to a PDF file: landscape sheets with the whole report text on them.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("yatay.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        preview.printTo(printer);
        // The host tools pdfinfo and pdftotext read the printed file; their failure output becomes
        // the test message.
        const test::HostRun info = test::runHost(QStringLiteral("pdfinfo"), {file});
        QVERIFY2(info.ok(), info.err.constData());
        const QString infoText = QString::fromUtf8(info.out);
        // 297 x 210 mm is about 841.9 x 595.3 points, so the width may read 841 or 842 followed by
        // decimals.
        QVERIFY2(infoText.contains(QRegularExpression(QStringLiteral("Page size:\\s+84[12][.0-9]* x 595"))),
                 qPrintable(infoText));
        QVERIFY(infoText.contains(
            QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(preview.report().pages.size()))));
        const test::HostRun text = test::runHost(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
        QVERIFY2(text.ok(), text.err.constData());
        // simplified() collapses line breaks and runs of spaces, so a sentence wrapped across
        // lines still matches.
        const QString printed = QString::fromUtf8(text.out).simplified();
        QVERIFY2(printed.contains(QStringLiteral("Not: Bu rapor elektronik ortamda oluşturulmuştur.")),
                 qPrintable(printed));
        QVERIFY(printed.contains(QStringLiteral("Dr. Şebnem Işık")));

        // Showing the edited template keeps the chosen paper.
        whenDesignerOpens([](ReportDesigner& designer) {
            auto* memo = test::findNamed(designer.document().root(), QStringLiteral("MemoBaslik"));
            changeText(designer, memo, QStringLiteral("KONSÜLTASYON RAPORU"));
        });
        // Editing the template after the page setup prepares again on the chosen landscape paper.
        Q_EMIT preview.editTemplateRequested();
        QCOMPARE(preview.report().pages.front().paperMm, QSizeF(297, 210));
    }

    // Pages edited by hand are never dropped silently: the page setup, a template change and opening a
    // prepared file ask first, and "no" leaves every page exactly as it was (pixels).
    void handEditedPagesAreNotLostSilently()
    {
        const test::DemoReport demo;
        ReportPreview preview(demo.prepare());
        connectDesigner(preview, test::DemoReport::templateBytes(), demo.all());
        preview.show();
        QVERIFY(!preview.pagesEdited());
        whenDesignerOpens([](ReportDesigner& designer) {
            // Moving the first object down one step marks the page as edited by hand.
            auto* object = DesignDocument::objectsOf(*designer.document().pages().front()).front();
            designer.scene().selectElements({object});
            designer.view().setFocus();
            QTest::keyClick(&designer.view(), Qt::Key_Down);
        });
        Q_EMIT preview.editPageRequested(0);
        QVERIFY(preview.pagesEdited());
        // Snapshot at 96 dpi; unchanged() compares later renderings against it pixel for pixel.
        const QImage edited = ImageExport::renderPage(preview.report().pages[0], 96);
        auto unchanged = [&] { return ImageExport::renderPage(preview.report().pages[0], 96) == edited; };

        PageSetup landscape;
        landscape.paperMm = QSizeF(297, 210);
        landscape.landscape = true;
        Dialogs::setNextAnswer(false);
        // Answering "no" makes applyPageSetup return false and leaves the portrait paper in place.
        QVERIFY(!preview.applyPageSetup(landscape));
        QCOMPARE(Dialogs::shownQuestions().size(), 1);
        QVERIFY2(Dialogs::shownQuestions().front().contains(QStringLiteral("\"Düzenle\" ile yapılan değişiklikler")),
                 qPrintable(Dialogs::shownQuestions().front()));
        QVERIFY(unchanged());
        QCOMPARE(preview.report().pages[0].paperMm, QSizeF(210, 297));

        // A template change: "no" keeps the pages; the change waits for the next preparation.
        whenDesignerOpens([](ReportDesigner& designer) {
            auto* memo = test::findNamed(designer.document().root(), QStringLiteral("MemoBaslik"));
            changeText(designer, memo, QStringLiteral("KONSÜLTASYON RAPORU"));
        });
        // The template change is accepted in the designer, but "no" here keeps the edited pages;
        // the question count is cumulative since init.
        Dialogs::setNextAnswer(false);
        Q_EMIT preview.editTemplateRequested();
        QCOMPARE(Dialogs::shownQuestions().size(), 2);
        QVERIFY(unchanged());
        QVERIFY(preview.pagesEdited());

        // Opening a prepared file in place of the pages asks too.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("rapor.fp3"));
        // The same file name is queued once for the save dialog and once for the open dialog.
        Dialogs::setNextFileName(file);
        QVERIFY(preview.savePrepared());
        Dialogs::setNextFileName(file);
        Dialogs::setNextAnswer(false);
        QVERIFY(!preview.openPrepared());
        QCOMPARE(Dialogs::shownQuestions().size(), 3);
        QVERIFY(unchanged());

        // "Yes" lets them go: landscape pages from the edited template.
        Dialogs::setNextAnswer(true);
        QVERIFY(preview.applyPageSetup(landscape));
        QCOMPARE(Dialogs::shownQuestions().size(), 4);
        QVERIFY(!preview.pagesEdited());
        QCOMPARE(preview.report().pages[0].paperMm, QSizeF(297, 210));
        QCOMPARE(test::itemsWithText(preview.report().pages[0], QStringLiteral("KONSÜLTASYON RAPORU")).size(),
                 size_t(1));
        // Nothing edited: no question.
        QVERIFY(preview.applyPageSetup(landscape));
        QCOMPARE(Dialogs::shownQuestions().size(), 4);
        QCOMPARE(Dialogs::shownErrors(), QStringList());
    }

    void showTemplateRepreparesFromTheEditedCopy()
    {
        const test::Datasets data;
        const QByteArray bytes = test::demoTemplate();
        ReportPreview preview(test::prepareBytes(bytes, data));
        connectDesigner(preview, bytes, data.all());
        preview.show();

        whenDesignerOpens([](ReportDesigner& designer) {
            // The data tree lists the datasets the printing form gives.
            auto* memo = test::findNamed(designer.document().root(), QStringLiteral("MemoBaslik"));
            QVERIFY(memo);
            changeText(designer, memo, QStringLiteral("KONSÜLTASYON RAPORU"));
        });
        Q_EMIT preview.editTemplateRequested();
        QCOMPARE(Dialogs::shownErrors(), QStringList());
        QCOMPARE(test::itemsWithText(preview.report().pages.front(), QStringLiteral("KONSÜLTASYON RAPORU")).size(),
                 size_t(1));
        QCOMPARE(test::itemsWithText(preview.report().pages.front(), QStringLiteral("PATOLOJİ RAPORU")).size(),
                 size_t(0));

        // The next "show template" starts from the edited copy.
        QString seen;
        whenDesignerOpens([&seen](ReportDesigner& designer) {
            auto* memo = test::findNamed(designer.document().root(), QStringLiteral("MemoBaslik"));
            seen = designer.document().text(*memo, "Text");
        });
        Q_EMIT preview.editTemplateRequested();
        QCOMPARE(seen, QStringLiteral("KONSÜLTASYON RAPORU"));
    }

    void showTemplateOfAnInheritedTemplateKeepsItsParent()
    {
        const test::Datasets data;
        const QString folder = test::dataPath(QStringLiteral("templates/wild"));
        const QByteArray child = test::readFile(folder + QStringLiteral("/inherit_child.fr3"));
        // The loader resolves the child's parent templates from the same folder; the designer gets
        // the same loader so it can show the parent's objects.
        const TemplateLoader parents = Inheritance::folderLoader(folder);
        ReportEngine engine;
        engine.setTemplateLoader(parents);
        engine.loadFromBytes(child);
        engine.setDataSources(data.all());
        ReportPreview preview(engine.prepare());
        connectDesigner(preview, child, data.all(), QDateTime(), parents);
        preview.show();

        bool parentShown = false;
        whenDesignerOpens([&parentShown](ReportDesigner& designer) {
            // The parent's objects are there, its page header's text as the child changes it.
            auto* kurum = test::findNamed(designer.document().root(), QStringLiteral("Kurum"));
            // The result is stored before QVERIFY because a failing check inside the body returns
            // only from the lambda; parentShown is checked again after the designer closes.
            parentShown = kurum && designer.document().fromParent(*kurum) &&
                          test::findNamed(designer.document().root(), QStringLiteral("Alt"));
            QVERIFY(kurum);
            changeText(designer, kurum, QStringLiteral("YENİ ANTET"));
        });
        Q_EMIT preview.editTemplateRequested();
        QCOMPARE(Dialogs::shownErrors(), QStringList());
        QVERIFY(parentShown);
        // Prepared again with its parent: the parent's footer still prints, the changed header too.
        QVERIFY(preview.report().warnings.isEmpty());
        const RenderedPage& first = preview.report().pages.front();
        QCOMPARE(test::itemsWithText(first, QStringLiteral("YENİ ANTET")).size(), size_t(1));
        QCOMPARE(test::itemsWithText(first, QStringLiteral("Ana şablonun alt bilgisi")).size(), size_t(1));
        // The child's own header text is replaced by the edit, not printed alongside it.
        QCOMPARE(test::itemsWithText(first, QStringLiteral("TÜRETİLMİŞ ANTET")).size(), size_t(0));
    }
};

// QTEST_MAIN creates the QApplication that the preview, designer and modal dialogs need.
QTEST_MAIN(DesignLinkTest)
#include "designlink_test.moc"
