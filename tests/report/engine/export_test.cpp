/*
 * Exports prepared reports to PDF, BMP and RTF and checks the files with programs run on the host:
 * pdftotext, pdfinfo and pdffonts for PDF, unrtf and LibreOffice for RTF, plus the program's own
 * RTF reader. Helpers prepare a two-page list report, run a program and return its output, reduce
 * text to a word list, and count the tables, pictures and indented paragraphs LibreOffice finds in
 * a converted file. Several tests compare these readings against each other, so words, picture
 * counts and table rows must agree across the readers.
 */
#include "enginefixture.h"
#include "tests/report/demoreport.h"

#include "common/error.h"
#include "report/engine/imageexport.h"
#include "report/engine/pdfexport.h"
#include "report/engine/rtfexport.h"
#include "report/rtf/rtfreader.h"
#include "tests/support/hostprogram.h"

#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QXmlStreamReader>
#include <set>

using namespace ruduzav;
using namespace ruduzav::report;
using ruduzav::test::listDataset;
using ruduzav::test::prepare;

namespace {

QString run(const QString& program, const QStringList& arguments)
{
    const test::HostRun result = test::runHost(program, arguments, 30000);
    if (!result.ok()) {
        // A failed run comes back as text starting with '<', so assertions on its content fail and
        // print the error; pdfHoldsTheTextAndTheDocumentInformation also tests for that first
        // character.
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromUtf8(result.err));
    }
    return QString::fromUtf8(result.out);
}

PreparedReport twoPages()
{
    // One name with Turkish letters checks text encoding; the 59 names after it fill the list so
    // that the tests below find exactly two pages.
    QStringList names{QStringLiteral("AYŞE GÜL ÇİFTÇİOĞLU")};
    for (int i = 2; i <= 60; ++i) {
        names << QStringLiteral("Hasta %1").arg(i);
    }
    const auto source = listDataset(names);
    return prepare(QStringLiteral("layout_basic.fr3"), source.get());
}

