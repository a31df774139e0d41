/*
 * Exercises the RTF reader through its public calls: `rtf::plainText` on bytes and on strings,
 * `rtf::readRtf` into a `QTextDocument`, `rtf::loadReportText` for input that may not be RTF, and
 * `rtf::render` onto a painter. Each test reads fixtures from the test data directory or builds
 * RTF inline, then inspects the resulting document through the helpers in the anonymous namespace.
 * Those helpers walk blocks, fragments, root-level frames and table cells to find text, formats,
 * tables and images. Data-driven tests pair a `_data` slot that adds rows with a slot of the same
 * name that fetches and checks them. Several tests also time the work and check the document size,
 * so that hostile or huge inputs stay linear and bounded.
 */
#include "report/rtf/rtfreader.h"
#include "tests/support/testsupport.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextLayout>
#include <QTextTable>

using namespace ruduzav;

namespace {

// Loads a fixture from the `rtf/` subfolder of the test data path and returns its raw bytes, so
// the reader sees exactly what is on disk.
QByteArray fixture(const QString& name)
{
    QFile file(test::dataPath(QStringLiteral("rtf/") + name));
    // A missing fixture calls `qFatal`, which aborts the whole test run rather than failing one
    // row. A misnamed file therefore shows up at once.
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("missing fixture %s", qPrintable(name));
    }
    return file.readAll();
}

/// The format of the first fragment whose text contains needle.
QTextCharFormat formatOf(const QTextDocument& doc, const QString& needle)
{
    // Walks every block and, within it, every fragment in document order. The first fragment whose
    // text contains the needle wins, so a needle that appears twice resolves to its earliest
    // occurrence.
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().text().contains(needle)) {
                return it.fragment().charFormat();
            }
        }
    }
    // With no match this returns a default format. Assertions that expect a flag to be off would
    // then hold even though the text is absent.
    return {};
}

/// The format of the fragment whose text is exactly text.
QTextCharFormat exactFormatOf(const QTextDocument& doc, const QString& text)
{
    // Uses exact equality rather than containment. This tells apart fragments whose texts overlap,
    // such as "çizili" inside "altçizili".
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().text() == text) {
                return it.fragment().charFormat();
            }
        }
    }
    // Returns a default format when no fragment has exactly this text.
    return {};
}

// Returns the first block whose text contains the needle, or an invalid block when none does.
// Callers can therefore test `isValid()`.
QTextBlock blockWith(const QTextDocument& doc, const QString& needle)
{
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (block.text().contains(needle)) {
            return block;
        }
    }
    return {};
}

// Collects only tables that are direct children of the root frame. A table nested inside another
// frame or cell is not counted.
QList<QTextTable*> tablesOf(const QTextDocument& doc)
{
    QList<QTextTable*> tables;
    // `qobject_cast` filters the child frames, so plain `QTextFrame`s such as other embedded
    // frames are skipped.
    for (QTextFrame* frame : doc.rootFrame()->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            tables.append(table);
        }
    }
    return tables;
}

// Images live as character formats on object-replacement fragments. Scanning every fragment's
// format for `isImageFormat` finds each inline picture in document order.
QList<QTextImageFormat> imagesOf(const QTextDocument& doc)
{
    QList<QTextImageFormat> images;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat()) {
                images.append(it.fragment().charFormat().toImageFormat());
            }
        }
    }
    return images;
}

// Selects the whole cell from its first to its last cursor position and returns the selection.
QString cellText(QTextTable* table, int row, int column)
{
    const QTextTableCell cell = table->cellAt(row, column);
    QTextCursor c = cell.firstCursorPosition();
    // Moving with `KeepAnchor` extends the selection instead of jumping. `selectedText` then
    // reports paragraph breaks inside the cell as U+2029, which the multi-paragraph cell check
    // relies on.
    c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return c.selectedText();
}

} // namespace

// Qt Test runs each private slot as a test function. Each `foo_data` slot supplies the rows that
// the slot `foo` of the same name runs once per row.
class RtfReaderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodesText_data();
    void decodesText();
    void decodesInline_data();
    void decodesInline();
    void stringOverloadKeepsUnicode();
    void characterFormatting();
    void paragraphFormatting();
    void fontsAndSizes();
    void richEditTable();
    void realWorldTable();
    void tableCellsKeepParagraphFormat();
    void symbolFontCharactersAreDrawn();
    void pictures_data();
    void pictures();
    void hyperlinkShowsResult();
    void notRtfIsPlainText_data();
    void notRtfIsPlainText();
    void malformedInput_data();
    void malformedInput();
    void pictureMemoryIsBounded();
    void layoutHeightIsBounded_data();
    void layoutHeightIsBounded();
    void foundInputs_data();
    void foundInputs();
    void renderPaintsInsideTarget();
};

// Each row names a fixture and the full plain text expected from it. The expected text uses `\n`
// between paragraphs, `\t` for tabs and cells, and no final paragraph mark.
void RtfReaderTest::decodesText_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");

    QTest::newRow("rich edit 2.0 Turkish")
        << "richedit2_turkish.rtf" << QStringLiteral("PATOLOJİ RAPORU\nMakroskopi: şğıİ çöü ŞĞÇÖÜ");
    // A fixture ending in a NUL byte. The expected text shows the NUL adds nothing.
    QTest::newRow("rich edit 8 formatting, trailing NUL")
        << "riched8_formatting.rtf"
        << QStringLiteral("HİSTOPATOLOJİ\nTanı: Kronik gastrit, italik, altçizili, çizili, m2 H2O, kırmızı vurgulu.\n"
                          "Sağa yaslı\nGirintili paragraf");
    QTest::newRow("unicode with fallbacks and a surrogate pair")
        << "unicode.rtf" << QStringLiteral("şğıİ \U0001F600 Ş\u2009n.\u2009l. ÇÖÜ");
    QTest::newRow("rich edit bullets") << "bullets.rtf"
                                       << QStringLiteral("•\tBirinci madde\n•\tİkinci madde\n1.\tNumaralı\n");
    // One document with fonts of several charsets. Each run must be decoded with the code page of
    // its font's charset, not one page for the whole file.
    QTest::newRow("font charsets pick the code page")
        << "codepages.rtf" << QStringLiteral("Türkçe: şğı\nПривет\nαβγ\nČlánek\nşğı\nα±β≥\nąč");
    // Destinations are skipped entirely, while ordinary groups contribute their text. Escaped
    // braces and backslashes, a non-breaking space and the typographic symbols all appear
    // literally in the expected text.
    QTest::newRow("destinations skipped, groups shown")
        << "destinations.rtf" << QStringLiteral("ABCDEşFGH{}\\\u00A0I—–•‘’“”");
    QTest::newRow("tabs, line and page breaks")
        << "layout.rtf"
        << QStringLiteral("Adı\tSoyadı\tTarih\nBirinci satır\nikinci satır\nSabit satır aralığı\nYeni sayfa");
    QTest::newRow("hyperlink result") << "hyperlink.rtf" << QStringLiteral("Ayrıntı: Rapor bağlantısı bitti.");
    QTest::newRow("table cells and rows")
        << "table.rtf"
        << QStringLiteral(
               "Tetkik sonuçları:\nParametre\tSonuç\tBirim\nÜre\t32\tmg/dL\nKreatinin\t0,9\tmg/dL\n\nSon satır.");
    QTest::newRow("riched20 15.0 Turkish header")
        << "realworld/riched20_turkish_encoding.rtf" << QStringLiteral("Turkish Encoding.");
    QTest::newRow("wordpad: font charset over ansicpg")
        << "realworld/wordpad_czech.rtf"
        << QStringLiteral("Článek týdne\nČást svitku s textem Knihy Izajáš\nSvitky od Mrtvého moře jsou starověké "
                          "židovské náboženské texty, nalezené poblíž Mrtvého moře, zejména v Kumránu. Předpokládá "
                          "se, že původními vlastníky knihovny a autory části textů byli esejci, členové asketického, "
                          "apokalyptického a mesianistického hnutí v rámci judaismu, které pravděpodobně vzniklo v "
                          "polovině 2. stol. př.\u2009n.\u2009l. a zaniklo následkem první židovské války koncem 60. "
                          "let prvního století našeho letopočtu.");
    QTest::newRow("word processor hyperlinks and styles")
        << "realworld/wptools_hyperlink_styles.rtf"
        << QStringLiteral("\n\n\t10”Flour Tortilla\n\tCaesar DIP: Dip, Caesar.doc\n\tRipped Romaine\n\tBlackened "
                          "Salmon julienne\n\tShaved Red Onion\n\tJulienne Tomato\n\tGrated Parmesan\n\tBlackening "
                          "spice: Blackening Spice.doc\n\nMethod\nProcedure Text \n");
}

