#include "app/backgroundwork.h"
#include "app/filterheader.h"
#include "app/listclipboard.h"
#include "app/listcommands.h"
#include "app/listexport.h"
#include "app/reportgrid.h"
#include "app/reportlistmodel.h"
#include "app/settings.h"
#include "app/ufrmmain.h"
#include "common/dialogs.h"
#include "common/error.h"
#include "db/reportquery.h"
#include "db/udm.h"
#include "report/engine/pdfexport.h"
#include "tests/db/reportfixture.h"
#include "tests/support/hostprogram.h"
#include "tests/support/processlocale.h"
#include "tests/support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <map>
#include <string>
#include <thread>

using namespace ruduzav;
using report::ListTable;

namespace {

using ruduzav::test::ProcessLocale;

QDateTime at(const char* text)
{
    // Each text parsed once: the large lists repeat a few times, and a local time costs the C runtime's time
    // zone look-up on every parse on Windows (minutes for 60,000 rows under Wine).
    static std::map<std::string, QDateTime> parsed;
    auto it = parsed.find(text);
    if (it == parsed.end()) {
        it = parsed.emplace(text, QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("dd.MM.yyyy HH:mm")))
                 .first;
    }
    return it->second;
}

ReportRow makeRow(double key, const QString& name, const char* islem, const QString& defter, const QString& kurum,
                  const QString& doktor, const char* tarih, const QString& teslim, const char* teslimTarihi)
{
    ReportRow row;
    row.KODU = key;
    row.ADISOYADI = name;
    row.ISLEM_TARIHI = at(islem);
    row.DEFTER_NO = defter;
    row.KURUMADI = kurum;
    row.DOKTORADISOYADI = doktor;
    row.TARIH = at(tarih);
    row.TESLIMDURUMU = teslim;
    if (teslimTarihi) {
        row.TESLIMTARIHI = at(teslimTarihi);
    }
    return row;
}

/// Three rows with the values that break naive writers: Turkish letters, the separator, quotes, a line
/// break, blanks at the ends, an empty value.
std::vector<ReportRow> awkwardRows()
{
    return {
        makeRow(501, QStringLiteral("Ayşe Işık"), "05.06.2016 10:00", QStringLiteral("D;1"),
                QStringLiteral("Sosyal Güvenlik Kurumu"), QStringLiteral("Murat \"Dr\" Öz"), "05.06.2016 00:00",
                QStringLiteral("A"), "07.06.2016 09:30"),
        makeRow(502, QStringLiteral(" Çağrı İğdır"), "10.06.2016 14:15", QString(),
                QStringLiteral("Sosyal Güvenlik Kurumu"), QStringLiteral("Şebnem\nGüçlü"), "10.06.2016 14:15",
                QString(), nullptr),
        makeRow(12345678, QStringLiteral("<b>Zeynep</b> & Can"), "01.06.2016 00:00", QStringLiteral("7"),
                QStringLiteral("Sosyal Güvenlik Kurumu"), QString(), "01.06.2016 00:00", QString(), nullptr),
    };
}

std::vector<ReportRow> manyRows(int count)
{
    std::vector<ReportRow> rows;
    rows.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        rows.push_back(makeRow(1000 + i, QStringLiteral("Hasta %1 Öztürk").arg(i), "05.06.2016 10:00",
                               QString::number(i % 97), QStringLiteral("Sosyal Güvenlik Kurumu"),
                               QStringLiteral("Dr. Işık"), "05.06.2016 10:30", i % 3 ? QString() : QStringLiteral("A"),
                               i % 3 ? nullptr : "06.06.2016 08:00"));
    }
    return rows;
}

QByteArray unzipEntry(const QString& archive, const QString& entry)
{
    const test::HostRun unzip = test::runHost(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, entry});
    return unzip.ok() ? unzip.out : QByteArray();
}

/// The parts of an XLSX sheet a reader sees: cells with their type and style, the auto-filter, the frozen
/// pane, the column widths, and the styles' number formats and fills.
struct Workbook
{
    struct Cell
    {
        QString type;
        int style = 0;
        QString value;
    };
    std::map<QString, Cell> cells;
    QString autoFilter;
    QString paneState;
    QString paneTopLeft;
    std::vector<double> widths;
    std::vector<QString> fills;           // fgColor rgb per fill, empty when none
    std::vector<std::pair<int, int>> xfs; // (numFmtId, fillId) per cell format
    std::map<int, QString> numFmts;       // custom formats

    QString formatCode(const Cell& cell) const
    {
        const int id = xfs.at(size_t(cell.style)).first;
        if (id == 0) {
            return QStringLiteral("General");
        }
        if (id == 1) {
            return QStringLiteral("0");
        }
        return numFmts.count(id) ? numFmts.at(id) : QString::number(id);
    }
    QString fill(const Cell& cell) const { return fills.at(size_t(xfs.at(size_t(cell.style)).second)); }

