// Prepared files from elsewhere, opened as the preview opens them, in a child process with a capped address
// space and a generous time limit: a file that reads local files, blocks, or exhausts memory or time fails
// here. The cap needs Linux (setrlimit between fork and exec); elsewhere the cases still run uncapped.
#include "common/error.h"
#include "common/sealedtextdocument.h"
#include "report/engine/imageexport.h"
#include "report/engine/preparedfile.h"
#include "report/engine/richtext.h"
#include "report/preview/reportpreview.h"
#include "tests/support/hostile/cappedchild.h"
#include "tests/support/hostile/hostileinput.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextStream>
#include <QtTest>
#include <cstdio>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif

using namespace ruduzav;
using namespace ruduzav::report;

namespace {

// The child gets far more than the budgets it is held to (the benchmarks measure those): a file that
// escapes them by an order of magnitude dies here instead of passing.
constexpr qint64 kChildAddressSpace = 2LL * 1024 * 1024 * 1024;
// Handed to runCapped with the address-space cap for every child run: 120000 ms, two minutes for
// one file to open, paint and, where asked, save again.
constexpr int kChildTimeoutMs = 120000;

using test::hostile::pngOf;

// Forwards to the shared builder so data rows give only the HTML; resources default to none, so
// every name the HTML uses in namedResourcesAreNeverOpened is one the file does not hold.
QByteArray fileWithHtml(const QString& html, const QByteArray& resources = {})
{
    return test::hostile::preparedFileWithHtml(html, resources);
}

// Writes data under name in the temporary directory and returns the full path; opening write-only
// replaces whatever an earlier row left under the same name. A failed open or a short write ends
// the whole run through qFatal, so no case goes on to judge a missing or partial file.
QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& data)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

// Counts strongly red pixels: red above 200, green and blue below 60. Qt::red (255, 0, 0) counts;
// the fills used in the size cases, (0, 90, 200) and (200, 90, 0), do not, since 200 is not above
// 200. The pictures that must never show are filled red, so any count above zero means one was
// drawn.
int redPixels(const QImage& image)
{
    int red = 0;
    for (int y = 0; y < image.height(); ++y) {
        // Each scan line is read as 32-bit QRgb values, so the image has to be in a 32-bit format
        // such as the Format_RGB32 images built here.
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The true of the comparison adds one to the count.
            red += qRed(line[x]) > 200 && qGreen(line[x]) < 60 && qBlue(line[x]) < 60;
        }
    }
    return red;
}

// The child: opens a prepared file the way the preview does (pages painted, thumbnails filled), prints
// what it saw and optionally saves the file again.
int openInChild(const QStringList& args)
{
    // Runs in the child process: args holds the file path and, optionally, a path to save the
    // report to again. Results go line by line to stdout for the parent: a lone REFUSED line when
    // loading fails, otherwise WARNING lines, then PAGES, RED and a final OK.
    QTextStream out(stdout);
    PreparedReport report;
    try {
        // Both error types a load can raise become a REFUSED line and exit code 0, so a refused
        // file is a clean ending, not a failing child; nothing is printed before this, so REFUSED
        // is then the very first output, which endedWell relies on.
        report = PreparedFile::load(args.value(0));
    } catch (const Error& error) {
        out << "REFUSED " << error.message() << "\n";
        return 0;
    } catch (const LayerError& error) {
        out << "REFUSED " << error.message() << "\n";
        return 0;
    }
    int red = 0;
    // Only the first ten pages are painted as 800 x 1100 thumbnails, so a file of 5000 pages costs
    // ten renders here; the preview's own thumbnails come later.
    for (size_t i = 0; i < report.pages.size() && i < 10; ++i) {
        red += redPixels(ImageExport::renderThumbnail(report.pages[i], QSize(800, 1100)));
    }
    for (const QString& warning : std::as_const(report.warnings)) {
        out << "WARNING " << warning << "\n";
    }
    // The page count is taken now because the report is moved into the preview below and must not
    // be read afterwards.
    const size_t pages = report.pages.size();
    // Saving runs before the move, from the report exactly as loading kept it.
    if (args.size() > 1) {
        PreparedFile::save(report, args.at(1));
    }
    ReportPreview preview(std::move(report));
    preview.resize(1000, 800);
    preview.show();
    // If the preview has a child action named actKucukResimler it is triggered; with processEvents
    // and grab this makes the preview lay out and paint inside the capped process, so painting
    // meets the same limits as loading.
    const auto actions = preview.findChildren<QAction*>(QStringLiteral("actKucukResimler"));
    if (!actions.isEmpty()) {
        actions.first()->trigger();
    }
    QApplication::processEvents();
    preview.grab();
    // OK comes last, on its own line after RED, so "\nOK\n" in the output means every step above
    // finished.
    out << "PAGES " << pages << "\n";
    out << "RED " << red << "\n";
    out << "OK\n";
    return 0;
}

} // namespace