// Compares the byte overload and the string overload of `plainText` against the same expected
// text, then checks that reading into a document succeeds.
void RtfReaderTest::decodesText()
{
    QFETCH(QString, file);
    QFETCH(QString, expected);
    const QByteArray rtf = fixture(file);

    // Raw file bytes: 8-bit bytes outside escapes are decoded with the current code page.
    QCOMPARE(rtf::plainText(rtf), expected);
    // The same text held in a database column (Latin-1 in, as the escapes are ASCII).
    QCOMPARE(rtf::plainText(QString::fromLatin1(rtf)), expected);

    // Reading into a document must succeed for every fixture, including the table one, even when
    // the text comparison below is skipped.
    QTextDocument doc;
    QVERIFY(rtf::readRtf(rtf, &doc));
    // Table text comes out of `toPlainText` with cell and row separators that differ from the tabs
    // `plainText` emits, so the text comparison is limited to table-free documents.
    if (tablesOf(doc).isEmpty()) {
        QString docText = doc.toPlainText();
        // U+FFFC marks inline objects such as images and is removed. Non-breaking spaces are
        // mapped to spaces on the expected side because `QTextDocument::toPlainText` converts them
        // that way.
        QCOMPARE(docText.replace(QChar(0xFFFC), QString()), QString(expected).replace(QChar(0xA0), QLatin1Char(' ')));
    }
}

// Inline RTF snippets, each aimed at one decoding rule, with the exact plain text expected.
void RtfReaderTest::decodesInline_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");

    // Each double-byte character's lead and trail bytes arrive through separate `\'` escapes. The
    // decoder must join consecutive escapes before decoding, not decode each byte alone.
    QTest::newRow("Shift_JIS pairs across escapes")
        << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset128 MS Gothic;}}\\f0 \\'82\\'a0\\'82\\'a2x}")
        << QStringLiteral("あいx");
    QTest::newRow("GBK") << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset134 SimSun;}}\\f0 \\'c4\\'e3\\'ba\\'c3}")
                         << QStringLiteral("你好");
    QTest::newRow("ansicpg without fonts")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1253 \\'e1\\'e2}") << QStringLiteral("αβ");
    QTest::newRow("code page 65001") << QByteArray("{\\rtf1\\ansi\\ansicpg65001 \\'c5\\'9f\xc4\x9f}")
                                     << QStringLiteral("şğ");
    QTest::newRow("mac roman") << QByteArray("{\\rtf1\\mac \\'8a\\'9f}") << QStringLiteral("äü");
    // `\fcharset0` does not force its own code page here. The font follows `\ansicpg1254`, so the
    // two escapes decode as Turkish letters.
    QTest::newRow("charset 0 follows ansicpg 1254")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1254{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\\f0 \\'fe\\'dd}")
        << QStringLiteral("şİ");
    // Text before any `\f` is in the default font `\deff1`, whose charset 162 applies. `\plain`
    // returns to that same default font, so both escapes use it.
    QTest::newRow("default font's charset before any \\\\f")
        << QByteArray(
               "{\\rtf1\\ansi\\ansicpg1252\\deff1{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset162 Tahoma;}}\\'fe\\plain\\'f0}")
        << QStringLiteral("şğ");
    // A byte in a charset-2 symbol font is mapped to a Unicode character, not shown as the
    // code-page letter for that byte.
    QTest::newRow("wingdings bullet")
        << QByteArray("{\\rtf1\\deff1{\\fonttbl{\\f0\\fcharset2 Wingdings;}{\\f1 Arial;}}{\\f0\\'a7}x}")
        << QStringLiteral("▪x");
    QTest::newRow("caps in Turkish") << QByteArray("{\\rtf1\\ansi\\ansicpg1254\\lang1055{\\caps tan\\'fd i}}")
                                     << QStringLiteral("TANI İ");
    QTest::newRow("uc0 and uc2") << QByteArray("{\\rtf1 \\uc0\\u351 a{\\uc2\\u287 xyb}\\u305?c}")
                                 << QStringLiteral("şağbı?c");
    QTest::newRow("fallback counts escapes and symbols")
        << QByteArray("{\\rtf1\\uc3\\u351\\'3f\\~\\emdash x}") << QStringLiteral("şx");
    // The four-character fallback stops at the first brace. Only "a" is skipped and "b" and "c"
    // both appear.
    QTest::newRow("fallback ends at a group") << QByteArray("{\\rtf1\\uc4\\u351 a{b}c}") << QStringLiteral("şbc");
    QTest::newRow("special characters") << QByteArray("{\\rtf1 a\\~b\\-c\\_d\\\\e\\{f\\}}")
                                        << QStringLiteral("a\u00A0b\u00ADc\u2011d\\e{f}");
    // Raw CR and LF bytes inside RTF text are ignored, so "ba" and "k" join. Only `\par` makes a
    // paragraph.
    QTest::newRow("raw line ends are not text")
        << QByteArray("{\\rtf1 ba\r\nk\r\n\\par\r\nson}") << QStringLiteral("bak\nson");
    // A backslash followed by a newline is a paragraph mark, not an unknown control symbol.
    QTest::newRow("backslash before a line end is a paragraph")
        << QByteArray("{\\rtf1 a\\\nb}") << QStringLiteral("a\nb");
    // The final `\par` is dropped and the one before it kept, giving a single trailing newline.
    QTest::newRow("only the last paragraph mark is dropped")
        << QByteArray("{\\rtf1 a\\par\\par}") << QStringLiteral("a\n");
    // Reading stops when the outermost group closes. Text and groups after it are not part of the
    // document.
    QTest::newRow("text after the document is ignored") << QByteArray("{\\rtf1 a}b{c}") << QStringLiteral("a");
    QTest::newRow("urtf is UTF-8") << QByteArray("{\\urtf1 \xc5\x9f\xc4\x9f}") << QStringLiteral("şğ");
}

