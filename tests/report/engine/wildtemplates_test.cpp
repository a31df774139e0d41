// Templates written the ways older and other designers write them, each judged on the printed PDF as a
// person reads it: words and their places from poppler's pdftotext, colours and lines from poppler's
// rendering, barcodes read back by zbarimg.

#include "enginefixture.h"
#include "pdfreading.h"

#include "report/engine/htmltext.h"
#include "report/engine/pdfexport.h"
#include "report/engine/preparedfile.h"
#include "report/engine/templatereader.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

using namespace ruduzav;
using namespace ruduzav::report;
using namespace ruduzav::test;

namespace {

QString wild(const QString& name)
{
    return dataPath(QStringLiteral("templates/wild/") + name);
}

PreparedReport prepareFile(const QString& file, const DataSource* source)
{
    ReportEngine engine;
    engine.loadFromFile(file);
    engine.setDataSources({source});
    engine.setPrintTime(QDateTime(QDate(2024, 5, 6), QTime(14, 30, 5)));
    return engine.prepare();
}

PreparedReport prepareBytes(const QByteArray& bytes, const DataSource* source)
{
    ReportEngine engine;
    engine.loadFromBytes(bytes);
    engine.setDataSources({source});
    return engine.prepare();
}

QString writePdf(const PreparedReport& report, const QTemporaryDir& dir, const QString& name = QStringLiteral("r.pdf"))
{
    const QString file = dir.filePath(name);
    PdfExport::write(report, file);
    return file;
}

bool hasWarning(const PreparedReport& report, const QString& part)
{
    for (const QString& warning : report.warnings) {
        if (warning.contains(part)) {
            return true;
        }
    }
    return false;
}

bool reddish(const QColor& c)
{
    return c.red() > 180 && c.green() < 90 && c.blue() < 90;
}
bool greenish(const QColor& c)
{
    return c.green() > 90 && c.red() < 90 && c.blue() < 90;
}
bool bluish(const QColor& c)
{
    return c.blue() > 180 && c.red() < 90 && c.green() < 90;
}
bool dark(const QColor& c)
{
    return c.red() < 100 && c.green() < 100 && c.blue() < 100;
}
bool white(const QColor& c)
{
    return c.red() > 235 && c.green() > 235 && c.blue() > 235;
}

/// What zbarimg reads in a picture: "EAN-13:4006381333931" lines.
QStringList zbar(const QImage& image)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("kod.png"));
    image.save(file);
    return QString::fromUtf8(runTool(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), file}))
        .split(u'\n', Qt::SkipEmptyParts);
}

/// A one-colour PNG of size at path.
void writePicture(const QString& path, const QColor& color, const QSize& size = QSize(40, 20))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QVERIFY(image.save(path, "PNG"));
}

QByteArray pictureTemplate(const QString& link, const QString& script)
{
    QString text = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
        "<TfrxReport Version=\"6.9.14\" ScriptLanguage=\"PascalScript\" ScriptText.Text=\"%2\">\n"
        " <TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" LeftMargin=\"10\" "
        "RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">\n"
        "  <TfrxReportTitle Name=\"Title1\" Height=\"300\" Left=\"0\" Top=\"20\" Width=\"718\">\n"
        "   <TfrxPictureView Name=\"Bagli\" Left=\"0\" Top=\"0\" Width=\"151,1812\" Height=\"75,5906\" "
        "KeepAspectRatio=\"False\" FileLink=\"%1\"/>\n"
        "   <TfrxPictureView Name=\"Betikle\" Left=\"0\" Top=\"113,3859\" Width=\"151,1812\" Height=\"75,5906\" "
        "KeepAspectRatio=\"False\"/>\n"
        "  </TfrxReportTitle>\n"
        " </TfrxReportPage>\n"
        "</TfrxReport>\n");
    auto escape = [](QString s) {
        return s.replace(u'&', QLatin1String("&#38;"))
            .replace(u'"', QLatin1String("&#34;"))
            .replace(u'<', QLatin1String("&#60;"))
            .replace(u'\n', QLatin1String("&#13;&#10;"));
    };
    return text.arg(escape(link), escape(script)).toUtf8();
}

} // namespace

class WildTemplatesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void htmlTagsInMemosPrintAsFormatted()
    {
        const auto source = listDataset({QStringLiteral("ŞÜKRÜ")});
        const PreparedReport report = prepare(QStringLiteral("wild/html_memo.fr3"), source.get());
        QVERIFY2(!hasWarning(report, QStringLiteral("HTML")), qPrintable(report.warnings.join(u'\n')));
        QTemporaryDir dir;
        const QString pdf = writePdf(report, dir);
        const std::vector<PdfWord> words = pdfWords(pdf);
        const QString text = pdfText(pdf);
        // The tags are gone, the entities are their characters, an unknown tag and a memo without the option
        // print as written.
        QVERIFY2(!text.contains(QStringLiteral("<b>KALIN")), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("<font")));
        QVERIFY(!text.contains(QStringLiteral("&lt;")));
        QVERIFY2(text.contains(QStringLiteral("<etiket>")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("A&B")));
        QVERIFY(text.contains(QStringLiteral("<zzz>")));
        QVERIFY(text.contains(QStringLiteral("<b>etiket olarak</b>")));
        QVERIFY(text.contains(QStringLiteral("ŞÜKRÜ")));

        const PdfWord* plain = findWord(words, QStringLiteral("Düz"));
        const PdfWord* bold = findWord(words, QStringLiteral("KALIN"));
        const PdfWord* red = findWord(words, QStringLiteral("KIRMIZI"));
        const PdfWord* h = findWord(words, QStringLiteral("H"));
        const PdfWord* x = findWord(words, QStringLiteral("x"));
        const PdfWord* last = findWord(words, QStringLiteral("Son"));
        QVERIFY(plain && bold && red && h && x && last);
        // One line for the first part, <br> starts the second, the memo's own line break the third.
        QVERIFY(std::abs(bold->box.bottom() - plain->box.bottom()) < 0.5);
        QVERIFY(h->box.top() > plain->box.bottom() - 0.5);
        QVERIFY(last->box.top() > h->box.bottom() - 0.5);
        // size="24" over a 12 pt memo: about twice as tall.
        QVERIFY2(red->box.height() > 1.6 * plain->box.height(),
                 qPrintable(QStringLiteral("%1 %2").arg(red->box.height()).arg(plain->box.height())));
        // Sub- and superscript sit below and above their line, smaller.
        const PdfWord* sub = nullptr;
        const PdfWord* sup = nullptr;
        for (const PdfWord& word : words) {
            if (word.text == QStringLiteral("2") && std::abs(word.box.left() - h->box.right()) < 1.0) {
                sub = &word;
            }
            if (word.text == QStringLiteral("3") && std::abs(word.box.left() - x->box.right()) < 1.0) {
                sup = &word;
            }
        }
        QVERIFY(sub && sup);
        // pdftotext's boxes are the fonts' full height: compare the baselines (a fifth of it above the bottom).
        auto baseline = [](const PdfWord* word) { return word->box.bottom() - 0.2 * word->box.height(); };
        QVERIFY2(baseline(sub) > baseline(h) + 0.3,
                 qPrintable(QStringLiteral("%1 %2").arg(baseline(sub)).arg(baseline(h))));
        QVERIFY(sub->box.height() < h->box.height());
        QVERIFY2(baseline(sup) < baseline(x) - 0.5,
                 qPrintable(QStringLiteral("%1 %2").arg(baseline(sup)).arg(baseline(x))));
        QVERIFY(sup->box.height() < x->box.height());

        // Bold, italic and the face named in <font> are fonts of their own in the file.
        const QString fonts = pdfFonts(pdf);
        QVERIFY2(hasBoldFont(fonts), qPrintable(fonts));
        QVERIFY2(hasItalicFont(fonts), qPrintable(fonts));
        QVERIFY2(fonts.contains(QStringLiteral("Serif")), qPrintable(fonts));

        // The red word is red on the page, the plain word black, the bound name blue.
        const QImage page = pdfPage(pdf, 1, 150);
        auto count = [&](const QRectF& box, bool (*test)(const QColor&)) {
            int n = 0;
            for (double yy = box.top(); yy < box.bottom(); yy += 0.1) {
                for (double xx = box.left(); xx < box.right(); xx += 0.1) {
                    n += test(pixelAt(page, xx, yy, 150)) ? 1 : 0;
                }
            }
            return n;
        };
        QVERIFY(count(red->box, reddish) > 50);
        QCOMPARE(count(plain->box, reddish), 0);
        QVERIFY(count(plain->box, dark) > 20);
        const PdfWord* name = findWord(words, QStringLiteral("ŞÜKRÜ"));
        QVERIFY(name && count(name->box, bluish) > 20);
        // Underline and strike-out: a dark row right under "altı" and through the middle of "üstü".
        const PdfWord* under = findWord(words, QStringLiteral("altı"));
        const PdfWord* struck = findWord(words, QStringLiteral("üstü"));
        QVERIFY(under && struck);
        auto darkRow = [&](const PdfWord* word, double yMm) {
            int n = 0;
            for (double xx = word->box.left() + 0.2; xx < word->box.right() - 0.2; xx += 0.1) {
                n += dark(pixelAt(page, xx, yMm, 150)) ? 1 : 0;
            }
            return n >= int((word->box.width() - 0.4) / 0.1 * 0.8);
        };
        bool underlined = false;
        for (double yy = under->box.center().y(); yy < under->box.bottom() + 1.0; yy += 0.1) {
            underlined = underlined || darkRow(under, yy);
        }
        QVERIFY(underlined);
        bool crossed = false;
        for (double yy = struck->box.top() + struck->box.height() * 0.3;
             yy < struck->box.bottom() - struck->box.height() * 0.2; yy += 0.1) {
            crossed = crossed || darkRow(struck, yy);
        }
        QVERIFY(crossed);

        // Saved and opened again, the formatting is still there.
        const PreparedReport reopened = PreparedFile::fromBytes(PreparedFile::toBytes(report));
        QTemporaryDir again;
        const std::vector<PdfWord> words2 = pdfWords(writePdf(reopened, again));
        const PdfWord* red2 = findWord(words2, QStringLiteral("KIRMIZI"));
        QVERIFY(red2 && std::abs(red2->box.height() - red->box.height()) < 0.2);
    }

    void picturesInHtmlMemos()
    {
        // A relative source is taken from the program's folder, as a picture object's file link is.
        const QDir programDir(QCoreApplication::applicationDirPath());
        const QString folder = QStringLiteral("html_resim_%1").arg(QCoreApplication::applicationPid());
        QVERIFY(programDir.mkpath(folder));
        writePicture(programDir.filePath(folder + QStringLiteral("/kirmizi.png")), Qt::red);
        QTemporaryDir dir;
        const QString blue = dir.filePath(QStringLiteral("mavi.png"));
        writePicture(blue, Qt::blue); // 40 x 20 px
        const QString text = QStringLiteral("Önce <img src=\"%1\\kirmizi.png\" width=\"76\" height=\"38\"> SONRA<br>"
                                            "Eksik: <img src='yok.png'>YOK<br><i>Mavi</i> <IMG SRC=%2>")
                                 .arg(folder, blue);
        auto escape = [](QString s) {
            return s.replace(u'&', QLatin1String("&#38;"))
                .replace(u'"', QLatin1String("&#34;"))
                .replace(u'<', QLatin1String("&#60;"))
                .replace(u'>', QLatin1String("&#62;"));
        };
        const QByteArray xml =
            QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><TfrxReport>"
                           "<TfrxReportPage Name=\"Page1\" LeftMargin=\"10\" TopMargin=\"10\">"
                           "<TfrxReportTitle Name=\"T\" Height=\"400\" Top=\"20\" Width=\"718\">"
                           "<TfrxMemoView Name=\"Html\" Left=\"0\" Top=\"0\" Width=\"600\" Height=\"300\" "
                           "AllowHTMLTags=\"True\" Font.Name=\"Arial\" Font.Height=\"-16\" Text=\"%1\"/>"
                           "</TfrxReportTitle></TfrxReportPage></TfrxReport>")
                .arg(escape(text))
                .toUtf8();
        MemoryDataSource none(QStringLiteral("liste"), {});
        const PreparedReport report = prepareBytes(xml, &none);
        QVERIFY2(hasWarning(report, QStringLiteral("Resim dosyası yüklenemedi: Html (yok.png): dosya bulunamadı")),
                 qPrintable(report.warnings.join(u'\n')));
        QCOMPARE(report.warnings.size(), 1);
        QTemporaryDir out;
        const QString pdf = writePdf(report, out);
        const QString printed = pdfText(pdf);
        QVERIFY2(!printed.contains(QStringLiteral("img"), Qt::CaseInsensitive) && !printed.contains(u'<'),
                 qPrintable(printed));
        const std::vector<PdfWord> words = pdfWords(pdf);
        const PdfWord* before = findWord(words, QStringLiteral("Önce"));
        const PdfWord* after = findWord(words, QStringLiteral("SONRA"));
        const PdfWord* missing = findWord(words, QStringLiteral("Eksik:"));
        const PdfWord* yok = findWord(words, QStringLiteral("YOK"));
        const PdfWord* italic = findWord(words, QStringLiteral("Mavi"));
        QVERIFY2(before && after && missing && yok && italic, qPrintable(printed));

        constexpr int dpi = 300;
        const QImage page = pdfPage(pdf, 1, dpi);
        // The box a colour covers on the page, in mm.
        auto bounds = [&](bool (*test)(const QColor&)) {
            QRect box;
            for (int y = 0; y < page.height(); ++y) {
                for (int x = 0; x < page.width(); ++x) {
                    if (test(page.pixelColor(x, y))) {
                        box |= QRect(x, y, 1, 1);
                    }
                }
            }
            const double mm = 25.4 / dpi;
            return QRectF(box.left() * mm, box.top() * mm, box.width() * mm, box.height() * mm);
        };
        // 76 x 38 px: 20.1 x 10.05 mm, between the two words, standing on their baseline.
        const QRectF red = bounds(reddish);
        QVERIFY2(std::abs(red.width() - 76 / kPxPerMm) < 0.3 && std::abs(red.height() - 38 / kPxPerMm) < 0.3,
                 qPrintable(QStringLiteral("%1 x %2").arg(red.width()).arg(red.height())));
        QVERIFY(red.left() > before->box.right() && red.right() < after->box.left());
        QVERIFY2(after->box.left() - red.right() < 3.0, qPrintable(QString::number(after->box.left() - red.right())));
        const double baseline = before->box.bottom() - 0.2 * before->box.height();
        QVERIFY2(std::abs(red.bottom() - baseline) < 0.6,
                 qPrintable(QStringLiteral("%1 %2").arg(red.bottom()).arg(baseline)));
        QVERIFY(std::abs(after->box.bottom() - before->box.bottom()) < 0.3);
        // The line grew to the picture: the next line starts below it.
        QVERIFY2(missing->box.top() > red.bottom() - 0.3, qPrintable(QString::number(missing->box.top())));
        // A picture that cannot be read leaves no room and no tag.
        QVERIFY2(yok->box.left() - missing->box.right() < 2.5, qPrintable(QString::number(yok->box.left())));
        // Without width and height a picture takes its own pixels: 40 x 20 px.
        const QRectF bluePart = bounds(bluish);
        QVERIFY2(std::abs(bluePart.width() - 40 / kPxPerMm) < 0.3 && std::abs(bluePart.height() - 20 / kPxPerMm) < 0.3,
                 qPrintable(QStringLiteral("%1 x %2").arg(bluePart.width()).arg(bluePart.height())));
        QVERIFY(bluePart.left() > italic->box.right() && bluePart.top() > yok->box.bottom() - 0.3);

        // Saved and opened again, the pictures are in their places.
        const PreparedReport reopened = PreparedFile::fromBytes(PreparedFile::toBytes(report));
        QTemporaryDir again;
        const std::vector<PdfWord> words2 = pdfWords(writePdf(reopened, again));
        const PdfWord* after2 = findWord(words2, QStringLiteral("SONRA"));
        const PdfWord* missing2 = findWord(words2, QStringLiteral("Eksik:"));
        QVERIFY(after2 && std::abs(after2->box.left() - after->box.left()) < 0.1);
        QVERIFY(missing2 && std::abs(missing2->box.top() - missing->box.top()) < 0.1);
        QVERIFY(QDir(programDir.filePath(folder)).removeRecursively());
    }

    void htmlMarkupEdges_data()
    {
        QTest::addColumn<QString>("marked");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("bold"); // the characters printed bold, in order
        QTest::newRow("unclosed tag runs to the end")
            << QStringLiteral("a <b>bc") << QStringLiteral("a bc") << QStringLiteral("bc");
        QTest::newRow("stray closing tag") << QStringLiteral("a</b> b") << QStringLiteral("a b") << QString();
        QTest::newRow("not a tag") << QStringLiteral("1 < 2 <b >x</b> <bb>") << QStringLiteral("1 < 2 x <bb>")
                                   << QStringLiteral("x");
        QTest::newRow("upper case and attributes")
            << QStringLiteral("<B>a</B><FONT COLOR=red>b</FONT>") << QStringLiteral("ab") << QStringLiteral("a");
        QTest::newRow("entities") << QStringLiteral("&#x41;&#66;&unknown;&amp;lt;&#0;&#xD800;")
                                  << QStringLiteral("AB&unknown;&lt;&#0;&#xD800;") << QString();
        QTest::newRow("tag without end") << QStringLiteral("a <b x") << QStringLiteral("a <b x") << QString();
        QTest::newRow("breaks") << QStringLiteral("a<br>b<br/>c<BR />d\r\ne") << QStringLiteral("a\nb\nc\nd\ne")
                                << QString();
        // Without a way to read pictures (and for sources that cannot be read) a picture leaves nothing.
        QTest::newRow("pictures") << QStringLiteral("a<img src=\"x.png\">b<img>c<IMG SRC=y.png width=-5 />d</img>e")
                                  << QStringLiteral("abcde") << QString();
    }

    void htmlMarkupEdges()
    {
        QFETCH(QString, marked);
        QFETCH(QString, text);
        QFETCH(QString, bold);
        const HtmlText::Result result = HtmlText::parse(marked, FontSpec());
        QCOMPARE(result.text, text);
        QString boldText;
        int end = 0;
        for (const TextSpan& span : result.spans) {
            QVERIFY(span.start >= end && span.length > 0 && span.start + span.length <= result.text.size());
            end = span.start + span.length;
            if (span.bold) {
                boldText += result.text.mid(span.start, span.length);
            }
        }
        QCOMPARE(boldText, bold);
    }

    void htmlMarkupOfLargeTexts()
    {
        // A hundred thousand tags and entities, and a text of unmatched brackets.
        const QString many = QStringLiteral("<b>x</b>&amp;<font size=+1>y").repeated(100000);
        const QString brackets = QStringLiteral("<<<&&&").repeated(100000);
        QCOMPARE(HtmlText::parse(many, FontSpec()).text.size(), 300000);
        QCOMPARE(HtmlText::parse(brackets, FontSpec()).text.size(), brackets.size());
    }

    void datasetsAndMemoLinesOfOlderDesigners()
    {
        const auto source = listDataset({QStringLiteral("AYŞE"), QStringLiteral("İSMAİL"), QStringLiteral("ÇAĞLA")});
        const PreparedReport report = prepare(QStringLiteral("wild/old_propdata.fr3"), source.get());
        QTemporaryDir dir;
        const QString pdf = writePdf(report, dir);
        const std::vector<PdfWord> words = pdfWords(pdf);
        // The data band reaches its records through the dataset declared in PropData; the memos' lines come
        // from Memo.Text, the variable from PropData too.
        QVERIFY2(findWord(words, QStringLiteral("Servis")), qPrintable(pdfText(pdf)));
        const PdfWord* a = findWord(words, QStringLiteral("AYŞE"));
        const PdfWord* b = findWord(words, QStringLiteral("İSMAİL"));
        const PdfWord* c = findWord(words, QStringLiteral("ÇAĞLA"));
        QVERIFY2(a && b && c, qPrintable(pdfText(pdf)));
        QVERIFY(a->box.top() < b->box.top() && b->box.top() < c->box.top());
        QVERIFY(std::abs((b->box.top() - a->box.top()) - 20 / kPxPerMm) < 0.3);
        QVERIFY(pdfText(pdf).contains(QStringLiteral("No 3")));
    }

    void propDataDatasetLists_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<bool>("damaged");
        auto join = [](std::initializer_list<QByteArray> parts) {
            QByteArray out;
            for (const QByteArray& part : parts) {
                out.append(part);
            }
            return out;
        };
        auto ss = [](const QByteArray& s) {
            QByteArray out(1, char(s.size()));
            out.append(s);
            return out;
        };
        auto ls = [](const QByteArray& s) {
            QByteArray out("\x0c");
            const quint32 n = quint32(s.size());
            out.append(char(n & 0xFF));
            out.append(char((n >> 8) & 0xFF));
            out.append(char((n >> 16) & 0xFF));
            out.append(char(n >> 24));
            out.append(s);
            return out;
        };
        const QByteArray item(" DataSet=\"frxdsListe\" DataSetName=\"liste\"");
        const QByteArray ends2("\x00\x00", 2);
        const QByteArray ends3("\x00\x00\x00", 3);
        QTest::newRow("items in lists") << join({ss("Datasets"), "\x01\x01", ls(item), ends3}) << false;
        QTest::newRow("flat long strings") << join({ss("Datasets"), "\x01", ls(item), ends2}) << false;
        QTest::newRow("short strings") << join({ss("Datasets"), "\x01", QByteArray(1, '\x06'), ss(item), ends2})
                                       << false;
        QTest::newRow("after position, before variables")
            << join({ss("Left"), "\x02\x58", ss("Datasets"), "\x01\x01", ls(item), ends2, ss("Variables"),
                     QByteArray("\x01\x00\x00", 3)})
            << false;
        // A length that runs past the end: the names are still found.
        QByteArray broken = join({ss("Datasets"), "\x01\x01", ls(item)});
        broken[12] = char(0x7F);
        QTest::newRow("damaged") << broken << true;
    }

    void propDataDatasetLists()
    {
        QFETCH(QByteArray, stream);
        QFETCH(bool, damaged);
        const QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport PropData=\"" +
                               stream.toHex().toUpper() +
                               "\"><TfrxReportPage Name=\"P\"><TfrxMasterData Name=\"M\" Height=\"20\" Top=\"10\" "
                               "DataSet=\"frxdsListe\"><TfrxMemoView Name=\"A\" Width=\"200\" Height=\"18\" "
                               "Memo.Text=\"[liste.&#34;ADI&#34;]\"/></TfrxMasterData></TfrxReportPage></TfrxReport>";
        const Template t = TemplateReader::read(xml);
        QCOMPARE(t.datasets.size(), size_t(1));
        QCOMPARE(t.datasets[0].second, QStringLiteral("liste"));
        QCOMPARE(t.pages.at(0).bands.at(0).dataSetName, QStringLiteral("liste"));
        QCOMPARE(t.warnings.join(u'\n').contains(QStringLiteral("PropData")), damaged);
        const auto source = listDataset({QStringLiteral("BİR"), QStringLiteral("İKİ")});
        const PreparedReport report = prepareBytes(xml, source.get());
        QCOMPARE(itemsWithText(report.pages.at(0), QStringLiteral("İKİ")).size(), size_t(1));
    }

    void pageNumbersRestartOnAReportPageThatResetsThem()
    {
        const auto source = listDataset({QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A3"),
                                         QStringLiteral("A4"), QStringLiteral("A5")});
        const PreparedReport report = prepare(QStringLiteral("wild/page_numbers.fr3"), source.get());
        QCOMPARE(report.pages.size(), size_t(4));
        QTemporaryDir dir;
        const QString pdf = writePdf(report, dir);
        const QStringList expected{QStringLiteral("Liste 1 / 2"), QStringLiteral("Liste 2 / 2"),
                                   QStringLiteral("Özet 1 / 2"), QStringLiteral("Ek 2 / 2")};
        for (int page = 1; page <= 4; ++page) {
            const QString text = pdfText(pdf, page).simplified();
            QVERIFY2(text.contains(expected.at(page - 1)), qPrintable(QString::number(page) + u' ' + text));
        }
    }

    void pageNumbersRestartWithEachGroup_data()
    {
        QTest::addColumn<bool>("newPage");
        QTest::addColumn<QList<int>>("groupSizes");
        QTest::addColumn<QStringList>("numbers"); // per printed page
        // Nine records fit on a page below the group header.
        QTest::newRow("each group on new pages")
            << true << QList<int>{12, 3, 12}
            << QStringList{QStringLiteral("1 / 2"), QStringLiteral("2 / 2"), QStringLiteral("1 / 1"),
                           QStringLiteral("1 / 2"), QStringLiteral("2 / 2")};
        // A group that begins below the last one's records counts from its next page.
        QTest::newRow("group begins mid-page")
            << false << QList<int>{12, 12}
            << QStringList{QStringLiteral("1 / 2"), QStringLiteral("2 / 2"), QStringLiteral("1 / 1")};
    }

    void pageNumbersRestartWithEachGroup()
    {
        QFETCH(bool, newPage);
        QFETCH(QList<int>, groupSizes);
        QFETCH(QStringList, numbers);
        QStringList names;
        QStringList groups;
        for (int g = 0; g < groupSizes.size(); ++g) {
            for (int i = 0; i < groupSizes.at(g); ++i) {
                names << QStringLiteral("K%1_%2").arg(g + 1).arg(i + 1);
                groups << QString(QChar(u'A' + g));
            }
        }
        const auto source = listDataset(names, groups);
        QByteArray xml = templateBytes(QStringLiteral("wild/group_page_numbers.fr3"));
        if (!newPage) {
            xml.replace("StartNewPage=\"True\"", "StartNewPage=\"False\"");
        }
        const PreparedReport report = prepareBytes(xml, source.get());
        QVERIFY2(report.warnings.isEmpty(), qPrintable(report.warnings.join(u'\n')));
        QTemporaryDir dir;
        const QString pdf = writePdf(report, dir);
        const std::vector<PdfWord> words = pdfWords(pdf);
        // The words of a line of a page, left to right: the header's at its top, the footer's at its bottom.
        auto line = [&](int page, double fromMm, double toMm) {
            std::vector<const PdfWord*> found;
            for (const PdfWord& word : words) {
                if (word.page == page && word.box.top() >= fromMm && word.box.bottom() <= toMm) {
                    found.push_back(&word);
                }
            }
            std::sort(found.begin(), found.end(),
                      [](const PdfWord* a, const PdfWord* b) { return a->box.left() < b->box.left(); });
            QStringList texts;
            for (const PdfWord* word : found) {
                texts << word->text;
            }
            return texts.join(u' ');
        };
        QCOMPARE(int(report.pages.size()), numbers.size());
        for (int page = 1; page <= numbers.size(); ++page) {
            QCOMPARE(line(page, 9, 16), QStringLiteral("Üst ") + numbers.at(page - 1));
            QCOMPARE(line(page, 280, 288), QStringLiteral("Alt ") + numbers.at(page - 1));
        }
        // The groups are where the numbers say: the first records of the second group head page 3.
        QVERIFY(findWord(words, QStringLiteral("K2_1"), newPage ? 3 : 2));
    }

    void framesWithOwnSidesAndGradients()
    {
        MemoryDataSource none(QStringLiteral("liste"), {});
        const PreparedReport report = prepare(QStringLiteral("wild/frames_gradients.fr3"), &none);
        QTemporaryDir dir;
        const QString pdf = writePdf(report, dir);
        constexpr int dpi = 200;
        const QImage page = pdfPage(pdf, 1, dpi);
        QVERIFY(!page.isNull());
        // The box spans 20..100 mm across and 20..60 mm down. Each side in its own colour and width.
        auto column = [&](double x, double y0, double y1, bool (*test)(const QColor&)) {
            int n = 0;
            int all = 0;
            for (double y = y0; y < y1; y += 0.2, ++all) {
                n += test(pixelAt(page, x, y, dpi)) ? 1 : 0;
            }
            return double(n) / all;
        };
        auto row = [&](double y, double x0, double x1, bool (*test)(const QColor&)) {
            int n = 0;
            int all = 0;
            for (double x = x0; x < x1; x += 0.2, ++all) {
                n += test(pixelAt(page, x, y, dpi)) ? 1 : 0;
            }
            return double(n) / all;
        };
        QVERIFY2(column(20.0, 25, 55, reddish) > 0.95, "left side red");
        QVERIFY(column(20.0 + 0.6, 25, 55, reddish) > 0.95); // 6 px wide: 1.6 mm, half of it inside
        QVERIFY(column(20.0 + 1.2, 25, 55, reddish) < 0.05);
        QVERIFY2(row(20.0, 25, 95, greenish) > 0.95, "top side green");
        QVERIFY2(column(100.0, 25, 55, bluish) > 0.95, "right side blue");
        // The bottom keeps the frame's own style: a dotted dark line, with gaps.
        const double bottomDark = row(60.0, 25, 95, dark);
        QVERIFY2(bottomDark > 0.25 && bottomDark < 0.85, qPrintable(QString::number(bottomDark)));
        QVERIFY(row(60.0, 25, 95, reddish) == 0 && row(60.0, 25, 95, bluish) == 0);

        // Horizontal gradient from red (left) to blue (right) over 20..100 x 80..100 mm.
        const QColor left = pixelAt(page, 21, 90, dpi);
        const QColor middle = pixelAt(page, 60, 90, dpi);
        const QColor right = pixelAt(page, 99, 90, dpi);
        QVERIFY2(reddish(left) && bluish(right), qPrintable(left.name() + u' ' + right.name()));
        QVERIFY(middle.red() > 60 && middle.blue() > 60 && middle.red() < 200 && middle.blue() < 200);
        QVERIFY(std::abs(pixelAt(page, 21, 81, dpi).red() - left.red()) < 10); // the same down a column
        // Vertical gradient from green (top) to black (bottom) over 110..190 x 80..120 mm.
        const QColor top = pixelAt(page, 150, 81, dpi);
        const QColor bottom = pixelAt(page, 150, 119, dpi);
        QVERIFY2(top.green() > 230 && bottom.green() < 25, qPrintable(top.name() + u' ' + bottom.name()));
        QVERIFY(std::abs(pixelAt(page, 111, 100, dpi).green() - pixelAt(page, 189, 100, dpi).green()) < 10);
        // A text object's elliptic gradient fill: red at its centre, white at its edges (20..100 x 110..140).
        QVERIFY2(reddish(pixelAt(page, 60, 125, dpi)), qPrintable(pixelAt(page, 60, 125, dpi).name()));
        QVERIFY(white(pixelAt(page, 20.5, 110.5, dpi)));
        const QColor halfway = pixelAt(page, 40, 125, dpi);
        QVERIFY(halfway.green() > 60 && halfway.green() < 220);

        // Saved and opened again, the sides and gradients are kept.
        const PreparedReport reopened = PreparedFile::fromBytes(PreparedFile::toBytes(report));
        QTemporaryDir again;
        const QImage page2 = pdfPage(writePdf(reopened, again), 1, dpi);
        QCOMPARE(page2.size(), page.size());
        for (const QPointF& at :
             {QPointF(20, 40), QPointF(60, 20), QPointF(100, 40), QPointF(21, 90), QPointF(60, 125)}) {
            QCOMPARE(pixelAt(page2, at.x(), at.y(), dpi), pixelAt(page, at.x(), at.y(), dpi));
        }
    }

    void dropShadowsAlongTheRightAndBottom()
    {
        MemoryDataSource none(QStringLiteral("liste"), {});
        const PreparedReport report = prepare(QStringLiteral("wild/drop_shadow.fr3"), &none);
        QVERIFY2(report.warnings.isEmpty(), qPrintable(report.warnings.join(u'\n')));
        QTemporaryDir dir;
        const QString pdf = writePdf(report, dir);
        constexpr int dpi = 200;
        const QImage page = pdfPage(pdf, 1, dpi);
        QVERIFY(!page.isNull());
        auto share = [&](const QRectF& area, bool (*test)(const QColor&)) {
            int n = 0;
            int all = 0;
            for (double y = area.top(); y < area.bottom(); y += 0.25) {
                for (double x = area.left(); x < area.right(); x += 0.25, ++all) {
                    n += test(pixelAt(page, x, y, dpi)) ? 1 : 0;
                }
            }
            return double(n) / std::max(1, all);
        };
        auto cyan = [](const QColor& c) { return c.red() < 60 && c.green() > 200 && c.blue() > 200; };
        // An 80 x 40 mm box at 20, 20 with an 8 mm red shadow: the box is 72 x 32 mm, the strips 8 mm wide
        // down its right side from 28 mm and along its bottom from 28 mm across.
        QVERIFY2(share(QRectF(93, 29, 6, 30), reddish) > 0.98, "right strip");
        QVERIFY2(share(QRectF(29, 53, 62, 6), reddish) > 0.98, "bottom strip");
        QVERIFY2(share(QRectF(93, 21, 6, 6), white) > 0.98, "above the right strip");
        QVERIFY2(share(QRectF(21, 53, 6, 6), white) > 0.98, "left of the bottom strip");
        QVERIFY2(share(QRectF(22, 22, 68, 28), cyan) > 0.7, "the box's fill");
        QCOMPARE(share(QRectF(22, 22, 68, 28), reddish), 0.0);
        // Its frame is on the smaller box: a dark column at 92 mm, none at 100 mm above the strip.
        QVERIFY(share(QRectF(91.8, 22, 0.3, 28), dark) > 0.8);
        QCOMPARE(share(QRectF(99.6, 21, 0.3, 6), dark), 0.0);
        const std::vector<PdfWord> words = pdfWords(pdf);
        const PdfWord* boxed = findWord(words, QStringLiteral("GÖLGELİ"));
        QVERIFY(boxed && boxed->box.left() > 20 && boxed->box.top() > 20 && boxed->box.bottom() < 52);

        // The designer's default: 4 px of black under a 80 x 20 mm box at 20, 80.
        QVERIFY2(share(QRectF(99.3, 82, 0.5, 16), dark) > 0.95, "default right strip");
        QVERIFY2(share(QRectF(22, 99.3, 74, 0.5), dark) > 0.95, "default bottom strip");
        QCOMPARE(share(QRectF(99.3, 80.2, 0.5, 0.6), dark), 0.0);

        // A box that grows to its eight lines takes its shadow down with it.
        const PdfWord* last = findWord(words, QStringLiteral("SEKİZ"));
        QVERIFY(last);
        QVERIFY2(last->box.bottom() > 50, qPrintable(QString::number(last->box.bottom())));
        QVERIFY2(share(QRectF(186.5, 30, 3, last->box.bottom() - 30), bluish) > 0.95, "the grown right strip");
        QVERIFY2(share(QRectF(120, last->box.bottom() + 1.5, 60, 1.5), bluish) > 0.95, "the grown bottom strip");
        QCOMPARE(share(QRectF(112, 21, 60, last->box.bottom() - 21), bluish), 0.0);

        // A picture without a frame casts its shadow too (40 x 20 mm at 20, 110; 4 mm green).
        QVERIFY2(share(QRectF(56.5, 115, 3, 14), greenish) > 0.95, "the picture's right shadow");
        QVERIFY2(share(QRectF(25, 126.5, 30, 3), greenish) > 0.95, "the picture's bottom shadow");

        // Saved and opened again, the shadows are where they were.
        const PreparedReport reopened = PreparedFile::fromBytes(PreparedFile::toBytes(report));
        QTemporaryDir again;
        const QImage page2 = pdfPage(writePdf(reopened, again), 1, dpi);
        for (const QPointF& at : {QPointF(96, 40), QPointF(60, 56), QPointF(99.5, 90), QPointF(58, 120)}) {
            QCOMPARE(pixelAt(page2, at.x(), at.y(), dpi), pixelAt(page, at.x(), at.y(), dpi));
        }

        // Shadows the engine does not draw, on a band and on a table's cell, are named.
        const Template shadowed = TemplateReader::read(
            "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><TfrxReport><TfrxReportPage Name=\"P\">"
            "<TfrxMasterData Name=\"Bant\" Height=\"40\" "
            "Frame.DropShadow=\"True\"><TfrxTableObject Name=\"Tablo\" Width=\"100\" Height=\"20\">"
            "<TfrxTableColumn Name=\"S\" Width=\"100\"/><TfrxTableRow Name=\"R\" Height=\"20\">"
            "<TfrxTableCell Name=\"Hucre\" Frame.DropShadow=\"True\" Text=\"x\"/></TfrxTableRow>"
            "</TfrxTableObject><TfrxMemoView Name=\"Vurgulu\" Width=\"100\" Height=\"20\" Text=\"y\">"
            "<Highlights><item Condition=\"1 = 1\" ApplyFrame=\"True\" Frame.DropShadow=\"True\"/></Highlights>"
            "</TfrxMemoView></TfrxMasterData></TfrxReportPage></TfrxReport>");
        const QString named = shadowed.warnings.join(u'\n');
        QVERIFY2(named.contains(QStringLiteral("Bandın gölgesi basılmadı: Bant")), qPrintable(named));
        QVERIFY2(named.contains(QStringLiteral("Tablo hücresinin gölgesi basılmadı: Hucre")), qPrintable(named));
        QVERIFY2(named.contains(QStringLiteral("Vurgunun gölgesi basılmadı: Vurgulu")), qPrintable(named));
    }

    void barcodesAsDesigned()
    {
        MemoryDataSource none(QStringLiteral("liste"), {});
        const PreparedReport report = prepare(QStringLiteral("wild/barcodes.fr3"), &none);
        // The stored check digit 2 is wrong: the code prints with 1 and says so.
        QVERIFY2(hasWarning(report, QStringLiteral("2 yerine 1")), qPrintable(report.warnings.join(u'\n')));
        QTemporaryDir dir;
        const QString pdf = writePdf(report, dir);
        constexpr int dpi = 300;
        const QImage page = pdfPage(pdf, 1, dpi);
        const QImage ean =
            page.copy(QRectF(10 * dpi / 25.4, 15 * dpi / 25.4, 80 * dpi / 25.4, 45 * dpi / 25.4).toRect());
        const QStringList read = zbar(ean);
        QVERIFY2(read.contains(QStringLiteral("EAN-13:4006381333931")), qPrintable(read.join(u'\n')));
        QVERIFY(pdfText(pdf).contains(QStringLiteral("4006381333931")));

        // QR at 4 px a module: 21 modules are 84 px (22.2 mm), not the 80 mm box.
        const QRectF box(20, 80, 80, 80);
        const QImage qr = page.copy(
            QRectF(box.left() * dpi / 25.4, box.top() * dpi / 25.4, box.width() * dpi / 25.4, box.height() * dpi / 25.4)
                .toRect());
        int minX = qr.width(), maxX = -1, minY = qr.height(), maxY = -1;
        for (int y = 0; y < qr.height(); ++y) {
            for (int x = 0; x < qr.width(); ++x) {
                if (dark(qr.pixelColor(x, y))) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                }
            }
        }
        const double widthMm = (maxX - minX + 1) * 25.4 / dpi;
        const double heightMm = (maxY - minY + 1) * 25.4 / dpi;
        QVERIFY2(std::abs(widthMm - 84 / kPxPerMm) < 0.3 && std::abs(heightMm - 84 / kPxPerMm) < 0.3,
                 qPrintable(QStringLiteral("%1 x %2 mm").arg(widthMm).arg(heightMm)));
        QVERIFY(minX * 25.4 / dpi < 0.3 && minY * 25.4 / dpi < 0.3); // from the object's corner
        QImage quiet(qr.width() + 200, qr.height() + 200, QImage::Format_RGB32);
        quiet.fill(Qt::white);
        QPainter(&quiet).drawImage(100, 100, qr);
        QVERIFY2(zbar(quiet).contains(QStringLiteral("QR-Code:RUDUZAV")), qPrintable(zbar(quiet).join(u'\n')));
    }

    void picturesFromFiles()
    {
        // Relative links are taken from the program's folder.
        const QDir programDir(QCoreApplication::applicationDirPath());
        const QString folder = QStringLiteral("resim_%1").arg(QCoreApplication::applicationPid());
        QVERIFY(programDir.mkpath(folder));
        const QString red = programDir.filePath(folder + QStringLiteral("/kirmizi.png"));
        writePicture(red, Qt::red);
        QTemporaryDir dir;
        const QString blue = dir.filePath(QStringLiteral("mavi.png"));
        writePicture(blue, Qt::blue);
        const QString notPicture = dir.filePath(QStringLiteral("yazi.png"));
        {
            QFile file(notPicture);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("bu bir resim değil\n");
        }
        MemoryDataSource none(QStringLiteral("liste"), {});
        struct Case
        {
            QString link;
            QString script;
            bool (*first)(const QColor&);
            bool (*second)(const QColor&);
            QString warning;
        };
        const QString relative = folder + QStringLiteral("\\kirmizi.png"); // as a Windows designer writes it
        const std::vector<Case> cases = {
            {relative, QStringLiteral("begin Betikle.Picture.LoadFromFile('%1'); end.").arg(blue), reddish, bluish, {}},
            {relative, QStringLiteral("begin Betikle.FileLink := '%1'; end.").arg(blue), reddish, bluish, {}},
            {blue, QStringLiteral("begin end."), bluish, white, {}},
            {dir.filePath(QStringLiteral("yok.png")), QStringLiteral("begin end."), white, white,
             QStringLiteral("dosya bulunamadı")},
            {notPicture, QStringLiteral("begin end."), white, white, QStringLiteral("resim dosyası değil")},
#ifdef Q_OS_WIN
            {dir.path(), QStringLiteral("begin end."), white, white, QStringLiteral("sıradan bir dosya değil")},
#else
            {QStringLiteral("/dev/zero"), QStringLiteral("begin end."), white, white,
             QStringLiteral("sıradan bir dosya değil")},
#endif
            {QStringLiteral("\\\\sunucu\\paylasim\\logo.png"), QStringLiteral("begin end."), white, white,
             QStringLiteral("ağ paylaşımı")},
            {QStringLiteral("http://example.com/logo.png"), QStringLiteral("begin end."), white, white,
             QStringLiteral("adresler açılmaz")},
        };
        for (const Case& c : cases) {
            const PreparedReport report = prepareBytes(pictureTemplate(c.link, c.script), &none);
            const QString all = report.warnings.join(u'\n');
            if (c.warning.isEmpty()) {
                QVERIFY2(!hasWarning(report, QStringLiteral("Resim")), qPrintable(c.link + u'\n' + all));
            } else {
                QVERIFY2(hasWarning(report, c.warning) && hasWarning(report, QStringLiteral("Bagli")),
                         qPrintable(c.link + u'\n' + all));
            }
            QTemporaryDir out;
            const QImage page = pdfPage(writePdf(report, out), 1, 100);
            // The first picture fills 10..50 x 10..30 mm, the second 10..50 x 40..60 mm.
            const QColor first = pixelAt(page, 30, 20, 100);
            const QColor second = pixelAt(page, 30, 50, 100);
            QVERIFY2(c.first(first) && c.second(second),
                     qPrintable(c.link + u' ' + first.name() + u' ' + second.name()));
        }
        QVERIFY(QDir(programDir.filePath(folder)).removeRecursively());
    }

    void inheritedTemplatesMergeWithTheirParent()
    {
        const auto source = listDataset({QStringLiteral("AYŞE"), QStringLiteral("İSMAİL")},
                                        {QStringLiteral("G1"), QStringLiteral("G2")});
        const PreparedReport report = prepareFile(wild(QStringLiteral("inherit_child.fr3")), source.get());
        QVERIFY2(report.warnings.isEmpty(), qPrintable(report.warnings.join(u'\n')));
        QTemporaryDir dir;
        const QString pdf = writePdf(report, dir);
        const QString text = pdfText(pdf);
        const std::vector<PdfWord> words = pdfWords(pdf);
        // The parent's bands and objects print; the child's changes and additions too.
        QVERIFY2(text.contains(QStringLiteral("TÜRETİLMİŞ ANTET")), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("HASTANE ANTETİ")));
        QVERIFY(text.contains(QStringLiteral("Patoloji listesi")));
        QVERIFY(text.contains(QStringLiteral("Ana şablonun alt bilgisi")));
        QVERIFY(text.contains(QStringLiteral("Grup: G2")));
        QVERIFY(text.contains(QStringLiteral("Kayıt sayısı: 2")));
        const PdfWord* a = findWord(words, QStringLiteral("AYŞE"));
        const PdfWord* b = findWord(words, QStringLiteral("İSMAİL"));
        QVERIFY(a && b);
        QVERIFY2(std::abs((b->box.top() - a->box.top()) - 24 / kPxPerMm) < 0.3, "the child's band height");
        const PdfWord* footer = findWord(words, QStringLiteral("alt"));
        QVERIFY(footer && footer->box.top() > 250);
    }

    void inheritedTemplatesWithoutTheirParent_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("printed");
        QTest::newRow("missing") << QStringLiteral("inherit_orphan.fr3")
                                 << QStringLiteral("Üst şablon bulunamadı: C:\\Raporlar\\YokBoyle.fr3")
                                 << QStringLiteral("Yalnız kendi nesnesi");
        QTest::newRow("cycle") << QStringLiteral("inherit_cycle_a.fr3") << QStringLiteral("birbirinden türetilmiş")
                               << QString();
    }

    void inheritedTemplatesWithoutTheirParent()
    {
        QFETCH(QString, file);
        QFETCH(QString, warning);
        QFETCH(QString, printed);
        MemoryDataSource none(QStringLiteral("liste"), {});
        const PreparedReport report = prepareFile(wild(file), &none);
        QVERIFY2(hasWarning(report, warning), qPrintable(report.warnings.join(u'\n')));
        if (!printed.isEmpty()) {
            QCOMPARE(itemsWithText(report.pages.at(0), printed).size(), size_t(1));
        }
        // Loaded from bytes with no way to find parents, the same warning.
        QFile bytes(wild(file));
        QVERIFY(bytes.open(QIODevice::ReadOnly));
        const Template t = TemplateReader::read(bytes.readAll());
        QVERIFY(t.warnings.join(u'\n').contains(QStringLiteral("Üst şablon bulunamadı")));
    }
};

QTEST_MAIN(WildTemplatesTest)
#include "wildtemplates_test.moc"