// Each case writes a file into m_dir and relaunches this same executable with --child-open, so
// loading, painting and saving happen under the caps while the checks run here.
class HostilePreparedTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Builds the child's arguments, adding the resave path only when one is given, and runs it
    // with kChildAddressSpace and kChildTimeoutMs. An unfinished, crashed or non-zero ending is
    // logged with the last 2000 bytes of the child's error output; the outcome itself is returned
    // unjudged for endedWell and the case's checks.
    test::ChildOutcome open(const QString& path, const QString& resaveTo = QString())
    {
        QStringList args{QStringLiteral("--child-open"), path};
        if (!resaveTo.isEmpty()) {
            args << resaveTo;
        }
        const test::ChildOutcome outcome =
            test::runCapped(QCoreApplication::applicationFilePath(), args, kChildAddressSpace, kChildTimeoutMs);
        qInfo("child ended after %lld ms", outcome.elapsedMs);
        if (!outcome.finished || outcome.crashed || outcome.exitCode != 0) {
            qWarning("child: finished %d crashed %d exit %d after %lld ms\n%s", outcome.finished, outcome.crashed,
                     outcome.exitCode, outcome.elapsedMs, outcome.errors.right(2000).constData());
        }
        return outcome;
    }

    // A run ended well only if the child started, finished, did not crash, exited 0, and either
    // reached the final OK line or was refused at the very start; a REFUSED anywhere later does
    // not count.
    static bool endedWell(const test::ChildOutcome& outcome)
    {
        return outcome.started && outcome.finished && !outcome.crashed && outcome.exitCode == 0 &&
               (outcome.output.contains("\nOK\n") || outcome.output.startsWith("REFUSED "));
    }