// Runs each inline snippet through both `plainText` and `readRtf`. The document text matches
// except that non-breaking spaces become normal spaces in `toPlainText`.
void RtfReaderTest::decodesInline()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    QCOMPARE(rtf::plainText(rtf), expected);
    QTextDocument doc;
    QVERIFY(rtf::readRtf(rtf, &doc));
    QCOMPARE(doc.toPlainText(), QString(expected).replace(QChar(0xA0), QLatin1Char(' ')));
}

void RtfReaderTest::stringOverloadKeepsUnicode()
{
    // Text from a database column: characters above 0x7F are already Unicode; escapes still use the code page.
    const QString rtf = QStringLiteral("{\\rtf1\\ansi\\ansicpg1254{\\fonttbl{\\f0\\fnil\\fcharset162 Tahoma;}}"
                                       "\\f0 ŞĞÜ İı \\'fe\\'f0 \\u351?\\par}");
    QCOMPARE(rtf::plainText(rtf), QStringLiteral("ŞĞÜ İı şğ ş"));
    QTextDocument doc;
    QVERIFY(rtf::readRtf(rtf, &doc));
    QCOMPARE(doc.toPlainText(), QStringLiteral("ŞĞÜ İı şğ ş"));

    // Raw bytes: 8-bit bytes are in the current code page.
    const QByteArray bytes =
        "{\\rtf1\\ansi\\ansicpg1254{\\fonttbl{\\f0\\fnil\\fcharset162 Tahoma;}}\\f0 \xde\xd0\xdd\xfd}";
    // The byte overload decodes the same kind of bytes with the font's charset instead of treating
    // them as Latin-1.
    QCOMPARE(rtf::plainText(bytes), QStringLiteral("ŞĞİı"));

    // Characters the document uses for its own structure never come through from the text.
    const QString hostile = QStringLiteral("{\\rtf1 a") + QChar(0xFDD0) + QChar(0xFDD1) + QStringLiteral("b\\u-560?c}");
    QVERIFY(rtf::readRtf(hostile, &doc));
    QCOMPARE(doc.toPlainText(), QStringLiteral("a\uFFFD\uFFFDb\uFFFDc"));
}

// Checks the character formats the reader builds from a formatted fixture: bold, italic,
// underline, strike-through, colours and super- or subscript.
void RtfReaderTest::characterFormatting()
{
    QTextDocument doc;
    QVERIFY(rtf::readRtf(fixture("riched8_formatting.rtf"), &doc));

    QVERIFY(formatOf(doc, "HİSTOPATOLOJİ").font().bold());
    const QTextCharFormat bold = formatOf(doc, "Kronik gastrit");
    QVERIFY(bold.font().bold());
    // The label before the bold run must stay plain. This shows that bold is switched off again,
    // not carried over.
    QVERIFY(!formatOf(doc, "Tanı: ").font().bold());
    QVERIFY(!formatOf(doc, ", ").font().bold());
    QVERIFY(formatOf(doc, "italik").fontItalic());
    QVERIFY(!formatOf(doc, "italik").font().bold());
    QVERIFY(formatOf(doc, "altçizili").fontUnderline());
    // Exact matching is needed here, because "çizili" is also a substring of the underlined
    // "altçizili".
    QVERIFY(exactFormatOf(doc, "çizili").fontStrikeOut());
    QVERIFY(!exactFormatOf(doc, "altçizili").fontStrikeOut());
    QCOMPARE(formatOf(doc, "kırmızı").foreground().color(), QColor(255, 0, 0));
    QCOMPARE(formatOf(doc, "vurgulu").background().color(), QColor(255, 255, 0));
    // A highlighted run must not also get a foreground colour. Either no colour or no brush at all
    // is accepted.
    QVERIFY(!formatOf(doc, "vurgulu").foreground().color().isValid() ||
            formatOf(doc, "vurgulu").foreground().style() == Qt::NoBrush);

    // The superscript "2" of m2 and the subscript one of H2O.
    const QTextBlock block = blockWith(doc, "Kronik");
    // Collects the vertical alignment of each fragment that is exactly "2" in the paragraph, in
    // order: the 2 of m2 first, then the one in H2O.
    QList<QTextCharFormat::VerticalAlignment> scripts;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().text() == QLatin1String("2")) {
            scripts.append(it.fragment().charFormat().verticalAlignment());
        }
    }
    QCOMPARE(scripts, (QList<QTextCharFormat::VerticalAlignment>{QTextCharFormat::AlignSuperScript,
                                                                 QTextCharFormat::AlignSubScript}));
}

