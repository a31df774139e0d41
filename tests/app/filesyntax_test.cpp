// Every file the program writes keeps its format's own number syntax on a Turkish machine: the printed list
// as PDF, RTF and prepared report (.fp3), and a template the designer saves (.fr3), written with the whole
// process in tr_TR.UTF-8 (where printf writes "0,5"), come out byte for byte as in the C locale, and readers
// that are not ours read them: poppler for the PDF, unrtf for the RTF, Python's XML parser for the XML files.
// (XLSX and CSV: listexport_test.)
#include "report/designer/designdocument.h"
#include "report/designer/reportdesigner.h"
#include "report/engine/listprint.h"
#include "report/engine/pdfexport.h"
#include "report/engine/preparedfile.h"
#include "report/engine/rtfexport.h"
#include "tests/support/hostprogram.h"
#include "tests/support/processlocale.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <clocale>
#include <cstdio>
#include <functional>
#include <string>

using namespace ruduzav;
using namespace ruduzav::report;

namespace {

using ruduzav::test::ProcessLocale;

/// A printed list with widths, positions and colours that are no whole numbers.
PreparedReport listPages()
{
    ListTable table;
    const QStringList captions{"Sistem No", "Adı Soyadı", "İşlem Tarihi", "Kurum Adı"};
    const int widths[] = {71, 127, 93, 131};
    for (int c = 0; c < captions.size(); ++c) {
        ListTable::Column column;
        column.caption = captions[c];
        column.widthPx = widths[c];
        column.kind = c == 0 ? ListTable::Kind::Number : ListTable::Kind::Text;
        table.columns.push_back(column);
    }
    for (int r = 0; r < 45; ++r) {
        ListTable::Row row;
        row.cells << QString::number(5000000 + r) << QStringLiteral("Hasta %1 Işıkoğlu").arg(r)
                  << QStringLiteral("0%1.12.2026 10:%2").arg(r % 9 + 1).arg(r % 60, 2, 10, QChar(u'0'))
                  << QStringLiteral("Sosyal Güvenlik Kurumu");
        row.fill = r % 2 ? QColor(255, 221, 221) : QColor(192, 220, 192);
        table.rows.push_back(row);
    }
    ListPrintInfo info;
    info.institution = QStringLiteral("sgk");
    info.timeRange = QStringLiteral("29.11.2026 00:00 - 11.12.2026 23:59");
    info.printedAt = QDateTime(QDate(2026, 12, 13), QTime(9, 30));
    return ListPrint::build(table, info);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run run(const QString& program, const QStringList& arguments)
{
    const test::HostRun host = test::runHost(program, arguments, 120000);
    return {host.exitCode, host.out, host.err};
}

/// Python's XML parser over a file: every attribute that is a number of the file's own syntax (a decimal
/// point, or the template's decimal comma when comma is set) is counted; a number with the other decimal
/// separator is printed as a complaint.
Run pythonNumbers(const QString& file, bool comma)
{
    return run(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import re, sys, xml.etree.ElementTree as ET\n"
                               "comma = sys.argv[2] == '1'\n"
                               "own = r'-?[0-9]+(,[0-9]+)?' if comma else r'-?[0-9]+([.][0-9]+)?([eE][-+]?[0-9]+)?'\n"
                               "other = r'-?[0-9]+[.][0-9]+' if comma else r'-?[0-9]+,[0-9]+'\n"
                               "numbers = 0\n"
                               "for e in ET.parse(sys.argv[1]).iter():\n"
                               "    for k, v in e.attrib.items():\n"
                               "        if re.fullmatch(own, v):\n"
                               "            numbers += 1\n"
                               "        elif re.fullmatch(other, v):\n"
                               "            print('%s %s=%s' % (e.tag, k, v), file=sys.stderr)\n"
                               "print(numbers)\n"),
                file, comma ? QStringLiteral("1") : QStringLiteral("0")});
}

} // namespace

class FileSyntaxTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    /// Writes the same file in the C locale and in the Turkish one; both must be the same bytes.
    QString writeBoth(const char* name, const std::function<void(const QString&)>& write, QByteArray* bytes)
    {
        const QString plain = m_dir.filePath(QStringLiteral("c_") + QLatin1String(name));
        const QString turkish = m_dir.filePath(QStringLiteral("tr_") + QLatin1String(name));
        {
            ProcessLocale c("C");
            write(plain);
        }
        {
            ProcessLocale tr("tr_TR.UTF-8");
            if (!tr.ok()) {
                return {};
            }
            char sample[16];
            std::snprintf(sample, sizeof sample, "%g", 0.5);
            if (QByteArray(sample) != "0,5") {
                return {};
            }
            write(turkish);
        }
        *bytes = readFile(turkish);
        return turkish;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void pdf()
    {
        const PreparedReport pages = listPages();
        QByteArray turkish;
        const QString file = writeBoth(
            "liste.pdf", [&](const QString& f) { PdfExport::write(pages, f); }, &turkish);
        QVERIFY2(!file.isEmpty(), "the tr_TR.UTF-8 locale is missing or writes no decimal comma");
        // The writer puts its own time in; poppler reads the file without a complaint.
        QVERIFY(turkish.startsWith("%PDF"));
        const Run info = run(QStringLiteral("pdfinfo"), {file});
        QCOMPARE(info.exitCode, 0);
        QVERIFY2(info.err.isEmpty(), info.err.constData());
        QVERIFY2(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages.pages.size()))
                     .match(QString::fromLatin1(info.out))
                     .hasMatch(),
                 info.out.constData());
        QVERIFY2(QRegularExpression(QStringLiteral("Page size:\\s+84[12](\\.\\d+)? x 595(\\.\\d+)? pts"))
                     .match(QString::fromLatin1(info.out))
                     .hasMatch(),
                 info.out.constData());
        const Run text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
        QCOMPARE(text.exitCode, 0);
        QVERIFY2(text.err.isEmpty(), text.err.constData());
        const QString shown = QString::fromUtf8(text.out);
        QVERIFY(shown.contains(QStringLiteral("Hasta 44 Işıkoğlu")));
        QVERIFY(shown.contains(QStringLiteral("Sosyal Güvenlik Kurumu")));
    }

    void rtf()
    {
        const PreparedReport pages = listPages();
        QByteArray turkish;
        const QString file = writeBoth(
            "liste.rtf", [&](const QString& f) { RtfExport::write(pages, f); }, &turkish);
        QVERIFY2(!file.isEmpty(), "the tr_TR.UTF-8 locale is missing or writes no decimal comma");
        QCOMPARE(turkish, readFile(m_dir.filePath(QStringLiteral("c_liste.rtf"))));
        // Control words carry whole numbers only.
        QVERIFY(!QRegularExpression(QStringLiteral("\\\\[a-z]+-?\\d+[.,]\\d"))
                     .match(QString::fromLatin1(turkish))
                     .hasMatch());
        const Run text = run(QStringLiteral("unrtf"), {QStringLiteral("--text"), file});
        QCOMPARE(text.exitCode, 0);
        QVERIFY(text.out.contains("Hasta 44"));
        QVERIFY(text.out.contains("Sistem No"));
    }

    void preparedFile()
    {
        const PreparedReport pages = listPages();
        QByteArray turkish;
        const QString file = writeBoth(
            "liste.fp3", [&](const QString& f) { PreparedFile::save(pages, f); }, &turkish);
        QVERIFY2(!file.isEmpty(), "the tr_TR.UTF-8 locale is missing or writes no decimal comma");
        QCOMPARE(turkish, readFile(m_dir.filePath(QStringLiteral("c_liste.fp3"))));
        const Run numbers = pythonNumbers(file, false);
        QVERIFY2(numbers.exitCode == 0 && numbers.err.isEmpty(), numbers.err.constData());
        QVERIFY2(numbers.out.trimmed().toInt() > 100, numbers.out.constData());
    }

    void designerTemplate()
    {
        // A memo placed and sized by fractions of a millimetre, saved by the designer.
        QByteArray turkish;
        const QString file = writeBoth(
            "sablon.fr3",
            [](const QString& f) {
                ReportDesigner designer;
                XmlElement* memo = designer.insertObject(ReportDesigner::ObjectKind::Memo);
                designer.document().setAttributes(memo, {{"Left", DesignDocument::formatNumber(12.345)},
                                                         {"Width", DesignDocument::formatNumber(75.5)}});
                designer.saveTo(f);
            },
            &turkish);
        QVERIFY2(!file.isEmpty(), "the tr_TR.UTF-8 locale is missing or writes no decimal comma");
        QCOMPARE(turkish, readFile(m_dir.filePath(QStringLiteral("c_sablon.fr3"))));
        // The template's own syntax: the decimal comma of the workstations the templates come from.
        QVERIFY2(turkish.contains("Left=\"12,345\""), turkish.constData());
        const Run numbers = pythonNumbers(file, true);
        QVERIFY2(numbers.exitCode == 0 && numbers.err.isEmpty(), numbers.err.constData());
        QVERIFY(numbers.out.trimmed().toInt() > 5);
    }
};

QTEST_MAIN(FileSyntaxTest)
#include "filesyntax_test.moc"
