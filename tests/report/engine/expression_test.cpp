/*
 * Tests TextExpander and ValueFormat. Names resolves names over a single in-memory record and a
 * page number of 3, so each expected value can be traced back to that record. expand() runs
 * TextExpander with [ and ] as delimiters and ValueFormat::defaultText for values. Data-driven
 * rows cover expansion, failure reporting and display formats with Turkish separators and month
 * and day names.
 */
#include "report/engine/datasource.h"
#include "report/engine/expression.h"
#include "report/engine/valueformat.h"

#include <QTest>
#include <map>

using namespace ruduzav::report;

namespace {

// Names as the report run resolves them, over one in-memory record.
class Names : public NameResolver
{
public:
    // The values follow the field order of m_source, with BOS left as a null QVariant.
    Names()
    {
        m_source.addRecord({QStringLiteral("AYŞE GÜL ÇİFTÇİ"), 12345678901.0, QVariant(),
                            QDateTime(QDate(1975, 3, 14), QTime(0, 0)), 1234.5});
    }
    bool resolve(const QString& name, QVariant* value) override
    {
        // A quoted field, as in Hasta Raporu."ADISOYADI", splits at ."; split > 0 requires a
        // non-empty alias before it.
        const qsizetype split = name.indexOf(QLatin1String(".\""));
        QString alias;
        QString field;
        if (split > 0) {
            alias = name.left(split);
            // mid skips the two characters ." and chopped drops the closing quote: Hasta
            // Raporu."TUTAR" gives alias Hasta Raporu and field TUTAR.
            field = name.mid(split + 2).chopped(1);
        } else if (name.contains(u'.')) {
            // Unquoted names split at the first dot, so Hasta Raporu.ADISOYADI gives alias Hasta
            // Raporu and field ADISOYADI.
            alias = name.section(u'.', 0, 0);
            field = name.section(u'.', 1);
        }
        if (!alias.isEmpty() && sameName(alias, m_source.name())) {
            const int index = m_source.fieldIndex(field);
            if (index < 0) {
                // A known dataset with an unknown field stays unresolved, which the failure rows
                // below expect to be reported.
                return false;
            }
            *value = m_source.value(0, index);
            return true;
        }
        // Page# always resolves to 3.0, the value the arithmetic and IIF rows depend on.
        if (sameName(name, QStringLiteral("Page#"))) {
            *value = 3.0;
            return true;
        }
        // Any other name, including an unknown dataset, stays unresolved.
        return false;
    }

private:
    MemoryDataSource m_source{QStringLiteral("Hasta Raporu"),
                              {QStringLiteral("ADISOYADI"), QStringLiteral("TCKIMLIK_NO"), QStringLiteral("BOS"),
                               QStringLiteral("DOGUM_TARIHI"), QStringLiteral("TUTAR")}};
};

QString expand(const QString& text, QStringList* failures = nullptr, bool keep = false)
{
    Names names;
    // failures collects error messages; keep leaves failing expressions in the text as written, as
    // failuresAreReported checks.
    return TextExpander::expand(
        text, QStringLiteral("["), QStringLiteral("]"), names,
        [](const QVariant& v) { return ValueFormat::defaultText(v); }, failures, keep);
}

} // namespace

class ExpressionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void expands_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("quoted field, alias with a blank") << "[Hasta Raporu.\"ADISOYADI\"]"
                                                          << "AYŞE GÜL ÇİFTÇİ";
        QTest::newRow("bare field") << "Ad: [Hasta Raporu.ADISOYADI]!"
                                    << "Ad: AYŞE GÜL ÇİFTÇİ!";
        QTest::newRow("angle brackets") << "[<Hasta Raporu.\"ADISOYADI\">]"
                                        << "AYŞE GÜL ÇİFTÇİ";
        QTest::newRow("names ignore case") << "[hasta raporu.\"adisoyadi\"]"
                                           << "AYŞE GÜL ÇİFTÇİ";
        QTest::newRow("big number stays whole") << "[Hasta Raporu.\"TCKIMLIK_NO\"]"
                                                << "12345678901";
        QTest::newRow("decimal comma") << "[Hasta Raporu.\"TUTAR\"]"
                                       << "1234,5";
        QTest::newRow("null is empty") << "<[Hasta Raporu.\"BOS\"]>"
                                       << "<>";
        QTest::newRow("concatenation") << "[<Hasta Raporu.\"ADISOYADI\"> + ' (' + 'TC' + ')']"
                                       << "AYŞE GÜL ÇİFTÇİ (TC)";
        // Page# is 3, so 3 * 2 + 1 = 7.
        QTest::newRow("arithmetic") << "[<Page#> * 2 + 1]"
                                    << "7";
        QTest::newRow("iif") << "[IIF(<Page#> > 2, 'çok', 'az')]"
                             << "çok";
        // <yok."X"> cannot resolve, yet the row expects no failure, because the branch IIF does
        // not take is never evaluated.
        QTest::newRow("iif skips the other branch") << "[IIF(1 = 1, 'a', <yok.\"X\">)]"
                                                    << "a";
        QTest::newRow("format date") << "[FormatDateTime('dd mmmm yyyy', <Hasta Raporu.\"DOGUM_TARIHI\">)]"
                                     << "14 Mart 1975";
        // Turkish separators: a dot for thousands and a comma for decimals.
        QTest::newRow("format float") << "[FormatFloat('#,##0.00', <Hasta Raporu.\"TUTAR\">)]"
                                      << "1.234,50";
        // Copy is 1-based: Copy('abcdef', 2, 3) is "bcd", uppercased to BCD and followed by
        // Length('abc') = 3.
        QTest::newRow("functions") << "[UpperCase(Copy('abcdef', 2, 3))][Length('abc')]"
                                   << "BCD3";
        // A ] inside quotes does not close the expression.
        QTest::newRow("quoted bracket inside") << "[']']"
                                               << "]";
        // An opening bracket without a closing one is left as plain text.
        QTest::newRow("unclosed stays") << "a [b"
                                        << "a [b";
        QTest::newRow("no expressions") << "düz metin"
                                        << "düz metin";
    }
    void expands()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QStringList failures;
        QCOMPARE(expand(text, &failures), expected);
        // Every row must expand without a single recorded failure.
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    }

    void failuresAreReported_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("unknown field") << "[Hasta Raporu.\"YOK\"]";
        QTest::newRow("unknown dataset") << "[baska.\"ADI\"]";
        QTest::newRow("aggregate") << "[SUM(<Hasta Raporu.\"TUTAR\">,MasterData1)]";
        QTest::newRow("division by zero") << "[1/0]";
        QTest::newRow("missing operand") << "['abc' + ]";
        // 500 nested parentheses must end in a reported failure.
        QTest::newRow("deep nesting") << "[" + QString(500, u'(') + "1" + QString(500, u')') + "]";
    }
    void failuresAreReported()
    {
        QFETCH(QString, text);
        QStringList failures;
        // The failing expression expands to nothing, leaving only the x before it, and records
        // exactly one failure.
        QCOMPARE(expand(QStringLiteral("x") + text, &failures), QStringLiteral("x"));
        QCOMPARE(failures.size(), 1);
        QStringList kept;
        // With keep set, the failing expression stays in the text as written.
        QCOMPARE(expand(text, &kept, true), text);
    }

    void displayFormats_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        const QVariant date = QDateTime(QDate(2024, 5, 6), QTime(9, 5, 7));
        // Kind 0 is used for the default format, 1 for numbers, 2 for date patterns and 3 for
        // booleans in these rows.
        QTest::newRow("date default") << date << 0 << ""
                                      << "06.05.2024 09:05:07";
        // Midnight drops the time part.
        QTest::newRow("date only") << QVariant(QDateTime(QDate(2024, 5, 6), QTime(0, 0))) << 0 << ""
                                   << "06.05.2024";
        QTest::newRow("date pattern") << date << 2 << "dd.mm.yyyy hh:nn"
                                      << "06.05.2024 09:05";
        // An m right after an hour means minutes, so h:m gives 9:5 rather than the month.
        QTest::newRow("month after hour is minute") << date << 2 << "h:m"
                                                    << "9:5";
        QTest::newRow("names") << date << 2 << "dddd, d mmm yy"
                               << "Pazartesi, 6 May 24";
        // Quoted text passes through as a literal.
        QTest::newRow("literal") << date << 2 << "yyyy 'yılı'"
                                 << "2024 yılı";
        QTest::newRow("thousands") << QVariant(1234567.891) << 1 << "%2.2n"
                                   << "1.234.567,89";
        QTest::newRow("fixed") << QVariant(3.14159) << 1 << "%2.3f"
                               << "3,142";
        QTest::newRow("integer") << QVariant(42.7) << 1 << "%d"
                                 << "42";
        QTest::newRow("currency") << QVariant(1500.0) << 1 << "%2.2m"
                                  << "1.500,00 TL";
        // A single-section picture keeps the minus sign in front: -1234.5 gives -1.234,50.
        QTest::newRow("picture") << QVariant(-1234.5) << 1 << "#,##0.00"
                                 << "-1.234,50";
        QTest::newRow("picture optional decimals") << QVariant(0.5) << 1 << "0.##"
                                                   << "0,5";
        // The second section is used for negatives and drops the sign: -2 gives (2).
        QTest::newRow("picture sections") << QVariant(-2.0) << 1 << "0;(0)"
                                          << "(2)";
        // Text holding a number with a decimal comma is parsed before formatting.
        QTest::newRow("numeric text input") << QVariant(QStringLiteral("12,5")) << 1 << "0.00"
                                            << "12,50";
        // The part after the comma is shown for true.
        QTest::newRow("boolean") << QVariant(true) << 3 << "Hayır,Evet"
                                 << "Evet";
        QTest::newRow("null") << QVariant() << 1 << "%2.2n"
                              << "";
    }
    void displayFormats()
    {
        QFETCH(QVariant, value);
        QFETCH(int, kind);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        DisplayFormat f;
        // The int from the row is cast straight to DisplayFormat::Kind.
        f.kind = DisplayFormat::Kind(kind);
        f.formatStr = format;
        QCOMPARE(ValueFormat::format(value, f), expected);
    }

    void hideZeros()
    {
        DisplayFormat f;
        // With the third argument true, a numeric zero becomes empty, while the text "0" is shown
        // unchanged.
        QCOMPARE(ValueFormat::format(0.0, f, true), QString());
        QCOMPARE(ValueFormat::format(QStringLiteral("0"), f, true), QStringLiteral("0"));
    }
};

QTEST_GUILESS_MAIN(ExpressionTest)
#include "expression_test.moc"