// Paragraph properties are checked in pixels. Source lengths are twips divided by 15, as `200 /
// 15.0` shows, so `\li720` becomes 48 pixels.
void RtfReaderTest::paragraphFormatting()
{
    QTextDocument doc;
    QVERIFY(rtf::readRtf(fixture("riched8_formatting.rtf"), &doc));
    // Four paragraphs: the final `\par` must not create an empty fifth block.
    QCOMPARE(doc.blockCount(), 4);

    // Only the horizontal bits are compared, because the reader may also set vertical alignment
    // flags.
    QCOMPARE(blockWith(doc, "HİSTOPATOLOJİ").blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    const QTextBlockFormat spaced = blockWith(doc, "Kronik").blockFormat();
    QCOMPARE(spaced.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    QCOMPARE(spaced.lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
    // Proportional line height is in percent, so 115.0 means 1.15 times the normal line.
    QCOMPARE(spaced.lineHeight(), 115.0);
    // A space-after of 200 twips becomes 13.33 pixels. Comparing with the same division avoids
    // rounding mismatches.
    QCOMPARE(spaced.bottomMargin(), 200 / 15.0);
    QCOMPARE(blockWith(doc, "Sağa").blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);

    const QTextBlockFormat indented = blockWith(doc, "Girintili").blockFormat();
    QCOMPARE(indented.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    // 96 pixels is 1440 twips and 48 is 720. The negative text indent of −24 pixels makes a
    // hanging first line.
    QCOMPARE(indented.leftMargin(), 96.0);
    QCOMPARE(indented.rightMargin(), 48.0);
    QCOMPARE(indented.textIndent(), -24.0);
    QCOMPARE(indented.topMargin(), 8.0);
    QCOMPARE(indented.bottomMargin(), 4.0);

    // Bullets hang: the tab after the bullet goes to the paragraph's indent.
    QTextDocument bullets;
    // The bullets fixture gives each item a left margin, a negative first-line indent and exactly
    // one tab stop.
    QVERIFY(rtf::readRtf(fixture("bullets.rtf"), &bullets));
    const QTextBlockFormat bullet = blockWith(bullets, "Birinci").blockFormat();
    QCOMPARE(bullet.leftMargin(), 48.0);
    QCOMPARE(bullet.textIndent(), -24.0);
    QCOMPARE(bullet.tabPositions().size(), 1);
    QCOMPARE(bullet.tabPositions().at(0).position, 24.0);

    // The last paragraph has no mark of its own; it keeps what was set for it before the closing brace.
    QVERIFY(rtf::readRtf(QByteArray("{\\rtf1 a\\par\\pard\\qr\\li720 b}"), &doc));
    // Trace: after `\pard\qr\li720` the last paragraph "b" has no closing `\par`. It must still be
    // right-aligned with a 720 / 15 = 48 pixel margin.
    QCOMPARE(doc.lastBlock().text(), QStringLiteral("b"));
    QCOMPARE(doc.lastBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QCOMPARE(doc.lastBlock().blockFormat().leftMargin(), 48.0);

    // The layout fixture covers tab stops, exact line spacing, page breaks and line breaks.
    QTextDocument layout;
    QVERIFY(rtf::readRtf(fixture("layout.rtf"), &layout));
    const QTextBlockFormat tabs = blockWith(layout, "Soyadı").blockFormat();
    // The second tab stop has a right-tab kind. Its 384 pixels is 5760 twips at 15 per pixel.
    QCOMPARE(tabs.tabPositions().size(), 2);
    QCOMPARE(tabs.tabPositions().at(0).position, 96.0);
    QCOMPARE(tabs.tabPositions().at(1).type, QTextOption::RightTab);
    QCOMPARE(tabs.tabPositions().at(1).position, 384.0);
    const QTextBlockFormat exact = blockWith(layout, "Sabit").blockFormat();
    QCOMPARE(exact.lineHeightType(), int(QTextBlockFormat::FixedHeight));
    // Fixed line height keeps an exact spacing of 24 pixels regardless of font size.
    QCOMPARE(exact.lineHeight(), 24.0);
    QCOMPARE(exact.topMargin(), 16.0);
    // A page break sets the following paragraph to break before itself. Other paragraphs keep the
    // automatic policy.
    QCOMPARE(blockWith(layout, "Yeni sayfa").blockFormat().pageBreakPolicy(), QTextFormat::PageBreak_AlwaysBefore);
    QCOMPARE(blockWith(layout, "Sabit").blockFormat().pageBreakPolicy(), QTextFormat::PageBreak_Auto);
    // \line stays inside its paragraph.
    QVERIFY(blockWith(layout, "Birinci").text().contains(QChar::LineSeparator));
}

// Font family comes from the font table entry, and point size from half-points: `\fs24` gives 12
// pt and `\fs17` gives 8.5 pt.
void RtfReaderTest::fontsAndSizes()
{
    QTextDocument doc;
    QVERIFY(rtf::readRtf(fixture("riched8_formatting.rtf"), &doc));
    QCOMPARE(formatOf(doc, "HİSTOPATOLOJİ").fontFamilies().toStringList(), QStringList{"Tahoma"});
    QCOMPARE(formatOf(doc, "HİSTOPATOLOJİ").fontPointSize(), 12.0);
    QCOMPARE(formatOf(doc, "Kronik").fontPointSize(), 10.0);
    QCOMPARE(formatOf(doc, "Sağa").fontFamilies().toStringList(), QStringList{"Times New Roman"});
    QCOMPARE(formatOf(doc, "Sağa").fontPointSize(), 14.0);

    QVERIFY(rtf::readRtf(fixture("richedit2_turkish.rtf"), &doc));
    // Reading into the same document replaces its previous contents, so only the new fixture's
    // formats are found.
    QCOMPARE(formatOf(doc, "PATOLOJİ").fontPointSize(), 8.5);
}

// Checks a table: its shape, cell text, column widths from cell edges, cell shading, borders,
// padding, vertical alignment, and character and paragraph formats inside cells.
void RtfReaderTest::richEditTable()
{
    QTextDocument doc;
    QVERIFY(rtf::readRtf(fixture("table.rtf"), &doc));
    const QList<QTextTable*> tables = tablesOf(doc);
    QCOMPARE(tables.size(), 1);
    QTextTable* table = tables.first();
    // Three rows of three cells. The text before and after the table must not add rows.
    QCOMPARE(table->rows(), 3);
    QCOMPARE(table->columns(), 3);
    QCOMPARE(cellText(table, 0, 0), QStringLiteral("Parametre"));
    QCOMPARE(cellText(table, 0, 1), QStringLiteral("Sonuç"));
    QCOMPARE(cellText(table, 1, 0), QStringLiteral("Üre"));
    QCOMPARE(cellText(table, 2, 2), QStringLiteral("mg/dL"));

    // \cellx edges from \trleft: 2108, 3000 and 1500 twips.
    const QList<QTextLength> widths = table->format().columnWidthConstraints();
    QCOMPARE(widths.size(), 3);
    // Column widths are differences between consecutive `\cellx` edges, starting from `\trleft`.
    // For example, 3000 twips becomes 200 pixels and 1500 becomes 100.
    QCOMPARE(widths.at(0).rawValue(), 2108 / 15.0);
    QCOMPARE(widths.at(1).rawValue(), 200.0);
    QCOMPARE(widths.at(2).rawValue(), 100.0);

    const QTextTableCellFormat header = table->cellAt(0, 0).format().toTableCellFormat();
    QCOMPARE(header.background().color(), QColor(217, 217, 217));
    QVERIFY(header.leftBorder() >= 1.0);
    QCOMPARE(header.topBorderStyle(), QTextFrameFormat::BorderStyle_Solid);
    // Cell padding of 108 twips becomes 7.2 pixels.
    QCOMPARE(header.leftPadding(), 108 / 15.0);
    // Vertical alignment is read from the cell's format, which `QTextTableCellFormat` stores as a
    // char-format vertical alignment.
    QCOMPARE(table->cellAt(1, 2).format().verticalAlignment(), QTextCharFormat::AlignMiddle);
    QVERIFY(table->cellAt(0, 1).firstCursorPosition().charFormat().font().bold());
    QVERIFY(!table->cellAt(1, 1).firstCursorPosition().charFormat().font().bold());
    QCOMPARE(table->cellAt(1, 0).firstCursorPosition().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
             Qt::AlignRight);

    // The text before and after the table stays outside it.
    QVERIFY(blockWith(doc, "Tetkik").isValid());
    // The paragraph before the table must be outside the first cell, so no cell swallowed it.
    QVERIFY(!table->cellAt(0, 0).firstCursorPosition().block().text().contains("Tetkik"));
    QTextCursor after(doc.lastBlock());
    QCOMPARE(after.block().text(), QStringLiteral("Son satır."));
    // The last block is outside any table, so the row end closed the table before "Son satır.".
    QVERIFY(!after.currentTable());
}

// A table produced by a rich edit control: heading row, an empty middle cell, themed border and
// text colours.
void RtfReaderTest::realWorldTable()
{
    QTextDocument doc;
    QVERIFY(rtf::readRtf(fixture("realworld/riched20_table_3x3_heading.rtf"), &doc));
    const QList<QTextTable*> tables = tablesOf(doc);
    QCOMPARE(tables.size(), 1);
    QTextTable* table = tables.first();
    QCOMPARE(table->rows(), 3);
    QCOMPARE(table->columns(), 3);
    QCOMPARE(cellText(table, 0, 2), QStringLiteral("H3"));
    // An empty cell yields an empty selection, not a stray separator.
    QCOMPARE(cellText(table, 1, 1), QString());
    const QTextTableCellFormat header = table->cellAt(0, 1).format().toTableCellFormat();
    // \clcbpat1 under \clcfpat5 at 100 % shading: the pattern colour.
    QCOMPARE(header.background().color(), QColor(219, 229, 241));
    QCOMPARE(header.leftBorderBrush().color(), QColor(79, 129, 189));
    QCOMPARE(header.leftBorder(), 1.0);
    QCOMPARE(table->cellAt(0, 0).firstCursorPosition().charFormat().foreground().color(), QColor(31, 73, 125));
    QCOMPARE(table->cellAt(0, 0).firstCursorPosition().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
             Qt::AlignHCenter);
    // A cell without shading must have no background colour, or a brush of style `NoBrush`.
    QVERIFY(!table->cellAt(2, 2).format().toTableCellFormat().background().color().isValid() ||
            table->cellAt(2, 2).format().toTableCellFormat().background().style() == Qt::NoBrush);
}

// Applies to every cell of both rows, not only the first cell after `\pard`.
void RtfReaderTest::tableCellsKeepParagraphFormat()
{
    // Every cell takes the paragraph properties in force, not only the first one after \pard.
    QTextDocument doc;
    QVERIFY(rtf::readRtf(fixture("table_cell_format.rtf"), &doc));
    const QList<QTextTable*> tables = tablesOf(doc);
    QCOMPARE(tables.size(), 1);
    QTextTable* table = tables.first();
    QCOMPARE(table->rows(), 2);
    // Every heading cell is centred and bold, not only the first.
    for (int c = 0; c < 3; ++c) {
        const QTextCursor cell = table->cellAt(0, c).firstCursorPosition();
        QCOMPARE(cell.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QVERIFY(cell.charFormat().font().bold());
    }
    QCOMPARE(cellText(table, 0, 2), QStringLiteral("H3"));
    // Every block in each second-row cell is checked, including a second paragraph, so a new
    // paragraph inside a cell keeps the properties too.
    for (int c = 0; c < 3; ++c) {
        const QTextTableCell cell = table->cellAt(1, c);
        for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
            const QTextBlockFormat f = it.currentBlock().blockFormat();
            QCOMPARE(f.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
            QCOMPARE(f.leftMargin(), 16.0);
            QCOMPARE(f.rightMargin(), 8.0);
            QCOMPARE(f.topMargin(), 4.0);
            QCOMPARE(f.bottomMargin(), 6.0);
            QCOMPARE(f.tabPositions().size(), 1);
            // Tab positions inside the cell are measured from its left margin: a 96 pixel stop
            // less the 16 pixel margin gives 80.
            QCOMPARE(f.tabPositions().at(0).position, 96.0 - 16.0);
        }
        QVERIFY(!table->cellAt(1, c).firstCursorPosition().charFormat().font().bold());
    }
    // The cell holds a tab and a second paragraph. `selectedText` reports the paragraph break as
    // U+2029.
    QCOMPARE(cellText(table, 1, 1), QStringLiteral("2\tb\u2029ikinci"));
    // After the table, the next paragraph's alignment reverts, so cell properties do not leak out.
    QCOMPARE(blockWith(doc, "Sonra").blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);

    // The rich edit control's own table keeps its heading centred in every cell.
    QVERIFY(rtf::readRtf(fixture("realworld/riched20_table_3x3_heading.rtf"), &doc));
    // `value(0)` yields null instead of asserting when no table was found, so the `QVERIFY` below
    // reports the failure.
    QTextTable* heading = tablesOf(doc).value(0);
    QVERIFY(heading);
    for (int c = 0; c < heading->columns(); ++c) {
        QCOMPARE(heading->cellAt(0, c).firstCursorPosition().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
                 Qt::AlignHCenter);
        QVERIFY(heading->cellAt(0, c).firstCursorPosition().charFormat().font().bold());
    }
}

// Checks that symbol-font content is mapped to Unicode and that the mapped characters are drawn
// with a font able to show them.
void RtfReaderTest::symbolFontCharactersAreDrawn()
{
    // Bytes and private-use characters of a symbol font come out as Unicode, drawn with a font that has them.
    const QByteArray inline_ = "{\\rtf1\\ansi\\ansicpg1254\\deff0{\\fonttbl{\\f0\\fnil\\fcharset162 Tahoma;}"
                               "{\\f1\\fnil\\fcharset2 Symbol;}}\\f1 \\'b7\\u61623?ab\\'d6\\f0  x\\par}";
    QTextDocument doc;
    QVERIFY(rtf::readRtf(inline_, &doc));
    QCOMPARE(doc.toPlainText(), QStringLiteral("••αβ√ x"));
    // Both inputs are read into the same document in turn. Each must contain at least one fragment
    // holding a bullet.
    for (const QByteArray& input : {inline_, fixture("bullets.rtf")}) {
        QVERIFY(rtf::readRtf(input, &doc));
        int symbols = 0;
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QString text = it.fragment().text();
                const QTextCharFormat format = it.fragment().charFormat();
                // Only fragments with a bullet matter. Other text keeps its own fonts.
                if (!text.contains(QChar(0x2022))) {
                    continue;
                }
                ++symbols;
                QVERIFY2(!format.fontFamilies().toStringList().contains(QStringLiteral("Symbol")),
                         qPrintable(format.fontFamilies().toStringList().join(u',')));
                // The fragment's font is resolved against the document default before a raw font
                // is made. The glyph check thus uses the font that layout would actually use.
                const QRawFont raw = QRawFont::fromFont(format.font().resolve(doc.defaultFont()));
                for (const QChar c : text) {
                    // Spaces are exempt. Every other character must have a glyph in the chosen
                    // font, and on failure the family and character are printed.
                    QVERIFY2(c.isSpace() || raw.supportsCharacter(c), qPrintable(raw.familyName() + u' ' + c));
                }
            }
        }
        // Guards against a vacuous pass where no bullet was produced at all.
        QVERIFY(symbols > 0);
    }

    // The bullet of the first item is really painted: dark pixels where its glyph stands.
    QVERIFY(rtf::readRtf(fixture("bullets.rtf"), &doc));
    // A white page the size of the render target, drawn at scale 1.0 from the origin. Document
    // coordinates therefore equal pixel coordinates.
    QImage page(600, 200, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        // The painter is scoped so it ends before the pixels are read.
        rtf::render(&painter, &doc, QRectF(0, 0, 600, 200), 1.0);
    }
    const QTextBlock first = blockWith(doc, "Birinci");
    QVERIFY(first.text().startsWith(QChar(0x2022)));
    const QTextLine line = first.layout()->lineAt(0);
    // The block's position in the document plus its layout offset gives the top-left of the first
    // line in page pixels.
    const QPointF origin = doc.documentLayout()->blockBoundingRect(first).topLeft() + first.layout()->position();
    // The bullet's box spans from cursor position 0 to 1 horizontally and the whole first line
    // vertically.
    const QRectF glyph(origin.x() + line.cursorToX(0), origin.y() + line.y(), line.cursorToX(1) - line.cursorToX(0),
                       line.height());
    QVERIFY(glyph.width() > 1);
    // Counts pixels darker than mid-grey inside the bullet's box. At least 4 shows a glyph was
    // painted rather than an empty box.
    int dark = 0;
    for (int y = int(glyph.top()); y < int(glyph.bottom()); ++y) {
        for (int x = int(glyph.left()); x < int(glyph.right()); ++x) {
            dark += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
        }
    }
    QVERIFY2(dark >= 4, qPrintable(QString::number(dark)));
}

// Each row gives a picture fixture, the size it is shown at in pixels, the decoded image's own
// pixel size, and the text around the picture.
void RtfReaderTest::pictures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSizeF>("shown");
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<QString>("text");

    // A 4×3 PNG shown at 100×75: the goal size, not the pixel size, sets the shown size.
    QTest::newRow("png with goal size") << "picture_png.rtf" << QSizeF(100, 75) << QSize(4, 3) << "Resim:";
    QTest::newRow("word jpeg in shppict, scaled")
        << "picture_jpeg_word.rtf" << QSizeF(80, 60) << QSize(32, 24) << "Önce  sonra";
    // A bitmap embedded in a metafile is extracted, and its own size is both the shown and the
    // pixel size.
    QTest::newRow("bitmap in a metafile") << "picture_wmf.rtf" << QSizeF(20, 15) << QSize(20, 15) << "";
    QTest::newRow("bitmap in an enhanced metafile") << "picture_emf.rtf" << QSizeF(40, 30) << QSize(40, 30) << "";
    QTest::newRow("bare bitmap, pixel size") << "picture_dib.rtf" << QSizeF(12, 8) << QSize(12, 8) << "";
}

// Each fixture holds exactly one picture. The shown size, the decoded image and the surrounding
// text are checked.
void RtfReaderTest::pictures()
{
    QFETCH(QString, file);
    QFETCH(QSizeF, shown);
    QFETCH(QSize, pixels);
    QFETCH(QString, text);

    QTextDocument doc;
    QVERIFY(rtf::readRtf(fixture(file), &doc));
    const QList<QTextImageFormat> images = imagesOf(doc);
    QCOMPARE(images.size(), 1);
    // The image format's width and height are the displayed size, which may differ from the
    // image's pixel size.
    QCOMPARE(QSizeF(images.first().width(), images.first().height()), shown);
    // The picture is stored as a document resource under the image format's name, and the same
    // name is used to fetch it back.
    const QImage image = doc.resource(QTextDocument::ImageResource, QUrl(images.first().name())).value<QImage>();
    QCOMPARE(image.size(), pixels);
    // The object character that stands for the picture is removed. `plainText` yields the same
    // text without any picture character.
    QCOMPARE(doc.toPlainText().remove(QChar::ObjectReplacementCharacter), text);
    QCOMPARE(rtf::plainText(fixture(file)), text);

    if (file == QLatin1String("picture_wmf.rtf")) {
        // Bottom-up DIB rows: the top-left pixel is the last row written (blue 200, green 14*16, red 0).
        QCOMPARE(image.pixelColor(0, 0), QColor(0, 224, 200));
        // At column 19 of row 14 the expected red is 19 × 12 = 228, with blue held at 200.
        QCOMPARE(image.pixelColor(19, 14), QColor(19 * 12, 0, 200));
    }
}

// A hyperlink field shows its result text, which becomes an anchor with the target, underline and
// blue colour. Text after the field is not linked.
void RtfReaderTest::hyperlinkShowsResult()
{
    QTextDocument doc;
    QVERIFY(rtf::readRtf(fixture("hyperlink.rtf"), &doc));
    const QTextCharFormat link = formatOf(doc, "Rapor bağlantısı");
    QVERIFY(link.isAnchor());
    QCOMPARE(link.anchorHref(), QStringLiteral("https://ornek.gov.tr/rapor?no=12"));
    QVERIFY(link.fontUnderline());
    QCOMPARE(link.foreground().color(), QColor(0, 0, 255));
    // The anchor ends with the field, so the following text is not a link.
    QVERIFY(!formatOf(doc, " bitti.").isAnchor());

    QVERIFY(rtf::readRtf(fixture("realworld/wptools_hyperlink_styles.rtf"), &doc));
    // The doubled backslashes in the expected target show that escaped backslashes from the field
    // instruction are kept as two characters each.
    QCOMPARE(formatOf(doc, "Dip, Caesar.doc").anchorHref(),
             QStringLiteral("..\\\\..\\\\SAUCES\\\\Dips\\\\Dip, Caesar.doc"));
    QVERIFY(formatOf(doc, "DIP").font().bold());
    QVERIFY(formatOf(doc, "DIP").fontItalic());
}

// Rows give input, whether `readRtf` accepts it as RTF, and the text shown after `loadReportText`.
void RtfReaderTest::notRtfIsPlainText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("loadsAsRtf");
    QTest::addColumn<QString>("shown");

    // Bytes that are not valid UTF-8 and not RTF are shown as Windows-1254 text.
    QTest::newRow("plain Turkish text in 1254")
        << QByteArray("Hasta \xfe\xfe\xfe: \xdd\xe7") << false << QStringLiteral("Hasta şşş: İç");
    QTest::newRow("plain UTF-8 text") << QByteArray("Tanı: ölçüm") << false << QStringLiteral("Tanı: ölçüm");
    QTest::newRow("braces but not rtf") << QByteArray("{rtf1 a}") << false << QStringLiteral("{rtf1 a}");
    // Without the backslash, `{urtf` is not treated as loadable RTF and is shown as plain text.
    QTest::newRow("{urtf is taken for rtf but does not load")
        << QByteArray("{urtf1 metin}") << false << QStringLiteral("{urtf1 metin}");
    QTest::newRow("another control word") << QByteArray("{\\rtfx1 a}") << false << QStringLiteral("{\\rtfx1 a}");
    QTest::newRow("empty") << QByteArray() << false << QString();
    // The explicit length of 17 keeps the trailing NUL in the array. The RTF still loads.
    QTest::newRow("rtf with a trailing NUL")
        << QByteArray("{\\rtf1 metin\\par}\0", 17) << true << QStringLiteral("metin");
    // A document cut off before its closing brace still loads and shows the text read so far.
    QTest::newRow("truncated rtf shows what it has")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1254 ya\\'fe") << true << QStringLiteral("yaş");
}

// `readRtf` reports whether the input was RTF. `loadReportText` must show the input either way,
// and `plainText` must agree with it.
void RtfReaderTest::notRtfIsPlainText()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, loadsAsRtf);
    QFETCH(QString, shown);

    QTextDocument doc;
    // When the input is not RTF, `readRtf` leaves the document empty rather than partly filled.
    QCOMPARE(rtf::readRtf(text, &doc), loadsAsRtf);
    if (!loadsAsRtf) {
        QVERIFY(doc.isEmpty());
    }
    // Called on the same document after `readRtf`, so it replaces whatever was loaded.
    rtf::loadReportText(text, &doc);
    QCOMPARE(doc.toPlainText(), shown);
    QCOMPARE(rtf::plainText(text), shown);

    // Only inputs that decode as valid UTF-8 are retried through the string overloads. The 1254
    // row fails the decode and is skipped.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8.decode(text);
    if (!utf8.hasError()) {
        // The same text from a database column.
        const QString column = decoded;
        QTextDocument fromColumn;
        rtf::loadReportText(column, &fromColumn);
        QCOMPARE(fromColumn.toPlainText(), shown);
        QCOMPARE(rtf::plainText(column), shown);
    }
}