    static Workbook read(const QString& file)
    {
        Workbook book;
        QXmlStreamReader sheet(unzipEntry(file, QStringLiteral("xl/worksheets/sheet1.xml")));
        Cell* cell = nullptr;
        while (!sheet.atEnd()) {
            if (sheet.readNext() != QXmlStreamReader::StartElement) {
                continue;
            }
            const auto attrs = sheet.attributes();
            if (sheet.name() == u"c") {
                cell = &book.cells[attrs.value(QLatin1String("r")).toString()];
                cell->type = attrs.value(QLatin1String("t")).toString();
                cell->style = attrs.value(QLatin1String("s")).toInt();
            } else if ((sheet.name() == u"v" || sheet.name() == u"t") && cell) {
                cell->value = sheet.readElementText();
            } else if (sheet.name() == u"autoFilter") {
                book.autoFilter = attrs.value(QLatin1String("ref")).toString();
            } else if (sheet.name() == u"pane") {
                book.paneState = attrs.value(QLatin1String("state")).toString();
                book.paneTopLeft = attrs.value(QLatin1String("topLeftCell")).toString();
            } else if (sheet.name() == u"col") {
                book.widths.push_back(attrs.value(QLatin1String("width")).toDouble());
            }
        }
        QXmlStreamReader styles(unzipEntry(file, QStringLiteral("xl/styles.xml")));
        bool inCellXfs = false;
        while (!styles.atEnd()) {
            const auto token = styles.readNext();
            if (token == QXmlStreamReader::EndElement && styles.name() == u"cellXfs") {
                inCellXfs = false;
            }
            if (token != QXmlStreamReader::StartElement) {
                continue;
            }
            const auto attrs = styles.attributes();
            if (styles.name() == u"numFmt") {
                book.numFmts[attrs.value(QLatin1String("numFmtId")).toInt()] =
                    attrs.value(QLatin1String("formatCode")).toString();
            } else if (styles.name() == u"fill") {
                book.fills.emplace_back();
            } else if (styles.name() == u"fgColor") {
                book.fills.back() = attrs.value(QLatin1String("rgb")).toString();
            } else if (styles.name() == u"cellXfs") {
                inCellXfs = true;
            } else if (styles.name() == u"xf" && inCellXfs) {
                book.xfs.emplace_back(attrs.value(QLatin1String("numFmtId")).toInt(),
                                      attrs.value(QLatin1String("fillId")).toInt());
            }
        }
        return book;
    }
};

/// Runs Debian's python3 (openpyxl and csv live there) and gives what it printed; empty with a failure message
/// in error when it failed.
QByteArray runPython(const QStringList& arguments, QString* error)
{
    const test::HostRun python = test::runHost(QStringLiteral("/usr/bin/python3"), arguments);
    if (!python.ok()) {
        *error = QString::fromUtf8(python.err);
        return {};
    }
    return python.out;
}

/// The first sheet of an XLSX file as openpyxl reads it (tests/support/xlsxcells.py).
QJsonObject openpyxlSheet(const QString& file, QString* error)
{
    const QByteArray out = runPython({test::sourcePath(QStringLiteral("tests/support/xlsxcells.py")), file}, error);
    const QJsonObject book = QJsonDocument::fromJson(out).object();
    return book.isEmpty() ? QJsonObject() : book.begin().value().toObject();
}

/// The rows of a CSV file as Python's csv module reads it (";" between values, UTF-8 with BOM).
QList<QStringList> pythonCsvRows(const QString& file, QString* error)
{
    const QByteArray out = runPython({QStringLiteral("-c"),
                                      QStringLiteral("import csv, json, sys\n"
                                                     "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                                                     "    json.dump(list(csv.reader(f, delimiter=';')), sys.stdout)\n"),
                                      file},
                                     error);
    QList<QStringList> rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(out).array()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray()) {
            cells << cell.toString();
        }
        rows << cells;
    }
    return rows;
}

/// Values a spreadsheet runs as formulas, and their neighbours that it does not.
const QStringList& formulaLikeValues()
{
    static const QStringList values{
        QStringLiteral("=HYPERLINK(\"http://127.0.0.1/x\",\"Tıkla\")"),
        QStringLiteral("=cmd|' /C calc'!A0"),
        QStringLiteral("+90 555 0000"),
        QStringLiteral("-2+3"),
        QStringLiteral("@SUM(1+1)*cmd|' /C calc'!A0"),
        QStringLiteral("\t=1+1"),
        QStringLiteral("\r=2+2"),
    };
    return values;
}

} // namespace

class ListExportTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ReportQuery> m_query;
    std::unique_ptr<ReportListModel> m_model;
    std::unique_ptr<ReportGrid> m_grid;
    ListCommands* m_commands = nullptr;
    std::vector<report::PreparedReport> m_shown;
    std::unique_ptr<QTemporaryDir> m_dir;
    report::ListPrintInfo m_printInfo;

    void showList(std::vector<ReportRow> rows) { m_query->open(std::move(rows)); }

    QString path(const char* name) const { return m_dir->filePath(QString::fromLatin1(name)); }

    static QByteArray readAll(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    void selectRows(const QList<int>& rows)
    {
        m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
        m_grid->clearSelection();
        for (const int r : rows) {
            m_grid->selectionModel()->select(m_model->index(r, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

private Q_SLOTS:
    void init()
    {
        Dialogs::setRecording(true);
        Dialogs::clearShown();
        m_dir = std::make_unique<QTemporaryDir>();
        m_query = std::make_unique<ReportQuery>();
        m_model = std::make_unique<ReportListModel>(m_query.get());
        m_grid = std::make_unique<ReportGrid>();
        m_grid->setListModel(m_model.get());
        m_grid->resize(900, 400);
        ListCommands::Host host;
        host.guard = [](const std::function<void()>& command) {
            try {
                command();
            } catch (const Failure& error) {
                Dialogs::showError(nullptr, error.message());
            }
        };
        m_printInfo = report::ListPrintInfo();
        m_printInfo.institution = QStringLiteral("sgk");
        m_printInfo.timeRange = QStringLiteral("01.06.2016 00:00 - 18.06.2016 23:59");
        m_printInfo.printedAt = at("20.06.2016 11:45");
        host.printInfo = [this] { return m_printInfo; };
        host.showPages = [this](report::PreparedReport pages) { m_shown.push_back(std::move(pages)); };
        m_commands = new ListCommands(m_grid.get(), host);
        m_shown.clear();
    }

    void cleanup()
    {
        WorkProgress::setStepPause(std::chrono::microseconds(0));
        m_grid.reset();
        m_model.reset();
        m_query.reset();
        m_dir.reset();
        QGuiApplication::clipboard()->clear();
    }

    void csvByteForByte()
    {
        showList(awkwardRows());
        Dialogs::setNextFileName(path("liste")); // the extension is added
        QVERIFY(m_commands->exportCsv());
        QVERIFY(Dialogs::shownErrors().isEmpty());
        const QByteArray expected =
            "\xEF\xBB\xBF"
            "Sistem No;Adı Soyadı;İşlem Tarihi;Defter No;Kurum Adı;Doktor Adı Soyadı;Tarih;Teslim Durumu;Teslim "
            "Tarihi\r\n"
            "501;Ayşe Işık;05.06.2016 10:00;\"D;1\";Sosyal Güvenlik Kurumu;\"Murat \"\"Dr\"\" Öz\";05.06.2016 00:00;A;"
            "07.06.2016 09:30\r\n"
            "502;\" Çağrı İğdır\";10.06.2016 14:15;;Sosyal Güvenlik Kurumu;\"Şebnem\nGüçlü\";10.06.2016 14:15;;\r\n"
            "12345678;<b>Zeynep</b> & Can;01.06.2016 00:00;7;Sosyal Güvenlik Kurumu;;01.06.2016 00:00;;\r\n";
        QCOMPARE(readAll(path("liste.csv")), expected);
    }

    void xlsxReadBack()
    {
        showList(awkwardRows());
        Dialogs::setNextFileName(path("liste.xlsx"));
        QVERIFY(m_commands->exportXlsx());
        QVERIFY2(Dialogs::shownErrors().isEmpty(), qPrintable(Dialogs::shownErrors().join(u'\n')));
        const Workbook book = Workbook::read(path("liste.xlsx"));
        QVERIFY(!book.cells.empty());

        // Captions in a frozen, auto-filtered first row.
        QCOMPARE(book.cells.at("A1").value, QStringLiteral("Sistem No"));
        QCOMPARE(book.cells.at("C1").value, QStringLiteral("İşlem Tarihi"));
        QCOMPARE(book.cells.at("I1").value, QStringLiteral("Teslim Tarihi"));
        QCOMPARE(book.autoFilter, QStringLiteral("A1:I4"));
        QCOMPARE(book.paneState, QStringLiteral("frozen"));
        QCOMPARE(book.paneTopLeft, QStringLiteral("A2"));

        // Keys are numbers, texts are texts, exactly as shown.
        const Workbook::Cell& key = book.cells.at("A4");
        QVERIFY(key.type.isEmpty() || key.type == u"n");
        QCOMPARE(key.value.toDouble(), 12345678.0);
        QCOMPARE(book.formatCode(key), QStringLiteral("0"));
        QCOMPARE(book.cells.at("B2").value, QStringLiteral("Ayşe Işık"));
        QCOMPARE(book.cells.at("B3").value, QStringLiteral(" Çağrı İğdır"));
        QCOMPARE(book.cells.at("D2").value, QStringLiteral("D;1"));
        QCOMPARE(book.cells.at("F3").value, QStringLiteral("Şebnem\nGüçlü"));
        QVERIFY(book.cells.at("D2").type == u"inlineStr" || book.cells.at("D2").type == u"s");

        // Dates are date serials in the list's format, with the time also at midnight.
        const Workbook::Cell& withTime = book.cells.at("C2");
        QVERIFY(withTime.type.isEmpty() || withTime.type == u"n");
        QVERIFY(qAbs(withTime.value.toDouble() - (42526.0 + 10.0 / 24.0)) < 1e-9);
        QCOMPARE(book.formatCode(withTime), QStringLiteral("dd.mm.yyyy hh:mm"));
        const Workbook::Cell& midnight = book.cells.at("G2");
        QCOMPARE(midnight.value.toDouble(), 42526.0);
        QCOMPARE(book.formatCode(midnight), QStringLiteral("dd.mm.yyyy hh:mm"));
        QVERIFY(qAbs(book.cells.at("I2").value.toDouble() - (42528.0 + 9.5 / 24.0)) < 1e-9);

        // The row's state as its fill: delivered money green, waiting red, on every cell of the row.
        for (const char* ref : {"A2", "B2", "C2", "I2"}) {
            QCOMPARE(book.fill(book.cells.at(ref)), QStringLiteral("FFC0DCC0"));
        }
        for (const char* ref : {"A3", "B3", "D3", "I3"}) {
            QVERIFY2(book.cells.count(ref), ref); // empty cells of a coloured row still carry the colour
            QCOMPARE(book.fill(book.cells.at(ref)), QStringLiteral("FFFF0000"));
        }

        // Widths fitted: the long institution column is wider than the short state column.
        QCOMPARE(book.widths.size(), size_t(9));
        QVERIFY(book.widths[4] > book.widths[7]);
        QVERIFY(book.widths[7] >= QStringLiteral("Teslim Durumu").size());
    }

    void xlsxOnATurkishMachine()
    {
        // The whole process in the clerk's locale, where printf writes a decimal comma.
        ProcessLocale turkish("tr_TR.UTF-8");
        QVERIFY2(turkish.ok(), "the tr_TR.UTF-8 locale is missing (scripts/setup.sh makes it)");
        char sample[16];
        std::snprintf(sample, sizeof sample, "%g", 0.5);
        QCOMPARE(QByteArray(sample), QByteArray("0,5"));

        std::vector<ReportRow> rows = awkwardRows();
        rows[0].ADISOYADI = QStringLiteral("Ayşe Işık Çok Uzun Soyadlı Hasta"); // a width that is no whole number
        showList(rows);
        Dialogs::setNextFileName(path("liste.xlsx"));
        QVERIFY(m_commands->exportXlsx());
        QVERIFY2(Dialogs::shownErrors().isEmpty(), qPrintable(Dialogs::shownErrors().join(u'\n')));

        QString error;
        const QJsonObject sheet = openpyxlSheet(path("liste.xlsx"), &error);
        QVERIFY2(!sheet.isEmpty(), qPrintable(error));
        const QJsonObject cells = sheet.value(QStringLiteral("cells")).toObject();
        auto cell = [&cells](const char* ref) { return cells.value(QLatin1String(ref)).toObject(); };
        QCOMPARE(cell("A1").value(QStringLiteral("value")).toString(), QStringLiteral("Sistem No"));
        QCOMPARE(cell("A4").value(QStringLiteral("value")).toDouble(), 12345678.0);
        QCOMPARE(cell("C2").value(QStringLiteral("value")).toString(), QStringLiteral("2016-06-05T10:00:00"));
        QCOMPARE(cell("C2").value(QStringLiteral("format")).toString(), QStringLiteral("dd.mm.yyyy hh:mm"));
        QCOMPARE(cell("I2").value(QStringLiteral("value")).toString(), QStringLiteral("2016-06-07T09:30:00"));
        QCOMPARE(cell("B2").value(QStringLiteral("value")).toString(), rows[0].ADISOYADI);
        QCOMPARE(cell("B3").value(QStringLiteral("fill")).toString(), QStringLiteral("FFFF0000"));
        QCOMPARE(sheet.value(QStringLiteral("freeze")).toString(), QStringLiteral("A2"));
        QCOMPARE(sheet.value(QStringLiteral("autofilter")).toString(), QStringLiteral("A1:I4"));
        const QJsonObject widths = sheet.value(QStringLiteral("widths")).toObject();
        QVERIFY(widths.value(QStringLiteral("B")).toDouble() > widths.value(QStringLiteral("H")).toDouble());
        for (const QJsonValue margin : sheet.value(QStringLiteral("margins")).toArray()) {
            QVERIFY(margin.toDouble() > 0.1 && margin.toDouble() < 2);
        }
    }

    void formulasAreDefusedInCsvAndClipboardAndStayTextInXlsx()
    {
        std::vector<ReportRow> rows;
        for (const QString& value : formulaLikeValues()) {
            rows.push_back(makeRow(700 + double(rows.size()), value, "05.06.2016 10:00", value, QStringLiteral("Kurum"),
                                   QStringLiteral("Dr. A-B =C"), "05.06.2016 10:00", QString(), nullptr));
        }
        showList(rows);
        const int n = int(rows.size());

        // CSV as a spreadsheet's reader takes it: every such value begins with an apostrophe, the rest as is.
        Dialogs::setNextFileName(path("liste.csv"));
        QVERIFY(m_commands->exportCsv());
        QString error;
        const QList<QStringList> csv = pythonCsvRows(path("liste.csv"), &error);
        QVERIFY2(csv.size() == n + 1, qPrintable(error));
        for (int r = 0; r < n; ++r) {
            const QString& value = formulaLikeValues()[r];
            QCOMPARE(csv[r + 1][1], u'\'' + value);
            QCOMPARE(csv[r + 1][3], u'\'' + value);
            QCOMPARE(csv[r + 1][5], QStringLiteral("Dr. A-B =C"));
            QCOMPARE(csv[r + 1][0], QString::number(700 + r));
        }

        // The clipboard's text and HTML: the same apostrophe; tabs and line breaks still never split a cell.
        selectRows({0, 1, 2, 3, 4, 5, 6});
        m_commands->copyAction()->trigger();
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        const QStringList lines = data->text().split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), n + 1);
        for (int r = 0; r < n; ++r) {
            const QStringList cells = lines[r + 1].split(u'\t');
            QCOMPARE(cells.size(), 9);
            QVERIFY2(cells[1].startsWith(u'\''), qPrintable(cells[1]));
            QCOMPARE(cells[1].mid(1).trimmed(), formulaLikeValues()[r].trimmed());
        }
        QVERIFY(data->html().contains(QStringLiteral("<td>&#x27;=cmd|&#x27; /C calc&#x27;!A0</td>")) ||
                data->html().contains(QStringLiteral("<td>'=cmd|' /C calc'!A0</td>")));
        QVERIFY(!data->html().contains(QStringLiteral("<td>=")));

        // XLSX: the values are text cells exactly as shown, never formulas.
        Dialogs::setNextFileName(path("liste.xlsx"));
        QVERIFY(m_commands->exportXlsx());
        const QJsonObject sheet = openpyxlSheet(path("liste.xlsx"), &error);
        QVERIFY2(!sheet.isEmpty(), qPrintable(error));
        const QJsonObject cells = sheet.value(QStringLiteral("cells")).toObject();
        for (int r = 0; r < n; ++r) {
            for (const char column : {'B', 'D'}) {
                const QJsonObject cell = cells.value(QStringLiteral("%1%2").arg(QChar(column)).arg(r + 2)).toObject();
                QCOMPARE(cell.value(QStringLiteral("type")).toString(), QStringLiteral("s"));
                // A carriage return is stored as the format's escape "_x000D_", which openpyxl leaves as it is.
                QCOMPARE(cell.value(QStringLiteral("value")).toString().replace(QStringLiteral("_x000D_"), "\r"),
                         formulaLikeValues()[r]);
            }
        }
    }

    void rowsAsTheListShowsThem()
    {
        showList(awkwardRows());
        // The filter row hides a row; the view shows the columns in another order with one hidden.
        m_model->setFilterText(0, QStringLiteral("501"));
        m_grid->horizontalHeader()->moveSection(1, 0);
        m_grid->horizontalHeader()->hideSection(3);
        ListTable table = readListTable(*m_grid, ListRows::ShownOrSelection);
        QCOMPARE(table.columns.size(), size_t(8));
        QCOMPARE(table.columns[0].caption, QStringLiteral("Adı Soyadı"));
        QCOMPARE(table.columns[1].caption, QStringLiteral("Sistem No"));
        QCOMPARE(table.columns[1].kind, ListTable::Kind::Number);
        QCOMPARE(table.columns[2].kind, ListTable::Kind::Date);
        QCOMPARE(table.columns[3].caption, QStringLiteral("Kurum Adı"));
        QCOMPARE(table.rows.size(), size_t(1));
        QCOMPARE(table.rows[0].cells[0], QStringLiteral("Ayşe Işık"));
        QCOMPARE(table.rows[0].fill, QColor(192, 220, 192));

        // Several selected rows: only they go out; one selected row is no choice, every row goes.
        m_model->setFilterText(0, QString());
        m_grid->horizontalHeader()->moveSection(0, 1);
        m_grid->horizontalHeader()->showSection(3);
        selectRows({0, 2});
        table = readListTable(*m_grid, ListRows::ShownOrSelection);
        QCOMPARE(table.rows.size(), size_t(2));
        QCOMPARE(table.rows[1].cells[0], QStringLiteral("12345678"));
        selectRows({1});
        QCOMPARE(readListTable(*m_grid, ListRows::ShownOrSelection).rows.size(), size_t(3));
        QCOMPARE(readListTable(*m_grid, ListRows::Selection).rows.size(), size_t(1));

        // A sorting proxy between model and view: its order is the order that goes out.
        QTableView sorted;
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(m_model.get());
        sorted.setModel(&proxy);
        proxy.sort(0, Qt::DescendingOrder);
        proxy.setSortRole(Qt::DisplayRole);
        table = readListTable(sorted, ListRows::ShownOrSelection);
        QCOMPARE(table.rows.size(), size_t(3));
        QStringList keys;
        for (const ListTable::Row& row : table.rows) {
            keys << row.cells[0];
        }
        QCOMPARE(keys, QStringList({"502", "501", "12345678"})); // text order of the shown values
    }

    void replacedOnlyWhenComplete()
    {
        showList(awkwardRows());
        // A good existing file is replaced by the complete new one, and nothing else is left beside it.
        QFile old(path("liste.xlsx"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("eski");
        old.close();
        Dialogs::setNextFileName(path("liste.xlsx"));
        QVERIFY(m_commands->exportXlsx());
        QVERIFY(readAll(path("liste.xlsx")).startsWith("PK"));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList({"liste.xlsx"}));

        // A target that cannot be written: the error box says which file and why; nothing is written.
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("klasor.csv")));
        for (const char* name : {"klasor.csv", "yok/liste.csv"}) {
            Dialogs::clearShown();
            Dialogs::setNextFileName(path(name));
            m_commands->csvAction()->trigger();
            QCOMPARE(Dialogs::shownErrors().size(), 1);
            const QString shown = Dialogs::shownErrors().first();
            QVERIFY2(shown.contains(QDir::toNativeSeparators(path(name))) && shown.endsWith(u'!'), qPrintable(shown));
        }
        Dialogs::clearShown();
        Dialogs::setNextFileName(path("yok/liste.xlsx"));
        m_commands->xlsxAction()->trigger();
        QCOMPARE(Dialogs::shownErrors().size(), 1);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({"klasor.csv", "liste.xlsx"}));
        QVERIFY(QDir(path("klasor.csv")).isEmpty());

        // Cancelled file dialog: nothing happens.
        Dialogs::clearShown();
        QVERIFY(!m_commands->exportCsv());
        QVERIFY(Dialogs::shownErrors().isEmpty());
    }

    void waitsForTheWholeResult()
    {
        // While a search is still reading rows, export and print refuse rather than write a part as the whole.
        m_query->openLoading(manyRows(5));
        m_query->append(manyRows(3));
        m_commands->csvAction()->trigger(); // refused before a file name is asked
        m_commands->printAction()->trigger();
        QCOMPARE(Dialogs::shownErrors().size(), 2);
        QVERIFY(Dialogs::shownErrors().first().endsWith(u'!'));
        QVERIFY(!QFile::exists(path("liste.csv")));
        QVERIFY(m_shown.empty());
        // Copying what is selected needs no complete result.
        m_commands->copyAction()->trigger();
        QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("Hasta 0 Öztürk")));

        m_query->finishLoading();
        Dialogs::clearShown();
        Dialogs::setNextFileName(path("liste.csv"));
        m_commands->csvAction()->trigger();
        QVERIFY(Dialogs::shownErrors().isEmpty());
        QCOMPARE(readAll(path("liste.csv")).count("\r\n"), qsizetype(9));
    }

    void printedPages_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("one") << 1;
        QTest::newRow("forty") << 40;
        QTest::newRow("thousand") << 1000;
    }

    void printedPages()
    {
        QFETCH(int, rows);
        showList(manyRows(rows));
        m_commands->printAction()->trigger();
        QVERIFY(Dialogs::shownErrors().isEmpty());
        QCOMPARE(m_shown.size(), size_t(1));
        const report::PreparedReport& pages = m_shown.front();
        const int count = int(pages.pages.size());
        if (rows == 1) {
            QCOMPARE(count, 1);
        } else if (rows == 1000) {
            QVERIFY(count > 10);
        }

        const QStringList captions{"Sistem No",         "Adı Soyadı", "İşlem Tarihi",  "Defter No",    "Kurum Adı",
                                   "Doktor Adı Soyadı", "Tarih",      "Teslim Durumu", "Teslim Tarihi"};
        int nextKey = 1000;
        for (int p = 0; p < count; ++p) {
            const report::RenderedPage& page = pages.pages[size_t(p)];
            QCOMPARE(page.paperMm, QSizeF(297, 210));
            QStringList texts;
            double captionBottom = 0;
            double lastRowBottom = 0;
            double rowHeight = 0;
            double footerTop = 0;
            for (const report::PageItem& item : page.items) {
                texts << item.text;
                if (captions.contains(item.text)) {
                    captionBottom = item.rect.bottom();
                }
                if (item.text.startsWith(QStringLiteral("Sayfa "))) {
                    footerTop = item.rect.top();
                }
                if (item.text.startsWith(QStringLiteral("Hasta "))) {
                    // Every row once, in order, below the captions, in its state's colour.
                    QCOMPARE(item.text, QStringLiteral("Hasta %1 Öztürk").arg(nextKey - 1000));
                    QVERIFY(item.rect.top() >= captionBottom - 1e-9);
                    // Waiting rows print in a light tint of the screen's red.
                    QCOMPARE(item.fill, (nextKey - 1000) % 3 ? QColor(255, 214, 214) : QColor(192, 220, 192));
                    lastRowBottom = item.rect.bottom();
                    rowHeight = item.rect.height();
                    ++nextKey;
                }
            }
            // Captions on every page, once each; the page header; the page number.
            for (const QString& caption : captions) {
                QCOMPARE(texts.count(caption), 1);
            }
            QVERIFY(texts.contains(QStringLiteral("Kurum: sgk - Sosyal Güvenlik Kurumu")));
            QVERIFY(texts.contains(QStringLiteral("Zaman Aralığı: 01.06.2016 00:00 - 18.06.2016 23:59")));
            QVERIFY(texts.contains(QStringLiteral("Yazdırma Tarihi: 20.06.2016 11:45")));
            QVERIFY(texts.contains(report::ListPrint::pageNumberText(p + 1, count)));
            // The colour legend with the counts of the printed rows.
            QVERIFY(texts.contains(QStringLiteral("Teslim bekliyor: %1").arg(rows - (rows + 2) / 3)));
            QVERIFY(texts.contains(QStringLiteral("Teslim alındı: %1").arg((rows + 2) / 3)));
            QCOMPARE(std::count_if(page.items.begin(), page.items.end(),
                                   [](const report::PageItem& item) {
                                       return item.kind == report::PageItem::Kind::Shape &&
                                              (item.fill == QColor(255, 214, 214) ||
                                               item.fill == QColor(192, 220, 192));
                                   }),
                     std::ptrdiff_t(2));
            // Every cell of a row on one line: the columns are sized to their values ("Kurum Adı" too).
            std::map<double, std::vector<double>> heightsByTop;
            for (const report::PageItem& item : page.items) {
                if (item.kind == report::PageItem::Kind::Text && item.rect.top() > captionBottom - 1e-9 &&
                    item.rect.bottom() <= footerTop) {
                    heightsByTop[item.rect.top()].push_back(item.rect.height());
                }
            }
            for (const auto& [top, heights] : heightsByTop) {
                QVERIFY(!heights.empty());
                QVERIFY2(*std::max_element(heights.begin(), heights.end()) < rowHeight * 1.5,
                         qPrintable(QString::number(top)));
            }
            // Rows stay above the page number; a page is only left when the next row does not fit.
            QVERIFY(lastRowBottom <= footerTop);
            if (p < count - 1) {
                QVERIFY(lastRowBottom + rowHeight > footerTop - 1.0);
            }
        }
        QCOMPARE(nextKey - 1000, rows);

        // The same pages go to PDF unchanged, one PDF page per page.
        const QByteArray pdf = report::PdfExport::toPdf(pages);
        QCOMPARE(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), qsizetype(count));
    }

    void longWorkRunsAsideWithProgressAndCancel()
    {
        // The window keeps answering while the work runs: its timer ticks; the work waits for those ticks.
        std::atomic<int> ticks{0};
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&ticks] { ++ticks; });
        tick.start(2);
        QVERIFY(runInBackground(
            m_grid.get(), QStringLiteral("Bekleniyor"), 10,
            [&ticks](WorkProgress& progress) {
                QElapsedTimer clock;
                clock.start();
                for (int i = 0; i < 10; ++i) {
                    progress.set(i);
                    while (ticks < 3 * (i + 1) && clock.elapsed() < 10000) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                }
            },
            0));
        QVERIFY(ticks >= 30);

        // An error of the work comes back on the window's thread.
        try {
            runInBackground(
                m_grid.get(), QStringLiteral("Hata"), 1,
                [](WorkProgress&) { throw Error(QStringLiteral("Disk dolu!")); }, 0);
            QFAIL("no error");
        } catch (const Error& error) {
            QCOMPARE(error.message(), QStringLiteral("Disk dolu!"));
        }

        // "İptal" in the progress window stops an export; the target is not written. Each stage lasts long
        // enough to be cancelled, however fast the machine.
        WorkProgress::setStepPause(std::chrono::milliseconds(3));
        showList(manyRows(60000));
        m_commands->setProgressDelay(0);
        QTimer canceller;
        int cancels = 0;
        connect(&canceller, &QTimer::timeout, this, [&] {
            for (QProgressDialog* dialog : m_grid->findChildren<QProgressDialog*>(QStringLiteral("arkaPlanIlerleme"))) {
                if (dialog->isVisible()) {
                    ++cancels;
                    dialog->cancel();
                }
            }
        });
        canceller.start(0);
        Dialogs::setNextFileName(path("iptal.xlsx"));
        QVERIFY(!m_commands->exportXlsx());
        Dialogs::setNextFileName(path("iptal.csv"));
        const bool csvWritten = m_commands->exportCsv();
        canceller.stop();
        QVERIFY(cancels >= 1);
        QVERIFY(Dialogs::shownErrors().isEmpty());
        QVERIFY(!QFile::exists(path("iptal.xlsx")));
        QCOMPARE(QFile::exists(path("iptal.csv")), csvWritten); // a fast CSV may end before the cancel lands
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), csvWritten ? 1 : 0);
    }

    // The rows are read aside too, with their own stage of progress, and the clerk's keys wait meanwhile:
    // nothing the work reads moves under it.
    void rowsAreReadAsideWhileTheListHoldsStill()
    {
        // Each stage lasts long enough to be seen, however fast the machine.
        WorkProgress::setStepPause(std::chrono::milliseconds(3));
        showList(manyRows(60000));
        m_grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
        m_grid->setCurrentIndex(m_model->index(0, 1));
        m_commands->setProgressDelay(0);
        QStringList labels;
        int keys = 0;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            for (QProgressDialog* dialog : m_grid->findChildren<QProgressDialog*>(QStringLiteral("arkaPlanIlerleme"))) {
                if (dialog->isVisible()) {
                    labels << dialog->labelText();
                }
            }
            if (keys++ < 3) {
                QTest::keyClick(m_grid.get(), Qt::Key_Down);
            }
        });
        watch.start(0);
        Dialogs::setNextFileName(path("uzun.csv"));
        QVERIFY(m_commands->exportCsv());
        watch.stop();
        QVERIFY(keys >= 3);
        QVERIFY2(!labels.filter(QStringLiteral("Satırlar okunuyor...")).isEmpty(), qPrintable(labels.join(u'|')));
        QCOMPARE(m_grid->currentIndex().row(), 0);
        QCOMPARE(readAll(path("uzun.csv")).count("\r\n"), qsizetype(60001));
        // Afterwards the keys answer again.
        QTest::keyClick(m_grid.get(), Qt::Key_Down);
        QCOMPARE(m_grid->currentIndex().row(), 1);

        // A long print is laid out aside as well; "İptal" while its pages are made shows nothing.
        showList(manyRows(ListCommands::kPrintPagesToAsk * ListCommands::kPrintedRowsPerPage + 100));
        labels.clear();
        bool cancelled = false;
        connect(&watch, &QTimer::timeout, this, [&] {
            for (QProgressDialog* dialog : m_grid->findChildren<QProgressDialog*>(QStringLiteral("arkaPlanIlerleme"))) {
                if (dialog->isVisible() && dialog->labelText().startsWith(QStringLiteral("Sayfalar hazırlanıyor")) &&
                    !cancelled) {
                    cancelled = true;
                    QPushButton* button = dialog->findChild<QPushButton*>();
                    QVERIFY(button && button->text() == QStringLiteral("İptal"));
                    button->click();
                }
            }
        });
        watch.start(0);
        Dialogs::setNextAnswer(true);
        m_commands->printAction()->trigger();
        QVERIFY(cancelled);
        QVERIFY(m_shown.empty());
        // Not cancelled: the pages come.
        cancelled = true;
        Dialogs::setNextAnswer(true);
        m_commands->printAction()->trigger();
        watch.stop();
        QVERIFY(!labels.filter(QStringLiteral("Sayfalar hazırlanıyor...")).isEmpty());
        QCOMPARE(m_shown.size(), size_t(1));
        QVERIFY(m_shown.front().pages.size() > size_t(100));
        QVERIFY(Dialogs::shownErrors().isEmpty());
    }

    void aLongPrintAsksFirst()
    {
        // About 304 pages: the clerk is asked before they are built; "Hayır" builds nothing.
        showList(manyRows(ListCommands::kPrintPagesToAsk * ListCommands::kPrintedRowsPerPage + 100));
        m_commands->printAction()->trigger();
        QCOMPARE(Dialogs::shownQuestions().size(), 1);
        QVERIFY2(Dialogs::shownQuestions().first().contains(QStringLiteral("9.100 satır, yaklaşık 304 sayfa")),
                 qPrintable(Dialogs::shownQuestions().first()));
        QVERIFY(m_shown.empty());
        // Fewer pages: no question.
        Dialogs::clearShown();
        showList(manyRows(300));
        m_commands->printAction()->trigger();
        QVERIFY(Dialogs::shownQuestions().isEmpty());
        QCOMPARE(m_shown.size(), size_t(1));
    }

    void printedLongValuesAndEmptyList()
    {
        std::vector<ReportRow> rows = manyRows(2);
        rows[0].ADISOYADI = QStringLiteral("Çok Uzun Adlı Hasta ").repeated(20);
        // Every other value short, so that the short row takes one line whatever the fonts.
        for (ReportRow& row : rows) {
            row.KURUMADI = QStringLiteral("SGK");
        }
        showList(rows);
        // The list fits its columns to their contents after a search; here the column is narrow, as set by hand.
        m_grid->setColumnWidth(1, 125);
        report::PreparedReport pages = m_commands->listPages();
        QCOMPARE(pages.pages.size(), size_t(1));
        double longHeight = 0;
        double shortHeight = 0;
        for (const report::PageItem& item : pages.pages[0].items) {
            if (item.text.startsWith(QStringLiteral("Çok Uzun"))) {
                longHeight = item.rect.height();
                QVERIFY(item.text.size() < rows[0].ADISOYADI.size()); // cut at the line limit
            } else if (item.text == QStringLiteral("Hasta 1 Öztürk")) {
                shortHeight = item.rect.height();
            }
        }
        QVERIFY(shortHeight > 0);
        QVERIFY2(longHeight > 3 * shortHeight, qPrintable(QStringLiteral("%1 %2").arg(longHeight).arg(shortHeight)));
        QVERIFY(longHeight < (report::ListPrint::kMaxLinesPerCell + 1) * shortHeight);

        // Without a search the time fields are blank: the page header leaves the range out.
        m_printInfo.timeRange = QStringLiteral("  .  .       :   -   .  .       :  ");
        showList({});
        pages = m_commands->listPages();
        QCOMPARE(pages.pages.size(), size_t(1));
        QStringList texts;
        for (const report::PageItem& item : pages.pages[0].items) {
            texts << item.text;
        }
        QVERIFY(texts.contains(report::ListPrint::emptyText()));
        QVERIFY(texts.filter(QStringLiteral("Zaman Aralığı")).isEmpty());
        QVERIFY(texts.contains(QStringLiteral("Sistem No")));
        QVERIFY(texts.contains(report::ListPrint::pageNumberText(1, 1)));
    }

    void copiedRows()
    {
        showList(awkwardRows());
        selectRows({1, 2});
        m_commands->copyAction()->trigger();
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        QVERIFY(data->hasFormat(QStringLiteral("text/plain")));
        QVERIFY(data->hasFormat(QStringLiteral("text/html")));
        QCOMPARE(data->text(),
                 QStringLiteral("Sistem No\tAdı Soyadı\tİşlem Tarihi\tDefter No\tKurum Adı\tDoktor Adı Soyadı\tTarih\t"
                                "Teslim Durumu\tTeslim Tarihi\n"
                                "502\t Çağrı İğdır\t10.06.2016 14:15\t\tSosyal Güvenlik Kurumu\tŞebnem Güçlü\t"
                                "10.06.2016 14:15\t\t\n"
                                "12345678\t<b>Zeynep</b> & Can\t01.06.2016 00:00\t7\tSosyal Güvenlik "
                                "Kurumu\t\t01.06.2016 00:00\t\t\n"));
        const QString html = data->html();
        QVERIFY(html.contains(QStringLiteral("<th>Adı Soyadı</th>")));
        QVERIFY(html.contains(QStringLiteral("<td>&lt;b&gt;Zeynep&lt;/b&gt; &amp; Can</td>")));
        QVERIFY(html.contains(QStringLiteral("<td>Şebnem<br>Güçlü</td>")));
        QVERIFY(html.contains(QStringLiteral("background-color:#ff0000")));
        QCOMPARE(html.count(QStringLiteral("<tr")), 3);

        // Nothing selected: the current row; no rows: the clipboard stays as it was.
        m_grid->clearSelection();
        m_grid->setCurrentIndex(m_model->index(0, 0));
        m_grid->selectionModel()->clearSelection();
        m_commands->copyRows();
        QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("\n501\tAyşe Işık")));
        QCOMPARE(QGuiApplication::clipboard()->text().count(u'\n'), 2);
        showList({});
        m_commands->copyRows();
        QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("501")));
    }
};