private Q_SLOTS:
    // Every case writes into this directory, which is removed with the test object.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // A picture named by a local path is neither painted nor carried into the file when it is saved again;
    // devices, pipes and shares named as pictures or style sheets are never opened. Each is named in a warning.
    void namedResourcesAreNeverOpened_data()
    {
        // Each row pairs HTML that names something outside the file with the text the child's
        // warning must contain to show which name it refused.
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("named");

        // The red picture really exists on disk, so a lookup of its path would succeed: RED 0 then
        // shows that no lookup happened, not that one failed.
        QImage secret(60, 60, QImage::Format_RGB32);
        secret.fill(Qt::red);
        const QString picture = write(m_dir, QStringLiteral("secret.png"), pngOf(secret));
        const QString url = QUrl::fromLocalFile(picture).toString();
        QTest::newRow("local path")
            << QStringLiteral("<p>a<img src=\"%1\" width=\"60\" height=\"60\"></p>").arg(picture) << picture;
        QTest::newRow("file url") << QStringLiteral("<p>a<img src=\"%1\"></p>").arg(url) << url;
        // secret.png sits next to named.fp3 in m_dir, so resolving the bare name against the
        // opened file's folder would find the red picture.
        QTest::newRow("relative") << QStringLiteral("<p>a<img src=\"secret.png\"></p>") << QStringLiteral("secret.png");
        // Reading /dev/zero never ends, so opening it as a picture or a style sheet would run the
        // child into its memory or time cap.
        QTest::newRow("device as picture")
            << QStringLiteral("<p>a<img src=\"/dev/zero\"></p>") << QStringLiteral("/dev/zero");
        QTest::newRow("device as style sheet")
            << QStringLiteral("<html><head><link rel=\"stylesheet\" type=\"text/css\" "
                              "href=\"/dev/zero\"></head><body>a</body></html>")
            << QStringLiteral("/dev/zero");
        // Only the host part has to appear in the warning.
        QTest::newRow("share") << QStringLiteral("<p>a<img src=\"\\\\\\\\host\\\\share\\\\x.png\"></p>")
                               << QStringLiteral("host");
        // A picture inlined as a data URL is not held by the file either; the warning must show
        // "data:" rather than the whole encoded picture.
        QTest::newRow("data url") << QStringLiteral("<p>a<img src=\"data:image/png;base64,%1\"></p>")
                                         .arg(QString::fromLatin1(pngOf(secret).toBase64()))
                                  << QStringLiteral("data:");
#if defined(Q_OS_UNIX)
        // Opening a FIFO for reading blocks until some process opens it for writing, and none
        // does, so any read would hang the child until its time limit.
        const QString fifo = m_dir.filePath(QStringLiteral("pipe.png"));
        // mkfifo returns 0 on success; otherwise the data function fails and no row runs.
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QTest::newRow("named pipe") << QStringLiteral("<p>a<img src=\"%1\"></p>").arg(fifo) << fifo;
        QTest::newRow("named pipe as style sheet")
            << QStringLiteral(
                   "<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"%1\"></head><body>a</body></html>")
                   .arg(fifo)
            << fifo;
#endif
    }

    void namedResourcesAreNeverOpened()
    {
        QFETCH(QString, html);
        QFETCH(QString, named);
        const QString path = write(m_dir, QStringLiteral("named.fp3"), fileWithHtml(html));
        // The resave target is deleted first so a file left by an earlier row cannot pass the
        // checks below; if the child never saves, the open near the end fails.
        const QString resaved = m_dir.filePath(QStringLiteral("resaved.fp3"));
        QFile::remove(resaved);
        const test::ChildOutcome outcome = open(path, resaved);
        QVERIFY2(endedWell(outcome), outcome.output.constData());
        // None of the up to ten thumbnails may hold a red pixel.
        QVERIFY2(outcome.output.contains("RED 0\n"), outcome.output.constData());
        QVERIFY2(outcome.output.contains(("WARNING Zengin metin dosyada olmayan bir kaynağı istiyor; gösterilmedi: ")),
                 outcome.output.constData());
        // Decoded as UTF-8 because the warning has non-ASCII letters; the refused name must appear
        // in the output.
        QVERIFY2(QString::fromUtf8(outcome.output).contains(named), outcome.output.constData());
        QFile again(resaved);
        QVERIFY(again.open(QIODevice::ReadOnly));
        // The resaved file must contain no resource element, so the refused picture was not
        // fetched and embedded while saving.
        QVERIFY2(!again.readAll().contains("<resource"), "a picture the file never held was written into it");
    }

    // The same text in the program's other rich text documents: the report viewer (a text edit) and a
    // document the engine builds.
    void textEditsAndEngineDocumentsOpenNothing()
    {
        QImage secret(40, 40, QImage::Format_RGB32);
        secret.fill(Qt::red);
        const QString picture = write(m_dir, QStringLiteral("viewer.png"), pngOf(secret));
        const QString html = QStringLiteral("<p><img src=\"%1\"></p>").arg(picture);

        // The text edit gets a SealedTextDocument installed before any HTML goes in; inserting
        // HTML that names the red file must leave its painted surface free of red.
        QTextEdit edit;
        SealedTextDocument::install(&edit);
        edit.resize(200, 200);
        edit.insertHtml(html);
        QCOMPARE(redPixels(edit.grab().toImage()), 0);

        // A document from RichText::fromText, laid out at width 200 and drawn onto a white 300 x
        // 300 image, must refuse the same name.
        auto doc = RichText::fromText(QStringLiteral("x"));
        QTextCursor(doc.get()).insertHtml(html);
        RichText::layout(doc.get(), 200);
        QImage page(300, 300, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        doc->drawContents(&painter);
        painter.end();
        QCOMPARE(redPixels(page), 0);
        // That document must be a SealedTextDocument whose refusedResources is exactly the one
        // path.
        const auto* sealed = dynamic_cast<SealedTextDocument*>(doc.get());
        QVERIFY(sealed);
        QCOMPARE(sealed->refusedResources(), QStringList{picture});

        // Pictures the document holds itself are drawn.
        QTextDocument* own = doc.get();
        // A picture added with addResource under the name "own" belongs to the document and is
        // drawn: of its 40 x 40 = 1600 pixels, more than 1000 red ones must appear on the page
        // filled white again.
        own->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("own")), secret);
        QTextCursor(own).insertHtml(QStringLiteral("<img src=\"own\">"));
        RichText::layout(own, 200);
        page.fill(Qt::white);
        // The painter was ended above, so it is begun again on the same page.
        painter.begin(&page);
        own->drawContents(&painter);
        painter.end();
        QVERIFY(redPixels(page) > 1000);
    }

    // Pictures and paper that would take gigabytes are brought down to what the page needs or refused with
    // a message; a file that opens shows its pages.
    void memoryStaysBounded_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("opens");

        // A large picture of one colour compresses to almost nothing.
        QImage large(5600, 5600, QImage::Format_RGB32);
        large.fill(QColor(0, 90, 200));
        const QByteArray png = pngOf(large).toBase64();
        QByteArray small = "<preparedreport version=\"1\"><page>";
        QByteArray pageSized = small;
        // Ten items of 20 x 20 at y = 10, 35, ..., 235; this file must open.
        for (int i = 0; i < 10; ++i) {
            small += "<item kind=\"2\" x=\"10\" y=\"" + QByteArray::number(10 + i * 25) +
                     "\" w=\"20\" h=\"20\" image=\"" + png + "\"/>";
        }
        // Forty items of 210 x 297 would at full size add up to 40 * 125440000 bytes, about 5 GB,
        // beyond the child's 2 GB cap; this file must be refused with a message.
        for (int i = 0; i < 40; ++i) {
            pageSized += "<item kind=\"2\" x=\"0\" y=\"0\" w=\"210\" h=\"297\" image=\"" + png + "\"/>";
        }
        QTest::newRow("ten pictures in small places") << small + "</page></preparedreport>" << true;
        QTest::newRow("forty page-sized pictures") << pageSized + "</page></preparedreport>" << false;

        // Ten resources, p and q1 to q9, each hold the large picture while the HTML shows only p
        // at 50 x 50; this file must still be refused.
        QByteArray resources;
        for (int i = 0; i < 10; ++i) {
            resources += "<resource name=\"" + (i == 0 ? QByteArray("p") : "q" + QByteArray::number(i)) + "\" png=\"" +
                         png + "\"/>";
        }
        QTest::newRow("ten pictures in a rich text")
            << fileWithHtml(QStringLiteral("<p><img src=\"p\" width=\"50\" height=\"50\"></p>"), resources) << false;

        // Rich text kept as RTF: two 2000 x 2000 pictures (16 MB each decoded) in each of ten documents.
        QImage square(2000, 2000, QImage::Format_RGB32);
        square.fill(QColor(200, 90, 0));
        // Each picture goes in as an RTF pict group with its PNG bytes in hex; every document
        // holds two.
        const QByteArray pict = "{\\pict\\pngblip\\picw2000\\pich2000 " + pngOf(square).toHex() + "}";
        const QByteArray rtf = "{\\rtf1\\ansi " + pict + pict + "\\par}";
        QByteArray rtfDocuments = "<preparedreport version=\"1\">";
        QByteArray rtfItems;
        for (int i = 0; i < 10; ++i) {
            // Ten documents with ids 0 to 9, each placed by one item at y = 1, 21, ..., 181:
            // twenty 16 MB pictures in all, and the file must be refused, while one such document
            // alone must open.
            rtfDocuments += "<document id=\"" + QByteArray::number(i) +
                            "\" font=\"Arial,10,-1,5,400,0,0,0,0,0,0,0,0,0,0,1\" width=\"600\" rtf=\"" +
                            rtf.toBase64() + "\"/>";
            rtfItems += "<item kind=\"1\" x=\"1\" y=\"" + QByteArray::number(1 + i * 20) +
                        "\" w=\"100\" h=\"20\" document=\"" + QByteArray::number(i) + "\"/>";
        }
        QTest::newRow("pictures in rich texts kept as RTF")
            << rtfDocuments + "<page>" + rtfItems + "</page></preparedreport>" << false;
        QTest::newRow("one document of them") << test::hostile::preparedFileWithRtf(rtf) << true;

        QByteArray hugePaper = "<preparedreport version=\"1\">";
        QByteArray largestPaper = hugePaper;
        QByteArray manyPages = hugePaper;
        // One hundred pages of each size: 100000 x 100000 must be refused, 5000 x 5000 must open.
        for (int i = 0; i < 100; ++i) {
            hugePaper += "<page width=\"100000\" height=\"100000\"><item kind=\"4\" x=\"1\" y=\"1\" w=\"99000\" "
                         "h=\"99000\"/></page>";
            largestPaper += "<page width=\"5000\" height=\"5000\"><item kind=\"4\" x=\"1\" y=\"1\" w=\"4990\" "
                            "h=\"4990\"/></page>";
        }
        // 5000 small pages must open; openInChild paints ten of them and the preview's thumbnails
        // are turned on as well.
        for (int i = 0; i < 5000; ++i) {
            manyPages += "<page><item kind=\"0\" x=\"10\" y=\"10\" w=\"100\" h=\"10\" text=\"sayfa\"/></page>";
        }
        QTest::newRow("paper beyond the template cap") << hugePaper + "</preparedreport>" << false;
        QTest::newRow("largest paper, thumbnails") << largestPaper + "</preparedreport>" << true;
        QTest::newRow("many pages, thumbnails") << manyPages + "</preparedreport>" << true;
    }

    void memoryStaysBounded()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, opens);
        const test::ChildOutcome outcome = open(write(m_dir, QStringLiteral("memory.fp3"), file));
        QVERIFY2(endedWell(outcome), outcome.output.left(2000).constData());
        if (opens) {
            QVERIFY2(outcome.output.contains("\nOK\n"), outcome.output.left(2000).constData());
        } else {
            // A refusal must be the load error's message: this prefix first and an exclamation
            // mark last once the trailing newline is trimmed.
            QVERIFY2(outcome.output.startsWith("REFUSED Hazırlanmış rapor dosyası okunamadı: "),
                     outcome.output.constData());
            QVERIFY(outcome.output.trimmed().endsWith('!'));
        }
    }

    // Deep nesting of any element is refused before the document reader sees it; long words are laid out
    // in time proportional to their length.
    void timeStaysBounded_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("opens");
        // 100000 opening divs with their closing tags must be refused.
        QTest::newRow("100000 nested divs")
            << fileWithHtml(QStringLiteral("<div>").repeated(100000) + QStringLiteral("x") +
                            QStringLiteral("</div>").repeated(100000))
            << false;
        // With no closing tags each span stays open inside the one before, so this nests 100000
        // deep too.
        QTest::newRow("100000 unclosed spans")
            << fileWithHtml(QStringLiteral("<span>").repeated(100000) + QStringLiteral("x")) << false;
        // Each level of tables in tables doubles the layout's time: 24 levels would take hours.
        QTest::newRow("24 nested tables")
            << fileWithHtml(QStringLiteral("<table border=\"1\"><tr><td>").repeated(24) + QStringLiteral("x") +
                            QStringLiteral("</td></tr></table>").repeated(24))
            << false;
        // 150 nested divs must open.
        QTest::newRow("nesting a report has")
            << fileWithHtml(QStringLiteral("<div>").repeated(150) + QStringLiteral("x") +
                            QStringLiteral("</div>").repeated(150))
            << true;
        // A single word of 200000 letters, in rich text and in a memo 15 wide, must both open
        // within the time limit.
        QTest::newRow("200000-character word in a rich text")
            << fileWithHtml(QStringLiteral("<p>") + QString(200000, u'W') + QStringLiteral("</p>")) << true;
        QTest::newRow("200000-character word in a narrow memo")
            << "<preparedreport version=\"1\"><page><item kind=\"0\" x=\"10\" y=\"10\" w=\"15\" h=\"270\" text=\"" +
                   QByteArray(200000, 'W') + "\"/></page></preparedreport>"
            << true;
    }

    void timeStaysBounded()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, opens);
        const test::ChildOutcome outcome = open(write(m_dir, QStringLiteral("time.fp3"), file));
        QVERIFY2(endedWell(outcome), outcome.output.left(2000).constData());
        // A refused file must not print OK and an opened one must; endedWell has already accepted
        // either ending.
        QCOMPARE(outcome.output.contains("\nOK\n"), opens);
    }

    // What the program writes it reads back: a report with more warnings than a file holds keeps the first
    // ones and says how many more there were.
    void everyWrittenFileReadsBack()
    {
        // One empty page gives the report something to save.
        PreparedReport report;
        report.pages.emplace_back();
        // The loop runs from 0 to kMaxWarnings + 5 inclusive, so kMaxWarnings + 6 warnings.
        // Reading back keeps kMaxWarnings lines: the first kMaxWarnings - 1 and a summary, which
        // must count (kMaxWarnings + 6) - (kMaxWarnings - 1) = 7 dropped warnings.
        for (int i = 0; i <= PreparedFile::kMaxWarnings + 5; ++i) {
            report.warnings << QStringLiteral("uyarı %1").arg(i);
        }
        const PreparedReport back = PreparedFile::fromBytes(PreparedFile::toBytes(report));
        QCOMPARE(back.warnings.size(), qsizetype(PreparedFile::kMaxWarnings));
        QCOMPARE(back.warnings.first(), QStringLiteral("uyarı 0"));
        QCOMPARE(back.warnings.last(), QStringLiteral("(ve 7 uyarı daha)"));
    }
};

int main(int argc, char** argv)
{
    // A QApplication serves both roles, since the child shows the preview widget.
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // With --child-open as the first argument the process is a child: the remaining arguments,
    // path and optional resave path, go to openInChild and QTest never runs.
    if (args.size() > 1 && args.at(1) == QLatin1String("--child-open")) {
        return openInChild(args.mid(2));
    }
    HostilePreparedTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "hostile_prepared_test.moc"
