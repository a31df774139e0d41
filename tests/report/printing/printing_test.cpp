/*
 * Tests printing a report through Tfrmrapor and printReport against a temporary database. init
 * fills it before every test with one patient, two doctors, two transactions and three report
 * rows, and stores a template under HBS_RAPOR_YAZDIR; each test then opens a Tdm on that database.
 * A PreviewCatcher created before printing polls for the modal ReportPreview, copies its prepared
 * report and accepts it so printing can return; the tests read texts and warnings from those
 * copies. Dialogs recording lets error boxes be counted instead of shown, and cleanup destroys
 * window, data module and database in that order.
 */
#include "common/dialogs.h"
#include "common/error.h"
#include "db/search.h"
#include "db/udm.h"
#include "report/preview/reportpreview.h"
#include "report/ufrmrapor.h"
#include "tests/support/tempdatabase.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>
#include <optional>

using namespace ruduzav;
using namespace ruduzav::report;

namespace {

// Ends the run with qFatal when a test data file cannot be opened, so no test runs on missing
// input.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("missing: %s", qPrintable(path));
    }
    return file.readAll();
}

// Closes the preview as soon as it is shown and keeps its pages.
class PreviewCatcher : public QObject
{
public:
    // The timer fires every 10 ms in the event loop, including the nested loop of a modal preview;
    // each time the active modal widget is a ReportPreview, its report is copied, its maximised
    // state kept and the preview accepted so the print call can return.
    PreviewCatcher()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto* preview = qobject_cast<ReportPreview*>(QApplication::activeModalWidget())) {
                m_reports.push_back(preview->report());
                // Overwritten by each preview caught, so it reflects the last one.
                m_maximised = preview->windowState() & Qt::WindowMaximized;
                preview->accept();
            }
        });
        m_timer.start(10);
    }
    const std::vector<PreparedReport>& reports() const { return m_reports; }
    bool maximised() const { return m_maximised; }

    // Texts of the Text items on all pages of the report at index, in page order; at() throws when
    // fewer reports were caught.
    QStringList texts(size_t index = 0) const
    {
        QStringList out;
        for (const RenderedPage& page : m_reports.at(index).pages) {
            for (const PageItem& item : page.items) {
                if (item.kind == PageItem::Kind::Text) {
                    out << item.text;
                }
            }
        }
        return out;
    }

private:
    QTimer m_timer;
    std::vector<PreparedReport> m_reports;
    bool m_maximised = false;
};

} // namespace

class PrintingTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TempDatabase> m_db;
    std::unique_ptr<Tdm> m_dm;
    std::unique_ptr<QWidget> m_window;

    // Deleting first leaves exactly one HBS_RAPOR_YAZDIR row, so the template the print loads is
    // always the last one set.
    void setTemplate(const QByteArray& bytes)
    {
        m_db->exec(QStringLiteral("DELETE FROM ov.GNL_RAPORLAR WHERE ADI = 'HBS_RAPOR_YAZDIR'"));
        m_db->exec(QStringLiteral("INSERT INTO ov.GNL_RAPORLAR (ADI, RAPOR, BOLUM_KODU, ACIKLAMA) VALUES (?, ?, 1, ?)"),
                   {QStringLiteral("HBS_RAPOR_YAZDIR"), bytes, QStringLiteral("Patoloji raporu")});
    }