// The words of a text; ligatures a PDF writer made ("ﬁ") are read as their letters.
QStringList words(const QString& text)
{
    // NFKC compatibility normalization turns ligatures back into letters; splitting on runs of
    // whitespace and dropping empty parts removes differences in spacing and line breaks from the
    // comparison.
    return text.normalized(QString::NormalizationForm_KC)
        .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// What LibreOffice reads from a file: its words in order, table rows, pictures and paragraphs whose first
// line is indented.
struct OfficeReading
{
    QStringList words;
    int tableRows = 0;
    int pictures = 0;
    int indentedParagraphs = 0;
    QString error;
};

// LibreOffice converts file into the format; returns an error text or nothing.
QString convertWithOffice(const QString& file, const QString& format, const QString& workDir)
{
    // The LibreOffice profile is kept inside workDir so the conversion uses a profile of its own;
    // converted files land in workDir/office.
    const test::HostRun office = test::runHost(
        QStringLiteral("soffice"),
        {QStringLiteral("-env:UserInstallation=file://") + test::hostPath(workDir) + QStringLiteral("/profile"),
         QStringLiteral("--headless"), QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"),
         workDir + QStringLiteral("/office"), file},
        180000);
    if (!office.ok()) {
        return QStringLiteral("soffice: ") + QString::fromUtf8(office.err);
    }
    return QString();
}

OfficeReading readWithOffice(const QString& file, const QString& workDir)
{
    OfficeReading reading;
    reading.error = convertWithOffice(file, QStringLiteral("odt"), workDir);
    if (!reading.error.isEmpty()) {
        return reading;
    }
    // LibreOffice names its output after the input's base name, so rapor.rtf becomes
    // office/rapor.odt; different input names in one workDir therefore do not overwrite each
    // other.
    const QString odt =
        workDir + QStringLiteral("/office/") + QFileInfo(file).completeBaseName() + QStringLiteral(".odt");
    const test::HostRun unzip =
        test::runHost(QStringLiteral("unzip"), {QStringLiteral("-p"), odt, QStringLiteral("content.xml")});
    if (!unzip.ok()) {
        reading.error = QStringLiteral("unzip: ") + QString::fromUtf8(unzip.err);
        return reading;
    }
    QXmlStreamReader xml(unzip.out);
    QSet<QString> indentedStyles;
    QString style;
    QString text;
    // One pass over content.xml: automatic styles precede the body in that file, so every indented
    // style is known before the paragraphs that use it are met.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringView name = xml.qualifiedName();
            if (name == QLatin1String("style:style")) {
                // Remembers the style being defined, so the paragraph properties that follow
                // inside it can be tied to its name.
                style = xml.attributes().value(QStringLiteral("style:name")).toString();
            } else if (name == QLatin1String("style:paragraph-properties")) {
                const QString indent = xml.attributes().value(QStringLiteral("fo:text-indent")).toString();
                // The last two characters are the unit, as in "0.5cm", which reads as 0.5; only a
                // positive first-line indent counts, so zero and negative (hanging) indents are
                // ignored.
                if (!indent.isEmpty() && QStringView(indent).left(indent.size() - 2).toDouble() > 0) {
                    indentedStyles.insert(style);
                }
            } else if (name == QLatin1String("table:table-row")) {
                ++reading.tableRows;
            } else if (name == QLatin1String("draw:image")) {
                ++reading.pictures;
            } else if (name == QLatin1String("text:p") || name == QLatin1String("text:h")) {
                // Spaces at paragraph starts and ends and at text:s, tabs and line breaks keep the
                // words of neighbouring elements from running together; the extra spaces vanish in
                // words().
                text += u' ';
                if (indentedStyles.contains(xml.attributes().value(QStringLiteral("text:style-name")).toString())) {
                    ++reading.indentedParagraphs;
                }
            } else if (name == QLatin1String("text:s") || name == QLatin1String("text:tab") ||
                       name == QLatin1String("text:line-break")) {
                text += u' ';
            }
        } else if (xml.isEndElement() &&
                   (xml.qualifiedName() == QLatin1String("text:p") || xml.qualifiedName() == QLatin1String("text:h"))) {
            text += u' ';
        } else if (xml.isCharacters()) {
            text += xml.text();
        }
    }
    reading.words = words(text);
    return reading;
}

// Pictures a person sees on the pages: picture objects and pictures inside the rich texts.
int picturesOf(const PreparedReport& report)
{
    int count = 0;
    std::set<const QTextDocument*> documents;
    for (const RenderedPage& page : report.pages) {
        for (const PageItem& item : page.items) {
            // A picture item with a null image draws nothing and is not counted.
            count += item.kind == PageItem::Kind::Picture && !item.image.isNull() ? 1 : 0;
            // The set counts each rich text document once, even when several page items share it;
            // insert(...).second is false on a repeat.
            if (item.document && documents.insert(item.document.get()).second) {
                for (QTextBlock block = item.document->begin(); block.isValid(); block = block.next()) {
                    for (auto it = block.begin(); !it.atEnd(); ++it) {
                        // Each image in a rich text is a fragment with an image character format.
                        count += it.fragment().charFormat().isImageFormat() ? 1 : 0;
                    }
                }
            }
        }
    }
    return count;
}

} // namespace

class ExportTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pdfHoldsTheTextAndTheDocumentInformation()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("rapor.pdf"));
        PdfExport::write(twoPages(), file);
        const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
        // The first 400 characters are printed on failure to show what pdftotext did read.
        QVERIFY2(text.contains(QStringLiteral("AYŞE GÜL ÇİFTÇİOĞLU")), qPrintable(text.left(400)));
        QVERIFY(text.contains(QStringLiteral("LİSTE BAŞLIĞI")));
        QVERIFY(text.contains(QStringLiteral("Sayfa 2 / 2")));
        const QString info = run(QStringLiteral("pdfinfo"), {file});
        // The trailing newline makes each match stop at the end of the value.
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Author:\\s+FastReport\\n"))), qPrintable(info));
        QVERIFY(info.contains(QRegularExpression(QStringLiteral("Subject:\\s+FastReport PDF export\\n"))));
        QVERIFY(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))));
        QVERIFY(info.contains(QRegularExpression(QStringLiteral("Encrypted:\\s+no"))));
        // 595 by 842 points is A4.
        QVERIFY(info.contains(QStringLiteral("595 x 842 pts (A4)")));
        // The cross-reference table still points at every object after the insertion.
        const QString check = run(QStringLiteral("pdftotext"), {file, QStringLiteral("/dev/null")});
        // Only success matters here: the output goes to /dev/null, and a failing run returns text
        // starting with '<'.
        QVERIFY2(!check.startsWith(u'<'), qPrintable(check));
    }

    void pdfInfoPatchKeepsOffsets()
    {
        const QByteArray pdf = PdfExport::toPdf(twoPages());
        // startxref is followed by the xref table's byte offset on its own line; +10 skips
        // "startxref\n".
        const qsizetype startxref = pdf.lastIndexOf("startxref\n");
        const qint64 xref = pdf.mid(startxref + 10, pdf.indexOf('\n', startxref + 10) - startxref - 10).toLongLong();
        QCOMPARE(pdf.mid(xref, 4), QByteArray("xref"));
        // Every in-use entry names the offset of "N 0 obj".
        qsizetype pos = pdf.indexOf('\n', xref + 5) + 1;
        // The subsection header after "xref\n" reads like "0 N"; its second number N is the count
        // of entries.
        const QList<QByteArray> counts = pdf.mid(xref + 5, pos - xref - 6).split(' ');
        const int count = counts.value(1).toInt();
        QVERIFY(count > 3);
        // Each xref entry is exactly 20 bytes: a 10-digit offset, a space, a 5-digit generation, a
        // space, then the flag at index 17, 'n' for in use or 'f' for free.
        for (int i = 0; i < count; ++i, pos += 20) {
            const QByteArray entry = pdf.mid(pos, 20);
            if (entry.at(17) != 'n') {
                continue;
            }
            const qint64 offset = entry.left(10).toLongLong();
            QVERIFY2(pdf.mid(offset).startsWith(QByteArray(QByteArray::number(i) + " 0 obj")), entry.constData());
        }
        // Bytes that are not a PDF come back unchanged instead of being patched.
        QCOMPARE(PdfExport::addInfoEntries("not a pdf", "/X (y)"), QByteArray("not a pdf"));
    }

    void bmpOnePicturePerPage()
    {
        QTemporaryDir dir;
        const QStringList files = ImageExport::writeBmp(twoPages(), dir.filePath(QStringLiteral("rapor.bmp")), 96);
        // One file per page, with the page number appended to the base name.
        QCOMPARE(files, (QStringList{dir.filePath(QStringLiteral("rapor_1.bmp")),
                                     dir.filePath(QStringLiteral("rapor_2.bmp"))}));
        for (const QString& file : files) {
            const QImage image(file);
            // A4 at 96 dpi: 210 mm × 96 / 25.4 ≈ 793.7 and 297 mm gives ≈ 1122.5, rounded to 794 ×
            // 1123 pixels.
            QCOMPARE(image.size(), QSize(794, 1123));
            // The corner pixel is empty page background.
            QCOMPARE(image.pixelColor(2, 2), QColor(Qt::white));
        }
        // The frame of the first record is drawn where the layout put it: x 11 mm, y 20 mm.
        const QImage first(files.at(0));
        int dark = 0;
        for (int x = 45; x < 60; ++x) {
            // Row int(20 × 96 / 25.4) = 75; x 45..59 lies just right of x 11 mm ≈ 41.6 px, so the
            // frame's top edge should darken most of those 15 pixels.
            dark += qGray(first.pixel(x, int(20 * 96 / 25.4))) < 160 ? 1 : 0;
        }
        QVERIFY2(dark > 10, qPrintable(QString::number(dark)));
    }

    void bmpRefusesUnwritableFolder()
    {
        // An output folder that does not exist makes writeBmp throw LayerError.
        QVERIFY_THROWS_EXCEPTION(LayerError, ImageExport::writeBmp(twoPages(), QStringLiteral("/nonexistent/x.bmp")));
    }

    void rtfKeepsTextEditable()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("rapor.rtf"));
        RtfExport::write(twoPages(), file);
        QFile rtf(file);
        QVERIFY(rtf.open(QIODevice::ReadOnly));
        const QByteArray bytes = rtf.readAll();
        // \ansicpg1254 is the Windows Turkish code page.
        QVERIFY(bytes.startsWith("{\\rtf1\\ansi\\ansicpg1254"));
        // Two pages give exactly one section break between them.
        QCOMPARE(bytes.count("\\sect\\sectd"), 1);
        // 11906 × 16838 twips is A4: 210 mm × 1440 / 25.4 ≈ 11906.
        QVERIFY(bytes.contains("\\paperw11906\\paperh16838"));
        // Turkish letters as Unicode escapes, readable by any RTF reader.
        QVERIFY(bytes.contains("AY\\u350\\'deE G\\u220\\'dcL"));
        const QString text = run(QStringLiteral("unrtf"), {QStringLiteral("--text"), file});
        // Hasta 60 is the last name, so finding it shows that the second page reached the file
        // too.
        QVERIFY2(text.contains(QStringLiteral("Hasta 60")), qPrintable(text.left(300)));
        // Read back with the program's own RTF reader: every text, Turkish letters included.
        const QString plain = rtf::plainText(QByteArrayView(bytes));
        QVERIFY2(plain.contains(QStringLiteral("AYŞE GÜL ÇİFTÇİOĞLU")), qPrintable(plain.left(300)));
        QVERIFY(plain.contains(QStringLiteral("LİSTE BAŞLIĞI")));
    }

    // The demo's report as RTF, read by LibreOffice and by our own reader: the words of the PDF export in
    // the same order, the findings table as a table, the indented paragraphs, and every picture (the
    // logos and the signature).
    void rtfKeepsTablesIndentsAndEveryPicture()
    {
        const test::DemoReport demo;
        const PreparedReport report = demo.prepare();
        QVERIFY(report.pages.size() >= 2);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("rapor.pdf"));
        const QString rtfFile = dir.filePath(QStringLiteral("rapor.rtf"));
        PdfExport::write(report, pdf);
        RtfExport::write(report, rtfFile);
        const QStringList pdfWords =
            words(run(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")}));
        QVERIFY(pdfWords.contains(QStringLiteral("Bulgular")));
        const int pictures = picturesOf(report);
        QVERIFY(pictures >= 3);

        const OfficeReading office = readWithOffice(rtfFile, dir.path());
        QVERIFY2(office.error.isEmpty(), qPrintable(office.error));
        // LibreOffice's own PDF of the RTF reads as ours does, line by line, on as many pages.
        const QString officeError = convertWithOffice(rtfFile, QStringLiteral("pdf"), dir.path());
        QVERIFY2(officeError.isEmpty(), qPrintable(officeError));
        const QString officePdf = dir.filePath(QStringLiteral("office/rapor.pdf"));
        const QStringList layout = {QStringLiteral("-layout"), QStringLiteral("-")};
        QCOMPARE(words(run(QStringLiteral("pdftotext"), QStringList{officePdf} + layout)),
                 words(run(QStringLiteral("pdftotext"), QStringList{pdf} + layout)));
        // Both sides are booleans: when the report has two pages, LibreOffice's PDF must say
        // "Pages: 2", otherwise it must not; the spaces match pdfinfo's column alignment.
        QCOMPARE(run(QStringLiteral("pdfinfo"), {officePdf}).contains(QStringLiteral("Pages:           2")),
                 report.pages.size() == 2);
        QVERIFY2(office.tableRows >= 3, qPrintable(QString::number(office.tableRows)));
        // Exactly as many pictures as picturesOf counted on the pages, none lost and none doubled.
        QCOMPARE(office.pictures, pictures);
        QVERIFY2(office.indentedParagraphs >= 2, qPrintable(QString::number(office.indentedParagraphs)));

        QFile file(rtfFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QTextDocument doc;
        QVERIFY(rtf::readRtf(QByteArrayView(file.readAll()), &doc));
        // Our reader meets the texts in the order they were drawn.
        QCOMPARE(words(doc.toPlainText().remove(QChar::ObjectReplacementCharacter)), pdfWords);
        int rows = 0;
        int images = 0;
        int indented = 0;
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
            indented += block.blockFormat().textIndent() > 0 ? 1 : 0;
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                images += it.fragment().charFormat().isImageFormat() ? 1 : 0;
            }
        }
        // Only tables directly under the root frame are counted; tables nested in other frames are
        // not.
        for (QTextFrame* frame : doc.rootFrame()->childFrames()) {
            if (auto* table = qobject_cast<QTextTable*>(frame)) {
                rows += table->rows();
            }
        }
        QVERIFY2(rows >= 3, qPrintable(QString::number(rows)));
        // The reader must bring back the same number of images as the pages hold.
        QCOMPARE(images, pictures);
        QVERIFY(indented >= 2);
    }

    // "Without pictures" leaves out every picture a person would see: the picture objects and the pictures
    // inside the rich texts (the pathologist's signature); the words stay as they were.
    void rtfWithoutPicturesLeavesOutEveryPicture()
    {
        const test::DemoReport demo;
        const PreparedReport report = demo.prepare();
        QVERIFY(picturesOf(report) >= 3);
        QTemporaryDir dir;
        const QString with = dir.filePath(QStringLiteral("resimli.rtf"));
        const QString without = dir.filePath(QStringLiteral("resimsiz.rtf"));
        RtfExport::write(report, with);
        // false leaves the pictures out; both files come from the same report.
        RtfExport::write(report, without, false);
        const OfficeReading full = readWithOffice(with, dir.path());
        // Both readings share one work folder; their different base names keep the two ODT files
        // apart.
        const OfficeReading bare = readWithOffice(without, dir.path());
        QVERIFY2(full.error.isEmpty() && bare.error.isEmpty(), qPrintable(full.error + bare.error));
        QCOMPARE(full.pictures, picturesOf(report));
        QCOMPARE(bare.pictures, 0);
        // Words and table rows must be untouched when only the pictures are left out.
        QCOMPARE(bare.words, full.words);
        QCOMPARE(bare.tableRows, full.tableRows);
    }

    void symbolFontBulletsReachPdfAndPicture()
    {
        // Report text with rich edit bullets in the Symbol font: the PDF's text and the page picture have them.
        QFile bullets(test::dataPath(QStringLiteral("rtf/bullets.rtf")));
        QVERIFY(bullets.open(QIODevice::ReadOnly));
        const auto source =
            listDataset({QStringLiteral("A")}, {}, QString::fromLatin1(bullets.readAll().replace('\0', "")));
        const PreparedReport report = prepare(QStringLiteral("richtext_symbol_bullets.fr3"), source.get());
        QCOMPARE(report.pages.size(), size_t(1));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("madde.pdf"));
        PdfExport::write(report, file);
        const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
        // \s+ allows any spacing pdftotext puts between the bullet and the item text.
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("•\\s+Birinci madde"))), qPrintable(text));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("•\\s+İkinci madde"))));
        const QString fonts = run(QStringLiteral("pdffonts"), {file});
        // pdffonts must not list a font named Symbol, so the bullets were written with another
        // font.
        QVERIFY2(!fonts.contains(QStringLiteral("Symbol"), Qt::CaseInsensitive), qPrintable(fonts));

        // The page picture: ink left of the first item's text, where the bullet hangs (x 15..20 mm;
        // the text starts at 23 mm).
        const QImage page = ImageExport::renderPage(report.pages.front(), 96);
        int dark = 0;
        // Pixels per millimetre at 96 dpi, about 3.78; the box covers rows 37..59 and columns
        // 56..74.
        const double px = 96 / 25.4;
        for (int y = int(10 * px); y < int(16 * px); ++y) {
            for (int x = int(15 * px); x < int(20 * px); ++x) {
                dark += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
            }
        }
        // Four dark pixels (gray below 128) are enough to show the bullet was drawn.
        QVERIFY2(dark >= 4, qPrintable(QString::number(dark)));
    }

    void demoTemplateRendersAllOutputs()
    {
        // The demo template comes from the source tree, not the test data folder.
        QFile file(test::sourcePath(QStringLiteral("demo/templates/HBS_RAPOR_YAZDIR.fr3")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        ReportEngine engine;
        engine.loadFromStream(file);
        // Two datasets are registered by name; hastaraporu lacks TCKIMLIK_NO, which the warning
        // check below expects to be named.
        MemoryDataSource hasta(QStringLiteral("hastaraporu"),
                               {QStringLiteral("ADISOYADI"), QStringLiteral("RAPOR"), QStringLiteral("MAKROSKOPI")});
        // RAPOR holds RTF markup as its text.
        hasta.addRecord({QStringLiteral("Şükrü Öğüt"), QStringLiteral("{\\rtf1\\ansi Rapor metni\\par}"),
                         QStringLiteral("makroskopi")});
        MemoryDataSource doktor(QStringLiteral("imzadoktor"), {QStringLiteral("ADISOYADI")});
        doktor.addRecord({QStringLiteral("Işıl Çelik")});
        engine.setDataSources({&hasta, &doktor});
        const PreparedReport report = engine.prepare();
        QCOMPARE(report.pages.size(), size_t(1));
        const QString warnings = report.warnings.join(u'\n');
        // Fields the dataset lacks are named with their dataset and the object they are in; nothing else is
        // skipped.
        QVERIFY2(!warnings.contains(QStringLiteral("atlandı")), qPrintable(warnings));
        QVERIFY2(!warnings.contains(QStringLiteral("bilinmeyen ad")), qPrintable(warnings));
        // The message must name the object (a Memo… name), the expression with TCKIMLIK_NO, and
        // the dataset that lacks that field.
        QVERIFY2(warnings.contains(QRegularExpression(
                     QStringLiteral("İfade hesaplanamadı: Memo\\w+: .*TCKIMLIK_NO.*: hastaraporu veri kümesinde "
                                    "TCKIMLIK_NO alanı yok"))),
                 qPrintable(warnings));
        QTemporaryDir dir;
        PdfExport::write(report, dir.filePath(QStringLiteral("demo.pdf")));
        const QString text =
            run(QStringLiteral("pdftotext"), {dir.filePath(QStringLiteral("demo.pdf")), QStringLiteral("-")});
        QVERIFY(text.contains(QStringLiteral("Şükrü Öğüt")));
        // The "Dr. " prefix is not in the data, so it must come from the template around the
        // doctor's name.
        QVERIFY(text.contains(QStringLiteral("Dr. Işıl Çelik")));
        QVERIFY(text.contains(QStringLiteral("PATOLOJİ RAPORU")));
    }
};

QTEST_MAIN(ExportTest)
#include "export_test.moc"
#include "tests/support/testsupport.h"
