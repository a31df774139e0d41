// Deep nesting against every reader that could recurse on it: the RTF reader's groups, the template's XML,
// the expression and script reader, the prepared file's XML and the HTML of its rich texts. Each reader runs
// on a thread with a 1 MB stack (the main thread a Windows linker gives by default: 1 MB for Microsoft's,
// 2 MB for GNU ld; threads take the same) twice: at the deepest nesting it accepts, where the stack it
// touched is measured and must leave half of that stack free, and far beyond it, where it must end (read,
// or refused with its message) instead of overflowing.
#include "common/error.h"
#include "report/engine/imageexport.h"
#include "report/engine/preparedfile.h"
#include "report/engine/reportengine.h"
#include "report/engine/xmlscanner.h"
#include "report/rtf/rtfreader.h"
#include "report/script/expression.h"
#include "report/script/interpreter.h"
#include "report/script/parser.h"
#include "tests/support/hostile/hostileinput.h"

#include <QGuiApplication>
#include <QTextDocument>
#include <QtTest>

using namespace ruduzav;
using namespace ruduzav::report;
using test::hostile::preparedFileWithHtml;

using Reader = std::function<QString(int)>;
Q_DECLARE_METATYPE(Reader)

namespace {

constexpr std::size_t kStack = 1024 * 1024;
constexpr qint64 kMostUsed = kStack / 2;

class NoNames : public script::NameResolver
{
public:
    bool resolve(const QString&, QVariant*) override { return false; }
};

// What a reader made of its input: "ok", or the message it refused it with.
QString evaluate(const QString& expression)
{
    NoNames names;
    QVariant value;
    QString error;
    return script::Expression::evaluate(expression, names, &value, &error) ? QStringLiteral("ok") : error;
}

QString openAndPaint(const QByteArray& file)
{
    try {
        const PreparedReport report = PreparedFile::fromBytes(file);
        for (const RenderedPage& page : report.pages) {
            ImageExport::renderPage(page, 96);
        }
        return QStringLiteral("ok");
    } catch (const Error& error) {
        return error.message();
    }
}

QString loadTemplate(const QByteArray& xml)
{
    try {
        ReportEngine engine;
        engine.loadFromBytes(xml);
        engine.prepare();
        return QStringLiteral("ok");
    } catch (const Error& error) {
        return error.message();
    }
}

QByteArray templateWithNesting(int depth)
{
    // The report, its page and a band are three levels; the rest are elements the reader does not know.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport><TfrxReportPage Name=\"Page1\">"
           "<TfrxReportTitle Name=\"B\" Height=\"20\" Width=\"700\">" +
           QByteArray("<Bilinmeyen>").repeated(depth - 3) + QByteArray("</Bilinmeyen>").repeated(depth - 3) +
           "</TfrxReportTitle></TfrxReportPage></TfrxReport>";
}

QByteArray rtfGroups(int depth)
{
    return "{\\rtf1\\ansi " + QByteArray("{\\b ").repeated(depth) + "derin" + QByteArray("}").repeated(depth) + "}";
}

QString nestedTables(int depth)
{
    return QStringLiteral("<table border=\"1\"><tr><td>").repeated(depth) + QStringLiteral("hücre") +
           QStringLiteral("</td></tr></table>").repeated(depth);
}

// The deepest n in [1, high] for which accepts(n) holds, accepts being monotonic.
int deepestAccepted(int high, const std::function<bool(int)>& accepts)
{
    int low = 0;
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (accepts(middle)) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return low;
}

} // namespace

class HostileNestingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readersKeepTheStack_data()
    {
        QTest::addColumn<int>("deepest");     // deepest nesting the reader accepts
        QTest::addColumn<int>("hostile");     // far beyond it
        QTest::addColumn<QString>("refusal"); // the message beyond the cap; empty: read as far as it goes
        QTest::addColumn<Reader>("read");

        const std::function<QString(int)> rtf = [](int depth) {
            QTextDocument doc;
            if (!rtf::readRtf(rtfGroups(depth), &doc)) {
                return QStringLiteral("okunamadı");
            }
            doc.setTextWidth(400);
            doc.size();
            return doc.toPlainText().contains(QStringLiteral("derin")) ? QStringLiteral("ok")
                                                                       : QStringLiteral("metin yok");
        };
        // Groups are kept in a list of saved states, not on the stack: any depth reads.
        QTest::newRow("RTF groups") << 2000 << 1000000 << QString() << rtf;

        const std::function<QString(int)> xml = [](int depth) { return loadTemplate(templateWithNesting(depth)); };
        const int deepestXml = deepestAccepted(1000, [&](int n) { return n > 3 && xml(n) == QLatin1String("ok"); });
        QTest::newRow("template XML") << deepestXml << 200000 << QStringLiteral("çok derin") << xml;

        const std::function<QString(int)> parens = [](int depth) {
            return evaluate(QStringLiteral("(").repeated(depth) + u'1' + QStringLiteral(")").repeated(depth));
        };
        const int deepestParens = deepestAccepted(1000, [&](int n) { return parens(n) == QLatin1String("ok"); });
        QTest::newRow("expression parentheses")
            << deepestParens << 1000000 << QStringLiteral("iç içe yapı çok derin") << parens;

        const std::function<QString(int)> signs = [](int depth) {
            return evaluate(QStringLiteral("-").repeated(depth) + u'1');
        };
        const int deepestSigns = deepestAccepted(1000, [&](int n) { return signs(n) == QLatin1String("ok"); });
        QTest::newRow("expression signs")
            << deepestSigns << 1000000 << QStringLiteral("iç içe yapı çok derin") << signs;

        // A long chain of operators is read in a loop but is a tree as deep as it is long.
        const std::function<QString(int)> sums = [](int length) {
            return evaluate(u'1' + QStringLiteral("+1").repeated(length));
        };
        const int longestSum = deepestAccepted(5000, [&](int n) { return sums(n) == QLatin1String("ok"); });
        QTest::newRow("expression operator chain")
            << longestSum << 1000000 << QStringLiteral("çok derin özyineleme") << sums;

        const std::function<QString(int)> blocks = [](int depth) {
            const script::Program program = script::Parser::parseProgram(
                QStringLiteral("var i: Integer;\nbegin\n") + QStringLiteral("begin ").repeated(depth) +
                QStringLiteral("i := 1;") + QStringLiteral(" end;").repeated(depth) + QStringLiteral("\nend."));
            return program.warnings.isEmpty() ? QStringLiteral("ok") : program.warnings.join(u'\n');
        };
        const int deepestBlocks = deepestAccepted(1000, [&](int n) { return blocks(n) == QLatin1String("ok"); });
        // A script is at most a million characters: 90,000 blocks fill it.
        QTest::newRow("script blocks") << deepestBlocks << 90000 << QStringLiteral("çok derin") << blocks;

        const std::function<QString(int)> items = [](int depth) {
            return openAndPaint("<preparedreport version=\"1\"><page>" +
                                QByteArray("<item kind=\"0\">").repeated(depth) +
                                QByteArray("</item>").repeated(depth) + "</page></preparedreport>");
        };
        // The file's own elements have a fixed shape: an item holds nothing.
        QTest::newRow("prepared file XML") << 1 << 1000000 << QStringLiteral("beklenmeyen öğe") << items;

        const std::function<QString(int)> divs = [](int depth) {
            return openAndPaint(preparedFileWithHtml(QStringLiteral("<div>").repeated(depth) + QStringLiteral("derin") +
                                                     QStringLiteral("</div>").repeated(depth)));
        };
        QTest::newRow("rich text elements")
            << PreparedFile::kMaxElementDepth << 1000000 << QStringLiteral("zengin metin çok iç içe") << divs;

        const std::function<QString(int)> tables = [](int depth) {
            return openAndPaint(preparedFileWithHtml(nestedTables(depth)));
        };
        const int deepestTables = deepestAccepted(200, [&](int n) { return tables(n) == QLatin1String("ok"); });
        QTest::newRow("rich text tables")
            << deepestTables << 100000 << QStringLiteral("zengin metin çok iç içe") << tables;
    }

    void readersKeepTheStack()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("sanitizer frames are several times larger than a release build's");
#endif
        QFETCH(int, deepest);
        QFETCH(int, hostile);
        QFETCH(QString, refusal);
        QFETCH(Reader, read);
        QVERIFY(deepest >= 1);

        QString atCap;
        const test::hostile::StackUse use = test::hostile::runOnStack(kStack, [&] { atCap = read(deepest); });
        QVERIFY(use.ran);
        QCOMPARE(atCap, QStringLiteral("ok"));
        if (use.bytes >= 0) {
            qInfo("deepest accepted %d: %lld KB of stack", deepest, use.bytes / 1024);
            QVERIFY2(use.bytes < kMostUsed, qPrintable(QString::number(use.bytes)));
        }

        QString beyond;
        const test::hostile::StackUse far = test::hostile::runOnStack(kStack, [&] { beyond = read(hostile); });
        QVERIFY(far.ran);
        if (refusal.isEmpty()) {
            QCOMPARE(beyond, QStringLiteral("ok"));
        } else {
            QVERIFY2(beyond.contains(refusal), qPrintable(beyond.left(300)));
        }
        if (far.bytes >= 0) {
            qInfo("nesting %d: %lld KB of stack", hostile, far.bytes / 1024);
            QVERIFY2(far.bytes < kMostUsed, qPrintable(QString::number(far.bytes)));
        }
    }

    // The interpreter's own cap, measured the same way: a script recursing until the nesting cap stops it.
    void deepestScriptRecursionKeepsTheStack()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("sanitizer frames are several times larger than a release build's");
#endif
        QString error;
        bool stopped = false;
        const test::hostile::StackUse use = test::hostile::runOnStack(kStack, [&] {
            auto program = std::make_shared<script::Program>(script::Parser::parseProgram(
                QStringLiteral("function F(d: Integer): Integer;\nbegin\n  Result := (((F(d + 1))));\nend;\n"
                               "begin\nend.")));
            script::Interpreter interpreter;
            script::Interpreter::Limits limits;
            limits.calls = 100000; // the nesting cap, not the call depth, ends it
            interpreter.setLimits(limits);
            interpreter.load(program);
            interpreter.run(QStringLiteral("F"), {QVariant(0)}, nullptr, &error, &stopped);
        });
        QVERIFY(use.ran);
        QVERIFY2(stopped && error.contains(QStringLiteral("çok derin özyineleme")), qPrintable(error));
        if (use.bytes >= 0) {
            qInfo("script recursion to the nesting cap (%d levels): %lld KB of stack",
                  script::Interpreter::maxNesting(), use.bytes / 1024);
            QVERIFY2(use.bytes < kMostUsed, qPrintable(QString::number(use.bytes)));
        }
    }
};

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    HostileNestingTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "hostile_nesting_test.moc"