// Each row is malformed or oversized input together with text the result must still contain. Empty
// expected strings only check that reading finishes within the bounds checked in `malformedInput`.
void RtfReaderTest::malformedInput_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("contains");

    // A common header with a Turkish font, so later `\'` escapes decode with code page 1254.
    const QByteArray head = "{\\rtf1\\ansi\\ansicpg1254{\\fonttbl{\\f0\\fnil\\fcharset162 Tahoma;}}\\f0 ";
    QTest::newRow("unclosed groups") << head + "{{{\\b kal\\'fdn" << QStringLiteral("kalın");
    QTest::newRow("extra closing braces") << head + "a}}}}b" << QStringLiteral("a");
    // 100,000 unclosed opening braces must not exhaust the stack or stop the text from showing.
    QTest::newRow("100k open braces") << head + QByteArray(100000, '{') + "derin" << QStringLiteral("derin");
    QTest::newRow("100k nested groups closed")
        << head + QByteArray(100000, '{') + "x" + QByteArray(100000, '}') << QStringLiteral("x");
    // Deep nesting under an ignorable destination hides "y". The row checks only time and size.
    QTest::newRow("100k nested ignorable groups") << head + QByteArray(50000, '{') + "\\*\\zz" + "y" << QString();
    // A 10 MB hex picture that does not decode must be skipped, and the text after its group still
    // read.
    QTest::newRow("10 MB hex picture") << head + "{\\pict\\pngblip " + QByteArray(10 * 1024 * 1024, 'a') + "}son"
                                       << QStringLiteral("son");
    QTest::newRow("unterminated hex picture")
        << head + "{\\pict\\jpegblip ffd8ff" + QByteArray(100000, '0') << QString();
    QTest::newRow("truncated hex escape") << head + "a\\'4" << QStringLiteral("a");
    QTest::newRow("hex escape at end") << head + "a\\'" << QStringLiteral("a");
    QTest::newRow("backslash at end") << head + "a\\" << QStringLiteral("a");
    // An escape with non-hex digits is dropped while the digits stay as text, giving "azzb".
    QTest::newRow("bad hex digits") << head + "a\\'zzb" << QStringLiteral("azzb");
    QTest::newRow("unicode at end") << head + "a\\u" << QStringLiteral("a");
    QTest::newRow("unicode minus at end") << head + "a\\u-" << QStringLiteral("a");
    QTest::newRow("lone high surrogate") << head + "a\\u-10179?b" << QStringLiteral("a\uFFFDb");
    QTest::newRow("lone low surrogate") << head + "a\\u-8704?b" << QStringLiteral("a\uFFFDb");
    QTest::newRow("bin past the end") << head + "a{\\pict\\pngblip\\bin999999999 xyz" << QStringLiteral("a");
    // Inside a skipped destination, `\bin3` makes the next three bytes raw data. The braces there
    // do not close groups, so "b" stays inside the skipped group and only "c" follows "a".
    QTest::newRow("bin in a skipped group") << head + "a{\\*\\objdata\\bin3 }}}b}c" << QStringLiteral("ac");
    QTest::newRow("negative bin") << head + "a\\bin-5 b" << QStringLiteral("ab");
    // Parameters far beyond the integer range must not overflow into wrong sizes or margins.
    QTest::newRow("huge parameter") << head + "\\fs99999999999999999999 a\\li-99999999999999 b" << QStringLiteral("ab");
    QTest::newRow("endless control word") << head + "\\" + QByteArray(100000, 'x') + " a" << QStringLiteral("a");
    QTest::newRow("huge uc") << head + "\\uc99999\\u351 abc d" << QStringLiteral("ş");
    QTest::newRow("unterminated font table") << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset162 Tah") << QString();
    // 2,000 `\cell` marks outside any row definition must still yield their text.
    QTest::newRow("cells without a table") << head + QByteArray("x\\cell").repeated(2000) + "\\row"
                                           << "x";
    QTest::newRow("many cell definitions")
        << head + "\\trowd" + QByteArray("\\cellx100").repeated(20000) + "\\intbl a\\cell\\row" << QStringLiteral("a");
    QTest::newRow("row without cells") << head + "\\trowd\\row a" << QStringLiteral("a");
    // Merge flags that continue cells with no start, or start merges in odd places, must not break
    // the table. The text of the final row still appears.
    QTest::newRow("merged cells out of order")
        << head + "\\trowd\\clvmrg\\cellx100\\clmrg\\cellx200\\intbl a\\cell b\\cell\\row"
                  "\\trowd\\clvmgf\\clmgf\\cellx100\\clmrg\\cellx200\\intbl c\\cell\\cell\\row"
                  "\\trowd\\clvmrg\\cellx100\\cellx200\\intbl d\\cell e\\cell\\row"
        << QStringLiteral("e");
    QTest::newRow("garbage picture data")
        << head + "{\\pict\\wmetafile8 0100090000030000000000000000}x" << QStringLiteral("x");
    QTest::newRow("bitmap header claiming a giant size")
        << head + "{\\pict\\dibitmap0 28000000ffffff7fffffff7f0100180000000000}y" << QStringLiteral("y");
    // Builds a font table of 5,000 entries. The 100,000 switches below then check that font
    // switching stays cheap with a large table.
    QByteArray fonts = "{\\rtf1{\\fonttbl";
    for (int i = 0; i < 5000; ++i) {
        fonts += "{\\f" + QByteArray::number(i) + "\\fcharset162 F" + QByteArray::number(i) + ";}";
    }
    // Switching between two fonts that both use charset 162 must keep decoding the escapes as
    // Turkish letters.
    QTest::newRow("many fonts, many switches")
        << fonts + "}" + QByteArray("\\f4000\\'fe\\f3\\'fd").repeated(100000) << QStringLiteral("şı");
    // One cell starts a vertical merge that 20,000 following rows continue. The text after the
    // table must still appear in time.
    QTest::newRow("long vertical merge")
        << head + "\\trowd\\clvmgf\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row" +
               QByteArray("\\trowd\\clvmrg\\cellx1000\\cellx2000\\intbl\\cell c\\cell\\row").repeated(20000) + " son"
        << QStringLiteral("son");
    // The explicit length keeps the NUL byte. Bytes 0x01, 0x02 and NUL are dropped while 0x7F
    // stays as text.
    QTest::newRow("control bytes") << head + QByteArray("a\x01\x02\x7f\x00z", 6) << QStringLiteral("a\x7fz");
}