/// The commands inside the main window after a real search on the embedded database.
class ListExportWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void commandsOnTheList()
    {
        Dialogs::setRecording(true);
        Dialogs::clearShown();
        test::TempDatabase db;
        test::fillReportFixture(db);
        const QString ini = db.folder() + QStringLiteral("/ov.ini");
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[ov]\nIP=127.0.0.1\nPORT=1521\nSID=XE\nDBFILE=" + db.path().toUtf8() + "\n");
        file.close();
        setSettingsFilePathForTesting(ini);
        Tdm dm;
        Tfrmmain w;
        w.setDataModule(&dm);
        w.resize(1218, 611);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.guard([&] { w.FormShow(); });
        w.editkurumno->setText(QStringLiteral("sgk"));
        w.editsifre->setText(QStringLiteral("pw1"));
        w.editbas->setMaskedText(QString::fromLatin1(test::fixtureRangeStart()));
        w.editbit->setMaskedText(QString::fromLatin1(test::fixtureRangeEnd()));
        w.btnara->click();
        QTRY_VERIFY(!w.qrhasta->isLoading());
        QVERIFY2(Dialogs::shownErrors().isEmpty(), qPrintable(Dialogs::shownErrors().join(u'\n')));
        const int shown = w.cxGrid1DBTableView1->rowCount();
        QVERIFY(shown > 2);

        // The context menu of the list holds the commands, each with its shortcut.
        QCOMPARE(w.cxGrid1->contextMenuPolicy(), Qt::ActionsContextMenu);
        QStringList names;
        for (QAction* action : w.cxGrid1->actions()) {
            names << action->objectName();
        }
        for (const char* name : {"actListeKopyala", "actListeExcel", "actListeCsv", "actListeYazdir"}) {
            QVERIFY2(names.contains(QString::fromLatin1(name)), name);
        }
        auto* commands = w.cxGrid1->findChild<ListCommands*>(QStringLiteral("listCommands"));
        QVERIFY(commands);
        QCOMPARE(commands->copyAction()->shortcut(), QKeySequence(QKeySequence::Copy));

        // Ctrl+C on the focused list copies the current row with the captions.
        w.activateWindow();
        w.cxGrid1->setFocus();
        QTRY_VERIFY(w.cxGrid1->hasFocus());
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(w.cxGrid1, Qt::Key_C, Qt::ControlModifier);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data && data->hasHtml());
        QVERIFY(data->text().startsWith(QStringLiteral("Sistem No\tAdı Soyadı")));
        QCOMPARE(data->text().count(u'\n'), 2);

        // Ctrl+C in a filter cell still copies the cell's text.
        QLineEdit* edit = static_cast<ReportGrid*>(w.cxGrid1)->filterHeader()->filterEdit(1);
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        edit->setText(QStringLiteral("Işık"));
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Işık"));
        edit->clear();
        static_cast<ReportGrid*>(w.cxGrid1)->filterHeader()->applyPendingFilters();

        // The filter row narrows what goes out.
        w.cxGrid1DBTableView1->setFilterText(1, QStringLiteral("Ali Veli"));
        const int filtered = w.cxGrid1DBTableView1->rowCount();
        QVERIFY(filtered >= 1 && filtered < shown);
        QTemporaryDir dir;
        Dialogs::setNextFileName(dir.filePath(QStringLiteral("liste.csv")));
        commands->csvAction()->trigger();
        QVERIFY2(Dialogs::shownErrors().isEmpty(), qPrintable(Dialogs::shownErrors().join(u'\n')));
        QFile csv(dir.filePath(QStringLiteral("liste.csv")));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QByteArray bytes = csv.readAll();
        QCOMPARE(bytes.count("\r\n"), qsizetype(filtered + 1));
        QCOMPARE(bytes.count("Ali Veli"), qsizetype(filtered));

        // The printed list names the institution of the shown rows and the searched range.
        const report::PreparedReport pages = commands->listPages();
        QStringList texts;
        for (const report::PageItem& item : pages.pages.front().items) {
            texts << item.text;
        }
        QVERIFY(texts.contains(QStringLiteral("Kurum: sgk - Sosyal Güvenlik Kurumu")));
        QVERIFY(texts.filter(QStringLiteral("Zaman Aralığı: 01.06.2016 00:00 - 18.06.2016 23:59")).size() == 1);

        // The list's own sort and a selection of several rows: those rows go out, in the shown order.
        w.cxGrid1DBTableView1->setFilterText(1, QString());
        w.cxGrid1->horizontalHeader()->setSortIndicator(0, Qt::DescendingOrder);
        QVERIFY(w.cxGrid1->selectionModel());
        w.cxGrid1->selectionModel()->select(w.cxGrid1DBTableView1->index(0, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        w.cxGrid1->selectionModel()->select(w.cxGrid1DBTableView1->index(shown - 1, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        const ListTable picked = readListTable(*w.cxGrid1, ListRows::ShownOrSelection);
        QCOMPARE(picked.rows.size(), size_t(2));
        QVERIFY(picked.rows[0].cells[0].toLongLong() > picked.rows[1].cells[0].toLongLong());
        QCOMPARE(picked.rows[0].cells[0], w.cxGrid1DBTableView1->index(0, 0).data().toString());
        Dialogs::clearShown();

        // A failed export reaches the window's error box.
        Dialogs::setNextFileName(dir.filePath(QStringLiteral("yok/liste.xlsx")));
        commands->xlsxAction()->trigger();
        QCOMPARE(Dialogs::shownErrors().size(), 1);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int status = 0;
    {
        ListExportTest test;
        status |= QTest::qExec(&test, argc, argv);
    }
    {
        ListExportWindowTest test;
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "listexport_test.moc"
