// The inspector's editors: a picture from a file, the page's paper, orientation and margins, and a rich
// text's content in its own editor. Judged by what prints: rendered pixels and poppler's reading of a PDF.
#include "designerfixture.h"
#include "tests/report/engine/pdfreading.h"
#include "tests/support/hostprogram.h"

#include "common/dialogs.h"
#include "demo/seeddata.h"
#include "report/designer/designcommands.h"
#include "report/designer/designscene.h"
#include "report/designer/objectdata.h"
#include "report/designer/pageproperties.h"
#include "report/designer/reportdesigner.h"
#include "report/designer/richtexteditor.h"
#include "report/engine/imageexport.h"
#include "report/engine/pdfexport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImageWriter>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextFrame>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using namespace ruduzav;
using namespace ruduzav::report;

namespace {

template <typename W> W* widget(QWidget& window, const char* name)
{
    auto* found = window.findChild<W*>(QLatin1String(name));
    if (!found) {
        qFatal("widget missing: %s", name);
    }
    return found;
}

QString run(const QString& program, const QStringList& arguments)
{
    return QString::fromUtf8(test::runHost(program, arguments).out);
}

void setAttributes(ReportDesigner& designer, XmlElement* element,
                   const std::vector<std::pair<const char*, QByteArray>>& values)
{
    std::vector<AttributeChange> changes;
    for (const auto& [name, value] : values) {
        changes.push_back({element, name, std::nullopt, value});
    }
    designer.undoStack().push(
        new SetAttributesCommand(designer.document(), std::move(changes), QStringLiteral("test")));
}

// A new report with a report title band 250 mm high.
XmlElement* titleBand(ReportDesigner& designer)
{
    XmlElement* band = designer.insertBand(BandKind::ReportTitle);
    setAttributes(designer, band, {{"Height", DesignDocument::formatNumber(250 * kPxPerMm)}});
    return band;
}

// Runs body on the rich text editor once it is shown modally.
void whenEditorOpens(const std::function<void(RichTextEditor&)>& body)
{
    QTimer::singleShot(0, [body] {
        RichTextEditor* editor = nullptr;
        QTRY_VERIFY((editor = qobject_cast<RichTextEditor*>(QApplication::activeModalWidget())) != nullptr);
        body(*editor);
    });
}

void clickAction(QWidget& window, const char* name)
{
    auto* action = window.findChild<QAction*>(QLatin1String(name));
    QVERIFY2(action, name);
    for (QToolBar* bar : window.findChildren<QToolBar*>()) {
        if (QWidget* button = bar->widgetForAction(action)) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    QFAIL(name);
}

QImage pageImage(const QByteArray& templateBytes, const test::Datasets& data, int page = 0)
{
    const PreparedReport prepared = test::prepareBytes(templateBytes, data);
    return prepared.pages.size() > size_t(page) ? ImageExport::renderPage(prepared.pages[size_t(page)], 96) : QImage();
}

// Pixels of the rectangle (mm on the page at 96 dpi) that are mostly the given colour.
double shareOf(const QImage& image, const QRectF& mm, const QColor& color)
{
    const double perMm = 96 / 25.4;
    const QRect r = QRectF(mm.left() * perMm, mm.top() * perMm, mm.width() * perMm, mm.height() * perMm).toRect();
    qint64 hits = 0;
    qint64 all = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            ++all;
            if (std::abs(c.red() - color.red()) < 40 && std::abs(c.green() - color.green()) < 40 &&
                std::abs(c.blue() - color.blue()) < 40) {
                ++hits;
            }
        }
    }
    return all ? double(hits) / all : 0.0;
}

} // namespace

class EditorsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        Dialogs::setRecording(true);
        Dialogs::clearShown();
    }

    // A picture loaded from a file prints in its object: red on the left, blue on the right, as drawn. JPEG
    // files go in as well; what is not an image, too large or missing is refused by name and changes nothing.
    void pictureFromAFile()
    {
        QTemporaryDir dir;
        QImage drawn(80, 40, QImage::Format_RGB32);
        drawn.fill(Qt::blue);
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                drawn.setPixelColor(x, y, Qt::red);
            }
        }
        const QString png = dir.filePath(QStringLiteral("logo.png"));
        const QString jpeg = dir.filePath(QStringLiteral("logo.jpg"));
        QVERIFY(drawn.save(png));
        QVERIFY(drawn.save(jpeg, "JPEG", 95));

        const test::Datasets data;
        ReportDesigner designer;
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        XmlElement* band = titleBand(designer);
        XmlElement* picture =
            designer.insertObjectAt(ReportDesigner::ObjectKind::Picture, band, QPointF(20 * kPxPerMm, 10 * kPxPerMm));
        setAttributes(designer, picture,
                      {{"Width", DesignDocument::formatNumber(80 * kPxPerMm)},
                       {"Height", DesignDocument::formatNumber(40 * kPxPerMm)}});
        designer.scene().selectElements({picture});
        auto* load = widget<QPushButton>(designer, "btnResimYukle");
        auto* info = widget<QLabel>(designer, "lbResimBilgi");
        QVERIFY(load->isVisible());
        QCOMPARE(info->text(), QStringLiteral("Resim yok"));

        for (const QString& file : {png, jpeg}) {
            Dialogs::setNextFileName(file);
            QTest::mouseClick(load, Qt::LeftButton);
            QCOMPARE(Dialogs::shownErrors(), QStringList());
            QCOMPARE(info->text(), QStringLiteral("80 × 40 piksel"));
            // The object lies 10 mm into the band, the band's body under its caption on the page's 10 mm margin.
            const QImage page = pageImage(designer.templateBytes(), data);
            const QPointF at(10 + 20, 10 + 10);
            const double red = shareOf(page, QRectF(at + QPointF(2, 2), QSizeF(36, 36)), Qt::red);
            const double blue = shareOf(page, QRectF(at + QPointF(42, 2), QSizeF(36, 36)), Qt::blue);
            QVERIFY2(red > 0.95 && blue > 0.95,
                     qPrintable(QStringLiteral("%1: red %2, blue %3").arg(file).arg(red).arg(blue)));
        }
        // The picture's kind stays what the file was.
        QVERIFY(DesignDocument::rawAttribute(*picture, "Picture.PropData")
                    ->contains(QByteArray("TJPEGImage").toHex().toUpper()));

        // Refused, by name, with nothing changed.
        const QString text = dir.filePath(QStringLiteral("resim.png"));
        {
            QFile file(text);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("bu bir resim değil\n");
        }
        const QString huge = dir.filePath(QStringLiteral("dev.png"));
        {
            QImage big(10000, 5000, QImage::Format_Mono);
            big.fill(0);
            QVERIFY(big.save(huge));
        }
        const struct
        {
            QString file;
            QString message;
        } refused[] = {
            {text, QStringLiteral("%1 bir resim dosyası değil!").arg(QDir::toNativeSeparators(text))},
            {huge, QStringLiteral("%1 resmi çok büyük: 10000 × 5000 piksel (en çok 40 milyon piksel)!")
                       .arg(QDir::toNativeSeparators(huge))},
            {dir.filePath(QStringLiteral("yok.png")), QStringLiteral("yok.png dosyası okunamadı")},
        };
        const QByteArray before = designer.templateBytes();
        for (const auto& [file, message] : refused) {
            Dialogs::clearShown();
            Dialogs::setNextFileName(file);
            QTest::mouseClick(load, Qt::LeftButton);
            QCOMPARE(Dialogs::shownErrors().size(), 1);
            QVERIFY2(Dialogs::shownErrors().front().contains(message), qPrintable(Dialogs::shownErrors().front()));
            QVERIFY(Dialogs::shownErrors().front().endsWith(u'!'));
            QCOMPARE(designer.templateBytes(), before);
        }

        // Cleared, the object prints no picture; undo brings it back.
        QTest::mouseClick(widget<QPushButton>(designer, "btnResimTemizle"), Qt::LeftButton);
        QCOMPARE(info->text(), QStringLiteral("Resim yok"));
        QVERIFY(shareOf(pageImage(designer.templateBytes(), data), QRectF(32, 22, 76, 36), Qt::white) > 0.99);
        designer.undoStack().undo();
        QCOMPARE(designer.templateBytes(), before);
        QCOMPARE(info->text(), QStringLiteral("80 × 40 piksel"));
    }

    // The page's paper, orientation and margins: landscape A4 with a 30 mm left margin prints on a
    // landscape sheet with nothing left of the margin; margins that leave no room are refused; undo.
    void pagePaperOrientationAndMargins()
    {
        const test::Datasets data;
        const QByteArray original = test::demoTemplate();
        ReportDesigner designer(original);
        designer.resize(1280, 860);
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        auto* properties = widget<PageProperties>(designer, "sayfaOzellikleri");
        QVERIFY(!properties->isVisible());
        // "Sayfa" > "Sayfa ayarları".
        auto* pageButton = widget<QToolButton>(designer, "btnSayfa");
        QVERIFY(pageButton->isVisible());
        QVERIFY(
            pageButton->menu()->actions().contains(designer.findChild<QAction*>(QStringLiteral("actSayfaAyarlari"))));
        QTimer::singleShot(0, [pageButton] {
            QMenu* menu = pageButton->menu();
            QTRY_VERIFY(menu->isVisible());
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QTest::mouseClick(pageButton, Qt::LeftButton);
        QVERIFY(properties->isVisible());
        QVERIFY(!widget<QDoubleSpinBox>(designer, "edGenislik")->isVisible());
        auto* paper = widget<QComboBox>(designer, "cbKagit");
        auto* orientation = widget<QComboBox>(designer, "cbYon");
        QVERIFY(paper->currentText().startsWith(QStringLiteral("A4")));
        QCOMPARE(orientation->currentText(), QStringLiteral("Dikey"));

        orientation->setCurrentIndex(1);
        Q_EMIT orientation->activated(1);
        XmlElement* page = designer.document().pages().front();
        QCOMPARE(DesignDocument::number(*page, "PaperWidth", 0), 297.0);
        QCOMPARE(DesignDocument::number(*page, "PaperHeight", 0), 210.0);
        QCOMPARE(designer.document().text(*page, "Orientation"), QStringLiteral("poLandscape"));
        QVERIFY(std::abs(designer.scene().paperRect().width() - 297 * kPxPerMm) < 0.01);
        auto* left = widget<QDoubleSpinBox>(designer, "edKenarSol");
        left->setValue(30);
        Q_EMIT left->editingFinished();
        QCOMPARE(DesignDocument::number(*page, "LeftMargin", 0), 30.0);

        // What prints: a landscape A4 sheet (poppler) whose left 30 mm stay white (pixels).
        const PreparedReport prepared = test::prepareBytes(designer.templateBytes(), data);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("yatay.pdf"));
        PdfExport::write(prepared, pdf);
        QVERIFY2(run(QStringLiteral("pdfinfo"), {pdf})
                     .contains(QRegularExpression(QStringLiteral("Page size:\\s+84[12][.0-9]* x 595"))),
                 qPrintable(run(QStringLiteral("pdfinfo"), {pdf})));
        const QImage sheet = ImageExport::renderPage(prepared.pages.front(), 96);
        QCOMPARE(sheet.width(), qRound(297 * 96 / 25.4));
        QVERIFY(shareOf(sheet, QRectF(0.5, 0.5, 29, 209), Qt::white) > 0.999);
        QVERIFY(shareOf(sheet, QRectF(30, 0.5, 257, 209), Qt::white) < 0.99);
        QVERIFY(
            run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).contains(QStringLiteral("PATOLOJİ RAPORU")));

        // Margins wider than the paper: refused, the page stays as it was.
        const QByteArray before = designer.templateBytes();
        auto* right = widget<QDoubleSpinBox>(designer, "edKenarSag");
        right->setValue(280);
        Q_EMIT right->editingFinished();
        QCOMPARE(Dialogs::shownErrors().size(), 1);
        QVERIFY(Dialogs::shownErrors().front().startsWith(QStringLiteral("Kenar boşlukları")));
        QCOMPARE(designer.templateBytes(), before);
        QCOMPARE(right->value(), DesignDocument::number(*page, "RightMargin", 10));

        // A5 from the list, in the orientation chosen.
        paper->setCurrentIndex(paper->findData(11));
        Q_EMIT paper->activated(paper->currentIndex());
        QCOMPARE(DesignDocument::number(*page, "PaperWidth", 0), 210.0);
        QCOMPARE(DesignDocument::number(*page, "PaperHeight", 0), 148.0);
        QCOMPARE(DesignDocument::number(*page, "PaperSize", 0), 11.0);

        // Every step undoes, back to the template as it was read.
        while (designer.undoStack().canUndo()) {
            designer.undoStack().undo();
        }
        QCOMPARE(designer.templateBytes(), original);
        QCOMPARE(orientation->currentText(), QStringLiteral("Dikey"));
    }

    // The page in the inspector: from the toolbar and a double-click on a page tab (both pages of a
    // two-page template); choosing an object or nothing shows the object or nothing.
    void pageInspectorFollowsTabsAndSelection()
    {
        ReportDesigner designer(test::readFile(test::dataPath(QStringLiteral("templates/subreport.fr3"))));
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        auto* tabs = widget<QTabBar>(designer, "sayfaSekmeleri");
        QCOMPARE(tabs->count(), 2);
        // On a 1280 × 800 screen the tabs stand whole inside the window, under the page.
        designer.resize(1264, 752);
        QTRY_COMPARE(tabs->height(), tabs->sizeHint().height());
        QVERIFY(designer.rect().contains(QRect(tabs->mapTo(&designer, QPoint(0, 0)), tabs->size())));
        QVERIFY(tabs->isVisible());
        auto* title = widget<QLabel>(designer, "lbNesne");
        auto* properties = widget<PageProperties>(designer, "sayfaOzellikleri");
        const std::vector<XmlElement*> pages = designer.document().pages();
        QTest::mouseDClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
        QCOMPARE(designer.scene().page(), pages[1]);
        QVERIFY(properties->isVisible());
        QCOMPARE(properties->page(), pages[1]);
        QVERIFY(title->text().endsWith(QStringLiteral("(Sayfa)")));
        // Another tab: the inspector follows to that page.
        tabs->setCurrentIndex(0);
        QCOMPARE(properties->page(), pages[0]);
        // An object takes the inspector; nothing selected leaves it empty.
        const std::vector<XmlElement*> bands = DesignDocument::bandsOf(*pages[0]);
        QVERIFY(!bands.empty());
        designer.scene().selectElements({bands.front()});
        QVERIFY(!properties->isVisible());
        designer.scene().selectElements({});
        QVERIFY(!properties->isVisible());
        QCOMPARE(title->text(), QStringLiteral("Seçili nesne yok"));
        QVERIFY(!widget<QWidget>(designer, "edAd")->isVisible());
        QVERIFY(!widget<QWidget>(designer, "edYukseklik")->isVisible());
    }

    // The rich text editor: a word typed and made bold with the editor's tools prints so (poppler reads
    // the words and a bold font); cancel or no change writes nothing; undo takes the edit back.
    void richTextEditorTypesAndFormats()
    {
        const test::Datasets data;
        ReportDesigner designer;
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        XmlElement* band = titleBand(designer);
        XmlElement* rich = designer.insertObjectAt(ReportDesigner::ObjectKind::RichText, band, QPointF(0, 0));
        designer.scene().selectElements({rich});
        auto* edit = widget<QPushButton>(designer, "btnZenginMetin");
        QVERIFY(edit->isVisible());
        const QByteArray before = designer.templateBytes();

        // Cancelled, and accepted without a change: nothing written.
        for (const char* button : {"btnIptal", "btnTamam"}) {
            whenEditorOpens([button](RichTextEditor& editor) {
                QCOMPARE(editor.editor()->toPlainText(), QStringLiteral("Zengin metin"));
                if (QByteArray(button) == "btnIptal") {
                    QTest::keyClicks(editor.editor(), QStringLiteral("yazildi ama vazgecildi"));
                }
                QTest::mouseClick(widget<QPushButton>(editor, button), Qt::LeftButton);
            });
            QTest::mouseClick(edit, Qt::LeftButton);
            QCOMPARE(designer.templateBytes(), before);
        }

        whenEditorOpens([](RichTextEditor& editor) {
            QTextEdit* text = editor.editor();
            QTextCursor cursor = text->textCursor();
            cursor.movePosition(QTextCursor::End);
            text->setTextCursor(cursor);
            QTest::keyClicks(text, QStringLiteral(" ve COKKALINSOZ"));
            cursor = text->textCursor();
            cursor.movePosition(QTextCursor::StartOfWord, QTextCursor::KeepAnchor);
            text->setTextCursor(cursor);
            QCOMPARE(cursor.selectedText(), QStringLiteral("COKKALINSOZ"));
            clickAction(editor, "actZmKalin");
            QTest::mouseClick(widget<QPushButton>(editor, "btnTamam"), Qt::LeftButton);
        });
        QTest::mouseClick(edit, Qt::LeftButton);
        QVERIFY(designer.templateBytes() != before);

        const PreparedReport prepared = test::prepareBytes(designer.templateBytes(), data);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("zengin.pdf"));
        PdfExport::write(prepared, pdf);
        const QString words = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).simplified();
        QVERIFY2(words.contains(QStringLiteral("Zengin metin ve COKKALINSOZ")), qPrintable(words));
        const QString fonts = run(QStringLiteral("pdffonts"), {pdf});
        QVERIFY2(test::hasBoldFont(fonts), qPrintable(fonts));

        designer.undoStack().undo();
        QCOMPARE(designer.templateBytes(), before);
    }

    // Lines added to a rich text of fixed height: the designer says they will not fit, and if the clerk agrees
    // makes the object as high as its text, so nothing typed is left off the page; if not, it stays as set.
    void richTextEditorAsksWhenTheTextNoLongerFits()
    {
        const test::Datasets data;
        ReportDesigner designer;
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        XmlElement* rich =
            designer.insertObjectAt(ReportDesigner::ObjectKind::RichText, titleBand(designer), QPointF(0, 0));
        setAttributes(designer, rich,
                      {{"Width", DesignDocument::formatNumber(120 * kPxPerMm)},
                       {"Height", DesignDocument::formatNumber(10 * kPxPerMm)}});
        designer.scene().selectElements({rich});
        QTemporaryDir dir;
        for (const bool stretch : {false, true}) {
            const QString round = stretch ? QStringLiteral("B") : QStringLiteral("A");
            Dialogs::clearShown();
            Dialogs::setNextAnswer(stretch);
            whenEditorOpens([round](RichTextEditor& editor) {
                QTextEdit* text = editor.editor();
                QTextCursor cursor = text->textCursor();
                cursor.movePosition(QTextCursor::End);
                text->setTextCursor(cursor);
                for (int line = 1; line <= 6; ++line) {
                    QTest::keyClick(text, Qt::Key_Return);
                    QTest::keyClicks(text, QStringLiteral("Satir%1%2").arg(round).arg(line));
                }
                QTest::mouseClick(widget<QPushButton>(editor, "btnTamam"), Qt::LeftButton);
            });
            QTest::mouseClick(widget<QPushButton>(designer, "btnZenginMetin"), Qt::LeftButton);
            QCOMPARE(Dialogs::shownQuestions().size(), 1);
            QVERIFY(Dialogs::shownQuestions().first().contains(QStringLiteral("sığmıyor")));

            const QString pdf = dir.filePath(round + QStringLiteral(".pdf"));
            PdfExport::write(test::prepareBytes(designer.templateBytes(), data), pdf);
            const QString words = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
            QVERIFY2(words.contains(QStringLiteral("Zengin metin")), qPrintable(words));
            QCOMPARE(words.contains(QStringLiteral("SatirA6")), stretch);
            QCOMPARE(words.contains(QStringLiteral("SatirB6")), stretch);
            QCOMPARE(DesignDocument::number(*rich, "Height", 0) > 20 * kPxPerMm, stretch);
        }
    }

    // HTML pasted into the rich text editor from elsewhere: tables inside tables as deep as a report holds keep
    // their tables; deeper HTML (each level of tables doubles the layout: 30 levels would stall it for hours)
    // comes in as its plain text.
    void richTextEditorPastesDeepHtmlAsText_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("keepsTables");
        QTest::newRow("two tables") << 2 << true;
        QTest::newRow("thirty tables") << 30 << false;
    }

    void richTextEditorPastesDeepHtmlAsText()
    {
        QFETCH(int, depth);
        QFETCH(bool, keepsTables);
        RichTextEditor editor(QByteArray(), 300);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        auto* data = new QMimeData;
        data->setHtml(QStringLiteral("<table border=\"1\"><tr><td>").repeated(depth) + QStringLiteral("hücre metni") +
                      QStringLiteral("</td></tr></table>").repeated(depth));
        data->setText(QStringLiteral("hücre metni"));
        QGuiApplication::clipboard()->setMimeData(data);
        editor.editor()->paste();
        QCOMPARE(editor.editor()->toPlainText().simplified(), QStringLiteral("hücre metni"));
        QCOMPARE(!editor.editor()->document()->rootFrame()->childFrames().isEmpty(), keepsTables);
    }

    // The report text with its table and indents, and a signature picture: a line added at the end in the
    // editor leaves everything above it on the page pixel for pixel as it was.
    void richTextEditorKeepsTablesIndentsAndPictures_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        demo::ReportText text;
        text.patient = QStringLiteral("Ayşe Gül Çiftçioğlu");
        text.protocol = QStringLiteral("700042");
        text.macroscopy = demo::kMacroscopy.front();
        text.microscopy = demo::kMicroscopy.front();
        text.diagnosis = demo::kDiagnoses.front();
        text.sizeMm = 17;
        text.blocks = 2;
        text.heading = QStringLiteral("PATOLOJİ RAPORU");
        QTest::newRow("report text with a table") << demo::reportRtf(text);
        const QString doctor = QStringLiteral("Dr. Şebnem Işık");
        QTest::newRow("signature picture")
            << demo::signatureRtf(doctor, QStringLiteral("Patoloji Uzmanı"), demo::drawSignature(doctor, 7));
    }

    void richTextEditorKeepsTablesIndentsAndPictures()
    {
        QFETCH(QByteArray, rtf);
        const test::Datasets data;
        ReportDesigner designer;
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        XmlElement* band = titleBand(designer);
        XmlElement* rich = designer.insertObjectAt(ReportDesigner::ObjectKind::RichText, band, QPointF(0, 0));
        setAttributes(designer, rich,
                      {{"Width", DesignDocument::formatNumber(180 * kPxPerMm)},
                       {"Height", DesignDocument::formatNumber(240 * kPxPerMm)},
                       {"PropData", ObjectData::richWithText(QByteArray(), rtf)}});
        const PreparedReport before = test::prepareBytes(designer.templateBytes(), data);
        QVERIFY(!before.pages.empty());
        const PageItem* item = nullptr;
        for (const PageItem& candidate : before.pages.front().items) {
            if (candidate.kind == PageItem::Kind::RichText) {
                item = &candidate;
            }
        }
        QVERIFY(item && item->document);
        const double contentBottomMm = item->rect.top() + item->gapYMm + item->document->size().height() / kPxPerMm;

        designer.scene().selectElements({rich});
        whenEditorOpens([](RichTextEditor& editor) {
            QTextEdit* text = editor.editor();
            QTextCursor cursor = text->textCursor();
            cursor.movePosition(QTextCursor::End);
            text->setTextCursor(cursor);
            QTest::keyClick(text, Qt::Key_Return);
            QTest::keyClicks(text, QStringLiteral("Ek satir"));
            QTest::mouseClick(widget<QPushButton>(editor, "btnTamam"), Qt::LeftButton);
        });
        QTest::mouseClick(widget<QPushButton>(designer, "btnZenginMetin"), Qt::LeftButton);
        const PreparedReport after = test::prepareBytes(designer.templateBytes(), data);
        QVERIFY(!after.pages.empty());
        const QImage a = ImageExport::renderPage(before.pages.front(), 150);
        const QImage b = ImageExport::renderPage(after.pages.front(), 150);
        QCOMPARE(b.size(), a.size());
        const int rows = int((contentBottomMm - 1) * 150 / 25.4);
        qint64 differing = 0;
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < a.width(); ++x) {
                differing += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
            }
        }
        QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 pixels changed above the new line").arg(differing)));
        // The new line prints below.
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("ek.pdf"));
        PdfExport::write(after, pdf);
        QVERIFY(run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).contains(QStringLiteral("Ek satir")));
    }
};

QTEST_MAIN(EditorsTest)
#include "editors_test.moc"