// Reads each malformed input as a document and as plain text, then checks content, time and
// document size.
void RtfReaderTest::malformedInput()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, contains);

    // One timer covers both the document read and the plain-text pass.
    QElapsedTimer timer;
    timer.start();
    QTextDocument doc;
    QVERIFY(rtf::readRtf(input, &doc));
    // Both paths must keep the expected text. An empty expected string is contained in any result.
    QVERIFY(doc.toPlainText().contains(contains));
    // `plainText` is checked on the same input separately, since it may take a path apart from the
    // document reader.
    QVERIFY(rtf::plainText(input).contains(contains));
    // Linear work: even the 10 MB cases take well under the test's limit.
    QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
    // The document never holds much more than the input's characters.
    QVERIFY(doc.characterCount() <= input.size() + 16);
}

// Twenty copies of one highly compressible 2000×2000 PNG fit in under 1 MB of RTF, yet would
// decode to 80 million pixels.
void RtfReaderTest::pictureMemoryIsBounded()
{
    // A picture of one colour packs millions of pixels into a few kilobytes; the document decodes only as many
    // pixels as its budget allows instead of every copy.
    QImage big(2000, 2000, QImage::Format_RGB32);
    big.fill(Qt::darkGreen);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    big.save(&buffer, "PNG");
    // Pictures in RTF are hex-encoded. `toHex` doubles the PNG's size but keeps the total small.
    const QByteArray pict = "{\\pict\\pngblip " + buffer.data().toHex() + "}";
    const QByteArray rtf = "{\\rtf1 " + pict.repeated(20) + "}";
    // Keeps the input small, so that a size-based allowance cannot explain a large pixel count.
    QVERIFY(rtf.size() < 1024 * 1024);

    QTextDocument doc;
    QVERIFY(rtf::readRtf(rtf, &doc));
    qint64 pixels = 0;
    const QList<QTextImageFormat> images = imagesOf(doc);
    for (const QTextImageFormat& image : images) {
        const QImage decoded = doc.resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>();
        pixels += qint64(decoded.width()) * decoded.height();
    }
    // Trace: each copy is 2000 × 2000 = 4,000,000 pixels. The limit below is 8,000,000 because 8 ×
    // input size stays under it, so only two copies fit and the rest are dropped.
    QCOMPARE(images.size(), 2);
    QVERIFY(pixels <= qMax<qint64>(8'000'000, rtf.size() * 8));
}

