#include "enginefixture.h"

#include "common/error.h"
#include "report/engine/imageexport.h"
#include "report/engine/pdfexport.h"
#include "report/engine/rtfexport.h"
#include "report/rtf/rtfreader.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

using namespace ruduzav;
using namespace ruduzav::report;
using ruduzav::test::listDataset;
using ruduzav::test::prepare;

namespace {

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromUtf8(process.readAllStandardError()));
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

PreparedReport twoPages()
{
    QStringList names{QStringLiteral("AYŞE GÜL ÇİFTÇİOĞLU")};
    for (int i = 2; i <= 60; ++i) {
        names << QStringLiteral("Hasta %1").arg(i);
    }
    const auto source = listDataset(names);
    return prepare(QStringLiteral("layout_basic.fr3"), source.get());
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
        QVERIFY2(text.contains(QStringLiteral("AYŞE GÜL ÇİFTÇİOĞLU")), qPrintable(text.left(400)));
        QVERIFY(text.contains(QStringLiteral("LİSTE BAŞLIĞI")));
        QVERIFY(text.contains(QStringLiteral("Sayfa 2 / 2")));
        const QString info = run(QStringLiteral("pdfinfo"), {file});
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Author:\\s+FastReport\\n"))), qPrintable(info));
        QVERIFY(info.contains(QRegularExpression(QStringLiteral("Subject:\\s+FastReport PDF export\\n"))));
        QVERIFY(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))));
        QVERIFY(info.contains(QRegularExpression(QStringLiteral("Encrypted:\\s+no"))));
        QVERIFY(info.contains(QStringLiteral("595 x 842 pts (A4)")));
        // The cross-reference table still points at every object after the insertion.
        const QString check = run(QStringLiteral("pdftotext"), {file, QStringLiteral("/dev/null")});
        QVERIFY2(!check.startsWith(u'<'), qPrintable(check));
    }

    void pdfInfoPatchKeepsOffsets()
    {
        const QByteArray pdf = PdfExport::toPdf(twoPages());
        const qsizetype startxref = pdf.lastIndexOf("startxref\n");
        const qint64 xref = pdf.mid(startxref + 10, pdf.indexOf('\n', startxref + 10) - startxref - 10).toLongLong();
        QCOMPARE(pdf.mid(xref, 4), QByteArray("xref"));
        // Every in-use entry names the offset of "N 0 obj".
        qsizetype pos = pdf.indexOf('\n', xref + 5) + 1;
        const QList<QByteArray> counts = pdf.mid(xref + 5, pos - xref - 6).split(' ');
        const int count = counts.value(1).toInt();
        QVERIFY(count > 3);
        for (int i = 0; i < count; ++i, pos += 20) {
            const QByteArray entry = pdf.mid(pos, 20);
            if (entry.at(17) != 'n') {
                continue;
            }
            const qint64 offset = entry.left(10).toLongLong();
            QVERIFY2(pdf.mid(offset).startsWith(QByteArray(QByteArray::number(i) + " 0 obj")), entry.constData());
        }
        QCOMPARE(PdfExport::addInfoEntries("not a pdf", "/X (y)"), QByteArray("not a pdf"));
    }

    void bmpOnePicturePerPage()
    {
        QTemporaryDir dir;
        const QStringList files = ImageExport::writeBmp(twoPages(), dir.filePath(QStringLiteral("rapor.bmp")), 96);
        QCOMPARE(files, (QStringList{dir.filePath(QStringLiteral("rapor_1.bmp")),
                                     dir.filePath(QStringLiteral("rapor_2.bmp"))}));
        for (const QString& file : files) {
            const QImage image(file);
            QCOMPARE(image.size(), QSize(794, 1123));
            QCOMPARE(image.pixelColor(2, 2), QColor(Qt::white));
        }
        // The frame of the first record is drawn where the layout put it: x 11 mm, y 20 mm.
        const QImage first(files.at(0));
        int dark = 0;
        for (int x = 45; x < 60; ++x) {
            dark += qGray(first.pixel(x, int(20 * 96 / 25.4))) < 160 ? 1 : 0;
        }
        QVERIFY2(dark > 10, qPrintable(QString::number(dark)));
    }

    void bmpRefusesUnwritableFolder()
    {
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
        QVERIFY(bytes.startsWith("{\\rtf1\\ansi\\ansicpg1254"));
        QCOMPARE(bytes.count("\\page"), 1);
        QVERIFY(bytes.contains("\\paperw11906\\paperh16838"));
        // Turkish letters as Unicode escapes, readable by any RTF reader.
        QVERIFY(bytes.contains("AY\\u350\\'deE G\\u220\\'dcL"));
        const QString text = run(QStringLiteral("unrtf"), {QStringLiteral("--text"), file});
        QVERIFY2(text.contains(QStringLiteral("Hasta 60")), qPrintable(text.left(300)));
        // Read back with the program's own RTF reader: every text, Turkish letters included.
        const QString plain = rtf::plainText(QByteArrayView(bytes));
        QVERIFY2(plain.contains(QStringLiteral("AYŞE GÜL ÇİFTÇİOĞLU")), qPrintable(plain.left(300)));
        QVERIFY(plain.contains(QStringLiteral("LİSTE BAŞLIĞI")));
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
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("•\\s+Birinci madde"))), qPrintable(text));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("•\\s+İkinci madde"))));
        const QString fonts = run(QStringLiteral("pdffonts"), {file});
        QVERIFY2(!fonts.contains(QStringLiteral("Symbol"), Qt::CaseInsensitive), qPrintable(fonts));

        // The page picture: ink left of the first item's text, where the bullet hangs (x 15..20 mm;
        // the text starts at 23 mm).
        const QImage page = ImageExport::renderPage(report.pages.front(), 96);
        int dark = 0;
        const double px = 96 / 25.4;
        for (int y = int(10 * px); y < int(16 * px); ++y) {
            for (int x = int(15 * px); x < int(20 * px); ++x) {
                dark += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
            }
        }
        QVERIFY2(dark >= 4, qPrintable(QString::number(dark)));
    }

    void demoTemplateRendersAllOutputs()
    {
        QFile file(test::sourcePath(QStringLiteral("demo/templates/HBS_RAPOR_YAZDIR.fr3")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        ReportEngine engine;
        engine.loadFromStream(file);
        MemoryDataSource hasta(QStringLiteral("hastaraporu"),
                               {QStringLiteral("ADISOYADI"), QStringLiteral("RAPOR"), QStringLiteral("MAKROSKOPI")});
        hasta.addRecord({QStringLiteral("Şükrü Öğüt"), QStringLiteral("{\\rtf1\\ansi Rapor metni\\par}"),
                         QStringLiteral("makroskopi")});
        MemoryDataSource doktor(QStringLiteral("imzadoktor"), {QStringLiteral("ADISOYADI")});
        doktor.addRecord({QStringLiteral("Işıl Çelik")});
        engine.setDataSources({&hasta, &doktor});
        const PreparedReport report = engine.prepare();
        QCOMPARE(report.pages.size(), size_t(1));
        const QString warnings = report.warnings.join(u'\n');
        // Fields the dataset lacks are named; nothing else is skipped.
        QVERIFY2(!warnings.contains(QStringLiteral("atlandı")), qPrintable(warnings));
        QTemporaryDir dir;
        PdfExport::write(report, dir.filePath(QStringLiteral("demo.pdf")));
        const QString text =
            run(QStringLiteral("pdftotext"), {dir.filePath(QStringLiteral("demo.pdf")), QStringLiteral("-")});
        QVERIFY(text.contains(QStringLiteral("Şükrü Öğüt")));
        QVERIFY(text.contains(QStringLiteral("Dr. Işıl Çelik")));
        QVERIFY(text.contains(QStringLiteral("PATOLOJİ RAPORU")));
    }
};

QTEST_MAIN(ExportTest)
#include "export_test.moc"