private Q_SLOTS:
    void init()
    {
        // Error boxes are recorded instead of shown, and the list starts empty for each test.
        Dialogs::setRecording(true);
        Dialogs::clearShown();
        m_db = std::make_unique<test::TempDatabase>();
        // A null QVariant binds SQL NULL for the columns the rows leave empty.
        const QVariant null;
        const QString firma = QStringLiteral(
            "INSERT INTO ov.GNL_FIRMA (KODU, ADI, SOYADI, DOGUM_TARIHI, CINSIYETI, TCKIMLIK_NO, CARITUR_KODU, "
            "WEBKULLANICIADI, WEBSIFRESI) VALUES (?,?,?,?,?,?,?,?,?)");
        m_db->exec(firma, {1, "Örnek Sigorta", null, null, null, null, 1, "ornek", "pw"});
        // Patient 100 has no mother's name, so ANNE_ADI stays null; the 11-digit identity number
        // is stored as a double, which holds it exactly.
        m_db->exec(firma, {100, "Ayşe Gül", "Çiftçioğlu", "1975-03-14 00:00:00", "K", 12345678901.0, null, null, null});
        // Doctor 7 has a signature as RTF, doctor 9 has none.
        m_db->exec(QStringLiteral("INSERT INTO ov.HBS_DOKTOR (KODU, ADI, SOYADI, TCKIMLIK_NO, DIPLOMA_NO, TURU, IMZA) "
                                  "VALUES (7, 'Şebnem', 'Işık', 11111111111, 'DP-7', 'P', ?), "
                                  "(9, 'Murat', 'Öztürk', null, null, null, null)"),
                   {QStringLiteral("{\\rtf1\\ansi\\ansicpg1254 \\'deebnem I\\'fe\\'fdk\\par}")});
        const QString islem = QStringLiteral(
            "INSERT INTO ov.STS_ISLEM (KODU, ISLEM_TARIHI, FIRMA_KODU, SIGORTAKURUM_KODU, ISTEMDOKTOR_KODU, "
            "DOKTOR_KODU, DURUMU, H_PROTOKOL) VALUES (?,?,?,?,?,?,?,?)");
        // Transaction 2001 names doctor 7, 2002 names no doctor.
        m_db->exec(islem, {2001, "2024-05-06 09:30:00", 100, 1, 9, 7, "A", "P-1"});
        m_db->exec(islem, {2002, "2024-05-07 10:00:00", 100, 1, 9, null, "A", "P-2"});
        const QString rapor = QStringLiteral(
            "INSERT INTO ov.HBS_RAPOR (KODU, ISLEM_KODU, TARIH, RAPOR, DOKTOR_KODU, DURUMU, ARSIVDURUM, MAKROSKOPI, "
            "MIKROSKOPI, TANINOTU) VALUES (?,?,?,?,?,?,?,?,?,?)");
        // The report's doctor (9) differs from the transaction's (7): the signing doctor comes from the latter.
        m_db->exec(rapor, {501, 2001, "2024-05-08 00:00:00", "{\\rtf1\\ansi Etkin rapor\\par}", 9, "A", "A", "makro",
                           "mikro", "tanı"});
        // Report 502 is the archived one for 2001, and 503 is the only report of 2002.
        m_db->exec(rapor, {502, 2001, "2024-05-01 00:00:00", "Arşivlenmiş rapor", 9, "A", "P", null, null, null});
        m_db->exec(rapor, {503, 2002, "2024-05-09 00:00:00", "Tek rapor", 9, "A", "A", null, null, null});
        // A second template with unreadable content is stored under another name, so only the name
        // picks the template to print.
        m_db->exec(QStringLiteral("INSERT INTO ov.GNL_RAPORLAR (ADI, RAPOR) VALUES ('BASKA_RAPOR', 'bozuk')"));
        setTemplate(readFile(test::dataPath(QStringLiteral("templates/printing_fields.fr3"))));

        m_dm = std::make_unique<Tdm>();
        // The data module connects to the temporary database by its path alone.
        m_dm->OpenConnection(QString(), QString(), QString(), m_db->path());
        m_window = std::make_unique<QWidget>();
    }

    void cleanup()
    {
        // Reset in reverse order of creation, so nothing outlives what it uses.
        m_window.reset();
        m_dm.reset();
        m_db.reset();
    }

    void statementsAndFields()
    {
        const QStringList lines = Tfrmrapor::qrhastaLines();
        QCOMPARE(lines.size(), 18);
        QCOMPARE(lines.at(0), QStringLiteral("SELECT pr.kodu,ds.adi,ds.soyadi,ds.adi||' '||ds.soyadi adisoyadi,"
                                             "ds.dogum_tarihi, ds.cinsiyeti,  ds.anne_adi,"));
        QCOMPARE(lines.at(6), QStringLiteral("       rp.kodu, rp.islem_kodu, rp.tarih, rp.rapor, rp.kullanici_kodu,"));
        QCOMPARE(lines.mid(8, 9), searchStatementLines().mid(8, 9));
        QCOMPARE(lines.at(17), QStringLiteral("where pr.kodu=:kd"));
        QCOMPARE(Tfrmrapor::qrdoktorLines().at(1), QStringLiteral("  FROM ov.hbs_doktor dr"));
        const QStringList fields = Tfrmrapor::hastaraporuFields();
        // 43 fields, with the report-row columns from index 30 onward.
        QCOMPARE(fields.size(), 43);
        QCOMPARE(fields.mid(28, 6),
                 (QStringList{QStringLiteral("POLIKLINIK_KODU"), QStringLiteral("POLIKLINIK"), QStringLiteral("KODU_1"),
                              QStringLiteral("ISLEM_KODU"), QStringLiteral("TARIH"), QStringLiteral("RAPOR")}));
        QCOMPARE(fields.last(), QStringLiteral("TANINOTU"));
        QCOMPARE(Tfrmrapor::imzadoktorFields(),
                 (QStringList{QStringLiteral("KODU"), QStringLiteral("ADI"), QStringLiteral("SOYADI"),
                              QStringLiteral("TCKIMLIK_NO"), QStringLiteral("DIPLOMA_NO"), QStringLiteral("ADISOYADI"),
                              QStringLiteral("TURU"), QStringLiteral("IMZA")}));
    }

    void twoReportRowsGiveTwoRecords()
    {
        PreviewCatcher catcher;
        Tfrmrapor form(*m_dm, m_window.get());
        // Report rows 501 and 502 both belong to transaction 2001, so one preview shows two
        // records, and it is maximised.
        form.print(2001, 7.0);
        QCOMPARE(catcher.reports().size(), size_t(1));
        QVERIFY(catcher.maximised());
        // The active and the archived report both print.
        QCOMPARE(form.hastaraporu.recordCount(), 2);
        const QStringList texts = catcher.texts();
        QVERIFY2(texts.contains(QStringLiteral("501 Ayşe Gül Çiftçioğlu A")), qPrintable(texts.join(u'|')));
        QVERIFY(texts.contains(QStringLiteral("502 Ayşe Gül Çiftçioğlu P")));
        QVERIFY(texts.contains(QStringLiteral("İmza: Şebnem Işık")));
        // The template does not filter the archived report, which the list does not show: the preview says so.
        const QStringList& warnings = catcher.reports().front().warnings;
        // The first warning notes the archived row 502 that the list does not show.
        QVERIFY2(!warnings.isEmpty() && warnings.first().startsWith(QStringLiteral("Dikkat:")) &&
                     warnings.first().endsWith(QStringLiteral("Rapor no: 502")),
                 qPrintable(warnings.join(u'\n')));
        // Field values carry their declared types.
        const auto& ds = form.hastaraporu;
        QCOMPARE(ds.value(0, ds.fieldIndex(QStringLiteral("KODU"))).typeId(), int(QMetaType::Double));
        QCOMPARE(ds.value(0, ds.fieldIndex(QStringLiteral("DOGUM_TARIHI"))).toDateTime(),
                 QDateTime(QDate(1975, 3, 14), QTime(0, 0)));
        QCOMPARE(ds.value(0, ds.fieldIndex(QStringLiteral("TCKIMLIK_NO"))).toDouble(), 12345678901.0);
        QCOMPARE(ds.value(0, ds.fieldIndex(QStringLiteral("DOKTORADISOYADI"))).toString(),
                 QStringLiteral("Murat Öztürk"));
        // DOKTOR_KODU is 7, the transaction's doctor; DOKTOR_KODU_1 is 9, the report row's own.
        QCOMPARE(ds.value(0, ds.fieldIndex(QStringLiteral("DOKTOR_KODU"))).toDouble(), 7.0);
        QCOMPARE(ds.value(0, ds.fieldIndex(QStringLiteral("DOKTOR_KODU_1"))).toDouble(), 9.0);
        QVERIFY(ds.value(0, ds.fieldIndex(QStringLiteral("ANNE_ADI"))).isNull());
        QCOMPARE(form.imzadoktor.recordCount(), 1);
        // Column 7 of imzadoktor is IMZA, the last of its eight fields, holding doctor 7's RTF
        // signature.
        QVERIFY(form.imzadoktor.value(0, 7).toString().startsWith(QStringLiteral("{\\rtf1")));
        QCOMPARE(m_dm->qrrapor.lines().at(5), QStringLiteral(" and rp.adi=:radi"));
    }

    void nullDoctorKeyBindsZero()
    {
        {
            // The first catcher and form are destroyed at the end of this block, before the second
            // print.
            PreviewCatcher catcher;
            Tfrmrapor form(*m_dm, m_window.get());
            // Transaction 2002 has no doctor: with no doctor 0 stored, no signing doctor is found
            // and no signature line prints.
            form.print(2002, std::nullopt);
            QCOMPARE(form.hastaraporu.recordCount(), 1);
            QCOMPARE(form.imzadoktor.recordCount(), 0);
            QVERIFY(!catcher.texts().join(u'|').contains(QStringLiteral("İmza")));
        }
        // Once a doctor with key 0 exists, the same null key finds that doctor and prints its
        // signature.
        m_db->exec(QStringLiteral("INSERT INTO ov.HBS_DOKTOR (KODU, ADI, SOYADI) VALUES (0, 'Sıfır', 'Hekim')"));
        PreviewCatcher catcher;
        Tfrmrapor form(*m_dm, m_window.get());
        form.print(2002, std::nullopt);
        QCOMPARE(form.imzadoktor.recordCount(), 1);
        QVERIFY(catcher.texts().contains(QStringLiteral("İmza: Sıfır Hekim")));
    }

    void missingTemplateAfterTheQueries()
    {
        // The template is removed, but the print queries run first: both datasets are filled and
        // the error comes without a preview.
        m_db->exec(QStringLiteral("DELETE FROM ov.GNL_RAPORLAR WHERE ADI = 'HBS_RAPOR_YAZDIR'"));
        PreviewCatcher catcher;
        Tfrmrapor form(*m_dm, m_window.get());
        try {
            form.print(2001, 7.0);
            QFAIL("no error");
        } catch (const Error& e) {
            QCOMPARE(e.message(), QStringLiteral("Rapor Kaydı Bulunamadı!"));
        }
        QCOMPARE(form.hastaraporu.recordCount(), 2);
        QCOMPARE(form.imzadoktor.recordCount(), 1);
        QVERIFY(catcher.reports().empty());
    }

    void commandErrors()
    {
        // No report key is an Error; it is called twice, once for the type and once to read the
        // message.
        QVERIFY_THROWS_EXCEPTION(Error, printReport(*m_dm, m_window.get(), std::nullopt, 7.0));
        try {
            printReport(*m_dm, m_window.get(), std::nullopt, 7.0);
        } catch (const Error& e) {
            QCOMPARE(e.message(), QStringLiteral("Rapor Seçiniz!"));
        }
        // Database errors pass through with their own text.
        m_db->exec(QStringLiteral("DROP TABLE ov.HBS_DOKTOR"));
        QVERIFY_THROWS_EXCEPTION(LayerError, printReport(*m_dm, m_window.get(), 2001.0, 7.0));
        QCOMPARE(m_window->findChildren<Tfrmrapor*>().size(), qsizetype(0));
    }

    void malformedTemplateGoesToTheEngineErrorBox_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Binary bytes, a cut-off file and empty bytes are the three templates that must fail.
        QTest::newRow("not xml") << QByteArray("TPF0 ikili şablon");
        QTest::newRow("truncated") << readFile(test::dataPath(QStringLiteral("templates/truncated.fr3")));
        QTest::newRow("empty") << QByteArray();
    }
    void malformedTemplateGoesToTheEngineErrorBox()
    {
        QFETCH(QByteArray, bytes);
        setTemplate(bytes);
        PreviewCatcher catcher;
        // printReport catches the template error itself and shows one error box with this prefix;
        // no preview opens and no form remains.
        printReport(*m_dm, m_window.get(), 2001.0, 7.0); // no exception reaches the command
        QCOMPARE(Dialogs::shownErrors().size(), 1);
        QVERIFY2(Dialogs::shownErrors().at(0).startsWith(QStringLiteral("Rapor şablonu okunamadı")),
                 qPrintable(Dialogs::shownErrors().at(0)));
        QVERIFY(catcher.reports().empty());
        QCOMPARE(m_window->findChildren<Tfrmrapor*>().size(), qsizetype(0));
    }

    void changedTemplateIsUsedAtTheNextPrint()
    {
        PreviewCatcher catcher;
        printReport(*m_dm, m_window.get(), 2001.0, 7.0);
        QByteArray changed = readFile(test::dataPath(QStringLiteral("templates/printing_fields.fr3")));
        // The stored template's text is changed between two prints, and the second print must show
        // the new text.
        changed.replace("SÜRÜM 1", "SÜRÜM 2");
        m_db->exec(QStringLiteral("UPDATE ov.GNL_RAPORLAR SET RAPOR = ? WHERE ADI = 'HBS_RAPOR_YAZDIR'"), {changed});
        printReport(*m_dm, m_window.get(), 2001.0, 7.0);
        QCOMPARE(catcher.reports().size(), size_t(2));
        QVERIFY(catcher.texts(0).contains(QStringLiteral("SÜRÜM 1")));
        QVERIFY(catcher.texts(1).contains(QStringLiteral("SÜRÜM 2")));
    }

    void storedTemplateFindsItsParentUnderItsName()
    {
        // The parent is stored without the extension the child names it with.
        const QByteArray parent =
            "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
            "<TfrxReport Version=\"6.9.14\"><Datasets><item DataSet=\"frxHasta\" DataSetName=\"hastaraporu\"/>"
            "</Datasets><TfrxReportPage Name=\"Page1\">"
            "<TfrxReportTitle Name=\"Baslik\" Height=\"30\" Top=\"20\" Width=\"700\">"
            "<TfrxMemoView Name=\"Kurum\" Width=\"400\" Height=\"20\" Text=\"ANA ŞABLONUN ANTETİ\"/>"
            "<TfrxMemoView Name=\"Altbaslik\" Left=\"400\" Width=\"300\" Height=\"20\" Text=\"Ana alt başlık\"/>"
            "</TfrxReportTitle><TfrxMasterData Name=\"Veri\" Height=\"20\" Top=\"80\" Width=\"700\" "
            "DataSet=\"frxHasta\"><TfrxMemoView Name=\"Ad\" Width=\"400\" Height=\"18\" "
            "Text=\"Hasta: [hastaraporu.&#34;ADISOYADI&#34;]\"/></TfrxMasterData></TfrxReportPage></TfrxReport>";
        // The parent is stored as ANA_SABLON while the child names ANA_SABLON.fr3.
        m_db->exec(QStringLiteral("INSERT INTO ov.GNL_RAPORLAR (ADI, RAPOR) VALUES ('ANA_SABLON', ?)"), {parent});
        const QByteArray child =
            "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
            "<inherited ParentReport=\"ANA_SABLON.fr3\"><inherited Name=\"Page1\">"
            "<inherited Name=\"Baslik\"><inherited Name=\"Altbaslik\" Text=\"Türetilmiş alt başlık\"/>"
            "</inherited></inherited></inherited>";
        // The child replaces only Altbaslik's text; the rest of Baslik and the data band come from
        // the parent.
        setTemplate(child);
        PreviewCatcher catcher;
        printReport(*m_dm, m_window.get(), 2002.0, 7.0);
        QCOMPARE(catcher.reports().size(), size_t(1));
        QVERIFY2(catcher.reports().front().warnings.isEmpty(),
                 qPrintable(catcher.reports().front().warnings.join(u'\n')));
        const QStringList texts = catcher.texts();
        QVERIFY2(texts.contains(QStringLiteral("ANA ŞABLONUN ANTETİ")), qPrintable(texts.join(u'|')));
        QVERIFY(texts.contains(QStringLiteral("Türetilmiş alt başlık")));
        QVERIFY(!texts.contains(QStringLiteral("Ana alt başlık")));
        QVERIFY(texts.contains(QStringLiteral("Hasta: Ayşe Gül Çiftçioğlu")));

        // Without the parent the template prints what it has and names the parent.
        m_db->exec(QStringLiteral("DELETE FROM ov.GNL_RAPORLAR WHERE ADI = 'ANA_SABLON'"));
        printReport(*m_dm, m_window.get(), 2002.0, 7.0);
        QCOMPARE(catcher.reports().size(), size_t(2));
        QVERIFY(catcher.reports().back().warnings.join(u'\n').contains(
            QStringLiteral("Üst şablon bulunamadı: ANA_SABLON.fr3")));
    }

    void demoTemplatePrintsTheReportPage()
    {
        // The demo template is read from the source tree and must print with no warnings.
        setTemplate(readFile(test::sourcePath(QStringLiteral("demo/templates/HBS_RAPOR_YAZDIR.fr3"))));
        PreviewCatcher catcher;
        printReport(*m_dm, m_window.get(), 2001.0, 7.0);
        QCOMPARE(catcher.reports().size(), size_t(1));
        const PreparedReport& report = catcher.reports().front();
        QVERIFY2(report.warnings.isEmpty(), qPrintable(report.warnings.join(u'\n')));
        const QString texts = catcher.texts().join(u'|');
        QVERIFY2(texts.contains(QStringLiteral(": Ayşe Gül Çiftçioğlu")), qPrintable(texts));
        QVERIFY(texts.contains(QStringLiteral(": 14.03.1975")));
        QVERIFY(texts.contains(QStringLiteral(": Murat Öztürk")));
        QVERIFY(texts.contains(QStringLiteral("Dr. Şebnem Işık")));
        // The demo template filters out the archived report row: one report, no notice.
        QVERIFY(texts.contains(QStringLiteral("Sayfa 1 / 1")));
        // Report 501's RTF text must reach the page as a RichText item containing "Etkin rapor".
        bool richReport = false;
        for (const RenderedPage& page : report.pages) {
            for (const PageItem& item : page.items) {
                richReport = richReport || (item.kind == PageItem::Kind::RichText && item.document &&
                                            item.document->toPlainText().contains(QStringLiteral("Etkin rapor")));
            }
        }
        QVERIFY(richReport);
        // Neither archived report 502's text nor its date, 01.05.2024, may appear.
        QVERIFY(!texts.contains(QStringLiteral("Arşivlenmiş rapor")));
        QVERIFY(!texts.contains(QStringLiteral("01.05.2024")));
    }

    void noticeOnlyForShownHiddenRows()
    {
        // A transaction whose only report row is listed: no notice with the unfiltered template either.
        PreviewCatcher catcher;
        // Transaction 2002 has only report 503, which the list shows, so no notice.
        printReport(*m_dm, m_window.get(), 2002.0, 7.0);
        QCOMPARE(catcher.reports().size(), size_t(1));
        QVERIFY2(catcher.reports().front().warnings.isEmpty(),
                 qPrintable(catcher.reports().front().warnings.join(u'\n')));
        // An inactive report row (DURUMU not "A") is as hidden from the list as an archived one.
        m_db->exec(QStringLiteral("UPDATE ov.HBS_RAPOR SET DURUMU = 'P' WHERE KODU = 503"));
        // With 503 no longer active the unfiltered template prints it with a notice ending in its
        // number.
        printReport(*m_dm, m_window.get(), 2002.0, 7.0);
        QCOMPARE(catcher.reports().size(), size_t(2));
        QVERIFY(catcher.reports().back().warnings.value(0).endsWith(QStringLiteral("Rapor no: 503")));
        // The demo template filters it: nothing of it prints and nothing needs saying.
        setTemplate(readFile(test::sourcePath(QStringLiteral("demo/templates/HBS_RAPOR_YAZDIR.fr3"))));
        // The demo template filters 503 out: no warning and no "Tek rapor" text.
        printReport(*m_dm, m_window.get(), 2002.0, 7.0);
        QCOMPARE(catcher.reports().size(), size_t(3));
        QVERIFY(catcher.reports().back().warnings.isEmpty());
        QVERIFY(!catcher.texts(2).join(u'|').contains(QStringLiteral("Tek rapor")));
    }
};

// QTEST_MAIN builds the application and runs every test slot of PrintingTest.
QTEST_MAIN(PrintingTest)
#include "printing_test.moc"