// Rows give inputs whose layout would be enormous, and whether the document must keep all of the
// text.
void RtfReaderTest::layoutHeightIsBounded_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<bool>("whole");

    // Giant fonts or line spacing make documents millions of pixels high, where the text layout never ends.
    QTest::newRow("100 pt text, 640 KB") << "{\\rtf1\\fs200 " + QByteArray("abc def ").repeated(80000) + "}" << false;
    QTest::newRow("1500 pt text") << "{\\rtf1\\fs3000 " + QByteArray("abc def ").repeated(4000) + "}" << false;
    QTest::newRow("huge proportional spacing")
        << "{\\rtf1\\fs200\\sl27612\\slmult1 " + QByteArray("abc def\\par ").repeated(3000) + "}" << false;
    QTest::newRow("huge space after paragraphs")
        << "{\\rtf1\\sa60000 " + QByteArray("a\\par ").repeated(20000) + "}" << false;
    // A single 60-twip column, just 4 pixels wide, forces one or two letters per line over 480,000
    // letters.
    QTest::newRow("text in a hair-thin column")
        << "{\\rtf1\\trowd\\cellx60\\intbl " + QByteArray("abcdefgh").repeated(60000) + "\\cell\\row}" << false;
    // 20,000 table rows of ordinary height fit the bound and are kept whole.
    QTest::newRow("20k rows") << "{\\rtf1" + QByteArray("\\intbl x\\cell\\row").repeated(20000) + "}" << true;
    // A long report in ordinary sizes is kept whole.
    QTest::newRow("1 MB of 10 pt text")
        << "{\\rtf1\\fs20 " + QByteArray("Kesitlerde mide mukozas\\'fd izlenmi\\'fetir.\\par ").repeated(20000) + "}"
        << true;
}

