// Opening a template in the designer and saving it loses nothing: same XML tree, same pages.
#include "designerfixture.h"

#include "common/error.h"
#include "report/designer/designcommands.h"
#include "report/engine/templatereader.h"

#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QTest>

using namespace ruduzav;
using namespace ruduzav::report;

class RoundTripTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyTemplate_data()
    {
        QTest::addColumn<QString>("path");
        const QDir dir(test::dataPath(QStringLiteral("templates")));
        QStringList files;
        QDirIterator it(dir.path(), {QStringLiteral("*.fr3"), QStringLiteral("*.FR3")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            files << dir.relativeFilePath(it.next());
        }
        files.sort();
        QVERIFY(files.size() >= 10);
        for (const QString& file : files) {
            QTest::newRow(qPrintable(file)) << dir.filePath(file);
        }
        QTest::newRow("demo") << test::sourcePath(QStringLiteral("demo/templates/HBS_RAPOR_YAZDIR.fr3"));
    }

    void everyTemplate()
    {
        QFETCH(QString, path);
        const QByteArray original = test::readFile(path);
        bool readable = true;
        try {
            TemplateReader::read(original);
        } catch (const Error&) {
            readable = false;
        }
        if (!readable) {
            // What the engine cannot read, the designer does not open either, and says why.
            try {
                DesignDocument::fromBytes(original);
                QFAIL("a template the engine refuses was opened");
            } catch (const Error& error) {
                QVERIFY(error.message().endsWith(u'!'));
            }
            return;
        }
        const auto doc = DesignDocument::fromBytes(original);
        const QByteArray saved = doc->toBytes();

        // Every element and attribute, in order and byte for byte (old files' ANSI bytes included).
        const XmlDocument before = XmlScanner::parse(original);
        const XmlDocument after = XmlScanner::parse(saved);
        QCOMPARE(test::treeDifference(*before.root, *after.root), QString());
        QCOMPARE(after.hasStandalone, before.hasStandalone);
        if (!before.encoding.contains('"') && !before.encoding.contains('\'')) {
            QCOMPARE(after.encoding, before.encoding);
        }

        // The engine reads the same template: same warnings, same pages.
        const Template a = TemplateReader::read(original);
        const Template b = TemplateReader::read(saved);
        QCOMPARE(b.warnings, a.warnings);
        QCOMPARE(b.oldFormat, a.oldFormat);
        const test::Datasets data;
        QCOMPARE(test::pageDifference(test::prepareBytes(original, data), test::prepareBytes(saved, data)), QString());

        // Line ends stay as the file had them.
        if (original.contains("\r\n")) {
            QCOMPARE(saved.count('\n'), saved.count("\r\n"));
        } else {
            QVERIFY(!saved.contains("\r\n"));
        }

        // Saving what was saved changes nothing more.
        QCOMPARE(DesignDocument::fromBytes(saved)->toBytes(), saved);
    }

    void escapingKeepsOneLevel()
    {
        // Markup characters, line breaks, a literal character reference and a tab inside attribute values.
        const QByteArray source = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
                                  "<TfrxReport ScriptText.Text=\"begin&#13;&#10;  if a &#60; b then x := "
                                  "&#39;&#38;#252;&#39;;&#13;&#10;end.\">"
                                  "<TfrxReportPage Name=\"Page1\"><TfrxReportTitle Name=\"T\" Height=\"20\" Top=\"20\">"
                                  "<TfrxMemoView Name=\"M\" Width=\"100\" Height=\"20\" "
                                  "Text=\"&#60;b&#62;&#34;x&#34;&#9;&amp;#252;&#60;/b&#62;\"/>"
                                  "</TfrxReportTitle></TfrxReportPage></TfrxReport>";
        const auto doc = DesignDocument::fromBytes(source);
        const QByteArray saved = doc->toBytes();
        const auto again = DesignDocument::fromBytes(saved);
        XmlElement* memo = test::findNamed(again->root(), QStringLiteral("M"));
        QVERIFY(memo);
        QCOMPARE(again->text(*memo, "Text"), QStringLiteral("<b>\"x\"\t&#252;</b>"));
        QCOMPARE(again->text(*again->root(), "ScriptText.Text"),
                 QStringLiteral("begin\r\n  if a < b then x := '&#252;';\r\nend."));
        QVERIFY(!saved.contains("\t"));
    }

    void editsReachTheEngineAndUndoRestoresTheBytes()
    {
        const QByteArray original = test::demoTemplate();
        const auto doc = DesignDocument::fromBytes(original);
        const QByteArray untouched = doc->toBytes();
        XmlElement* memo = test::findNamed(doc->root(), QStringLiteral("MemoBaslik"));
        XmlElement* band = test::findNamed(doc->root(), QStringLiteral("MasterData1"));
        QVERIFY(memo && band);
        QUndoStack stack;
        stack.push(new SetAttributesCommand(*doc,
                                            {{memo, "Text", {}, QByteArray("YENİ BAŞLIK")},
                                             {memo, "Left", {}, DesignDocument::formatNumber(10 * kPxPerMm)},
                                             {memo, "HAlign", {}, std::nullopt}},
                                            QStringLiteral("Değiştir")));
        std::vector<StructureCommand::Entry> entries(1);
        entries[0].element = test::findNamed(doc->root(), QStringLiteral("MemoEt0A"));
        stack.push(
            new StructureCommand(*doc, StructureCommand::Kind::Remove, std::move(entries), QStringLiteral("Sil")));

        const Template changed = doc->toTemplate();
        const View* title = nullptr;
        for (const View& v : changed.pages.front().bands.front().views) {
            if (v.name == QLatin1String("MemoBaslik")) {
                title = &v;
            }
        }
        QVERIFY(title);
        QCOMPARE(title->text, QStringLiteral("YENİ BAŞLIK"));
        QVERIFY(std::abs(title->geometry.left() - 10 * kPxPerMm) < 1e-3);
        QCOMPARE(title->hAlign, HAlign::Left);
        QVERIFY(!test::findNamed(doc->root(), QStringLiteral("MemoEt0A")));
        QVERIFY(doc->toBytes().contains("Left=\"37,7953\""));

        stack.undo();
        stack.undo();
        QCOMPARE(doc->toBytes(), untouched);
        stack.redo();
        stack.redo();
        stack.undo();
        stack.undo();
        QCOMPARE(doc->toBytes(), untouched);
    }

    void removingParentAndChildTogether()
    {
        const auto doc = DesignDocument::fromBytes(test::demoTemplate());
        const QByteArray untouched = doc->toBytes();
        std::vector<StructureCommand::Entry> entries(3);
        entries[0].element = test::findNamed(doc->root(), QStringLiteral("MemoEt1A"));
        entries[1].element = test::findNamed(doc->root(), QStringLiteral("MasterData1"));
        entries[2].element = test::findNamed(doc->root(), QStringLiteral("MemoKurum2"));
        QUndoStack stack;
        stack.push(
            new StructureCommand(*doc, StructureCommand::Kind::Remove, std::move(entries), QStringLiteral("Sil")));
        QVERIFY(!test::findNamed(doc->root(), QStringLiteral("MasterData1")));
        QVERIFY(!test::findNamed(doc->root(), QStringLiteral("MemoKurum2")));
        stack.undo();
        QCOMPARE(doc->toBytes(), untouched);
    }

    void newReportStartsAsA4Arial10PascalScript()
    {
        const auto doc = DesignDocument::newReport();
        const Template read = doc->toTemplate();
        QCOMPARE(read.pages.size(), size_t(1));
        const TemplatePage& page = read.pages.front();
        QCOMPARE(page.paperWidth, 210.0);
        QCOMPARE(page.paperHeight, 297.0);
        QVERIFY(!page.landscape);
        for (double margin : {page.leftMargin, page.rightMargin, page.topMargin, page.bottomMargin}) {
            QCOMPARE(margin, 10.0);
        }
        const XmlElement& pageElement = *doc->pages().front();
        QCOMPARE(doc->text(pageElement, "Font.Name"), QStringLiteral("Arial"));
        // Arial 10 point as the designer stores it: 13 px at 96 dpi.
        QCOMPARE(doc->text(pageElement, "Font.Height"), QStringLiteral("-13"));
        QCOMPARE(doc->text(*doc->root(), "ScriptLanguage"), QStringLiteral("PascalScript"));
        QCOMPARE(doc->datasetComponent(QStringLiteral("HASTARAPORU")), QStringLiteral("frxdshasta"));
        QVERIFY(doc->toBytes().startsWith("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>"));
    }

    void numbersAndNames()
    {
        QCOMPARE(DesignDocument::formatNumber(718.1107), QByteArray("718,1107"));
        QCOMPARE(DesignDocument::formatNumber(20.0), QByteArray("20"));
        QCOMPARE(DesignDocument::formatNumber(-0.000001), QByteArray("0"));
        QCOMPARE(DesignDocument::formatNumber(1.0 / 3), QByteArray("0,33333"));
        QCOMPARE(DesignDocument::formatColor(QColor(0x12, 0x34, 0x56)), QByteArray::number(0x563412));
        QCOMPARE(DesignDocument::formatColor(QColor()), QByteArray("536870911"));
        const auto doc = DesignDocument::fromBytes(test::demoTemplate());
        QCOMPARE(doc->uniqueName(QStringLiteral("Line")), QStringLiteral("Line3"));
        QCOMPARE(doc->uniqueName(QStringLiteral("memo")), QStringLiteral("memo1"));
        QCOMPARE(doc->uniqueName(QStringLiteral("Line"), {QStringLiteral("LINE3")}), QStringLiteral("Line4"));
    }
};

QTEST_MAIN(RoundTripTest)
#include "roundtrip_test.moc"