// Reads the input, lays it out at 300 pixels wide, and checks the height bound, the time and
// whether the text was cut.
void RtfReaderTest::layoutHeightIsBounded()
{
    QFETCH(QByteArray, rtf);
    QFETCH(bool, whole);

    QElapsedTimer timer;
    timer.start();
    QTextDocument doc;
    QVERIFY(rtf::readRtf(rtf, &doc));
    // Setting the text width triggers layout, so the size and time checks cover layout as well as
    // reading.
    doc.setTextWidth(300);
    QVERIFY(doc.size().height() > 0);
    // The height must stay positive and under 8 million pixels even when the source text would lay
    // out much taller.
    QVERIFY(doc.size().height() < 8'000'000);
    QVERIFY2(timer.elapsed() < 60000, qPrintable(QString::number(timer.elapsed())));
    // Compared without white space: a document that opens with a table has an empty first paragraph.
    const auto letters = [](QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); };
    const QString text = letters(doc.toPlainText());
    if (whole) {
        QCOMPARE(text, letters(rtf::plainText(rtf)));
    } else {
        // When the layout would exceed the bound, the document keeps less text than `plainText`
        // returns, so the tail has been dropped.
        QVERIFY(text.size() < letters(rtf::plainText(rtf)).size());
    }
}

// One data row for each `.rtf` file in the `rtf/fuzz` folder, named after the file. Adding a file
// there adds a row without code changes.
void RtfReaderTest::foundInputs_data()
{
    QTest::addColumn<QString>("file");
    const QDir dir(test::dataPath(QStringLiteral("rtf/fuzz")));
    // Sorting by name keeps row order stable between runs.
    for (const QString& name : dir.entryList({QStringLiteral("*.rtf")}, QDir::Files, QDir::Name)) {
        QTest::newRow(qPrintable(name)) << dir.filePath(name);
    }
}

// Each file must read, render into a 400×300 page and stay under the height and time bounds.
void RtfReaderTest::foundInputs()
{
    // Inputs that once broke the reader or the layout after it: they read, lay out and paint in bounded time.
    QFETCH(QString, file);
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray rtf = in.readAll();
    QElapsedTimer timer;
    timer.start();
    QTextDocument doc;
    QVERIFY(rtf::readRtf(rtf, &doc));
    // The page is not filled, because only the absence of hangs and the bounds matter here, not
    // the pixels.
    QImage page(400, 300, QImage::Format_RGB32);
    QPainter painter(&page);
    // Rendering lays out the document, so the height check below measures the rendered layout.
    rtf::render(&painter, &doc, QRectF(0, 0, 400, 300), 1.0);
    QVERIFY(doc.size().height() < 8'000'000);
    QVERIFY(timer.elapsed() < 20000);
}

// Renders at scale 2.0 into a target offset from the page corner. Every dark pixel must land
// inside the target.
void RtfReaderTest::renderPaintsInsideTarget()
{
    QTextDocument doc;
    QVERIFY(rtf::readRtf(fixture("riched8_formatting.rtf"), &doc));
    QImage page(800, 600, QImage::Format_RGB32);
    page.fill(Qt::white);
    const QRect target(100, 50, 600, 300);
    {
        QPainter painter(&page);
        // At scale 2.0 a 600-pixel-wide target gives a text width of 600 / 2 = 300, which the next
        // check confirms.
        rtf::render(&painter, &doc, target, 2.0);
    }
    QCOMPARE(doc.textWidth(), 300.0);
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            if (qGray(page.pixel(x, y)) < 128) {
                (target.contains(x, y) ? inside : outside) += 1;
            }
        }
    }
    QVERIFY(inside > 100);
    // No ink outside the target, so rendering is clipped or confined to the given rectangle.
    QCOMPARE(outside, 0);
}

// `QTEST_MAIN` provides `main`. The included moc file supplies the meta-object code this class
// needs because it is declared in a source file.
QTEST_MAIN(RtfReaderTest)
#include "tst_rtfreader.moc"
