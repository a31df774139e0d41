// The gallery: templates written for each feature of the engine and full templates in both format
// generations, prepared from realistic data and written to PDF. With RUDUZAV_GALLERY_DIR set, the PDFs are
// kept there for looking at.
#include "enginefixture.h"

#include "report/engine/pdfexport.h"
#include "tests/support/hostprogram.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace ruduzav;
using namespace ruduzav::report;

namespace {

// Name pools for generated people; person combines one first name and one last name from them.
const QStringList kFirst{"Ayşe",    "Mehmet", "Fatma", "Ali",    "Zeynep", "Mustafa", "Emine",
                         "Hüseyin", "Şükrü",  "Özlem", "İsmail", "Gülşen", "Çağrı",   "Ümit",
                         "Derya",   "Oğuz",   "Elif",  "Bülent", "Nur",    "Kemal"};
const QStringList kLast{"Yılmaz", "Kaya",  "Demir", "Şahin", "Çelik", "Yıldız", "Öztürk", "Aydın", "Özdemir", "Arslan",
                        "Doğan",  "Kılıç", "Aslan", "Çetin", "Kara",  "Koç",    "Kurt",   "Özkan", "Şimşek",  "Güneş"};
const QStringList kKurum{"Emekli Sandığı", "Özel Sağlık Sigortası A.Ş.", "SGK İstanbul İl Müdürlüğü"};
const QStringList kTani{"Kronik nonspesifik servisit", "Tubuler adenom, düşük dereceli displazi", "Benign nevüs",
                        "İnvaziv duktal karsinom (Gleason skoru [3+4])", "Reaktif lenfoid hiperplazi"};

QString person(int i)
{
    // Both indices depend only on i modulo 20, so person yields just 20 distinct names, repeating
    // every 20 calls. For example, i = 1 picks kFirst index 1 and kLast index (7 + 3) % 20 = 10.
    return kFirst.at(i % kFirst.size()) + u' ' + kLast.at((i * 7 + 3) % kLast.size());
}

// Holds the four in-memory datasets handed to the engine, all filled in the constructor; each row
// of rendersWithoutWarnings builds its own copy.
struct GalleryData
{
    MemoryDataSource islemler{
        QStringLiteral("islemler"),
        {"KODU", "ADISOYADI", "KURUM", "TARIH", "BLOK", "UCRET", "DURUMU_1", "ARSIVDURUM", "TANI"}};
    MemoryDataSource hastalar{QStringLiteral("hastalar"), {"ADISOYADI", "DOGUM_TARIHI", "TCKIMLIK_NO", "KURUM"}};
    MemoryDataSource hastaraporu{QStringLiteral("hastaraporu"),
                                 {"KODU", "ADISOYADI", "H_PROTOKOL", "TCKIMLIK_NO", "KODU_1", "DOGUM_TARIHI",
                                  "ISLEM_TARIHI", "CINSIYETI", "TARIH", "KURUMADI", "SERVIS", "DOKTORADISOYADI",
                                  "DEFTER_NO", "MAKROSKOPI", "MIKROSKOPI", "TANINOTU", "RAPOR", "DURUMU_1",
                                  "ARSIVDURUM"}};
    MemoryDataSource imzadoktor{QStringLiteral("imzadoktor"), {"ADISOYADI", "DIPLOMA_NO", "IMZA"}};

    GalleryData()
    {
        // Keys count up from 24001 across all institutions, so the first record's KODU is 24001.
        int key = 24001;
        for (int k = 0; k < kKurum.size(); ++k) {
            // Institution k gets 14 + 4k records, that is 14, 18 and 22, for 54 in total.
            for (int i = 0; i < 14 + 4 * k; ++i) {
                // n runs over 0..13, 20..37 and 40..61 for the three institutions and feeds every
                // derived field.
                const int n = k * 20 + i;
                // Seven values of n have n % 9 == 4 and get ARSIVDURUM "P". Four have n % 11 == 7
                // and get DURUMU_1 "P". n = 40 has both, so 10 records carry some "P" and 44 carry
                // neither, the same 44 and 10 the bant_suzgeci row expects.
                const bool listed = n % 9 != 4;
                // The day, 1 + n % 28, stays valid in May. BLOK cycles through 1..4, and UCRET
                // steps by 87.5 from 150 to 500.
                islemler.addRecord({double(key++), person(n), kKurum.at(k),
                                    QDateTime(QDate(2024, 5, 1 + n % 28), QTime(9, 0)), double(1 + n % 4),
                                    150.0 + (n % 5) * 87.5, n % 11 == 7 ? "P" : "A", listed ? "A" : "P",
                                    kTani.at(n % kTani.size())});
            }
        }
        QStringList names;
        // The 100 names come from person(1), person(4), person(7) and so on. Since 3 and 20 share
        // no factor, each of the 20 distinct names occurs exactly five times.
        for (int i = 0; i < 100; ++i) {
            names << person(i * 3 + 1);
        }
        // A Turkish-locale collator places letters such as Ç, Ş and Ü where Turkish alphabetical
        // order puts them, not by code point.
        QCollator collator{QLocale(QLocale::Turkish)};
        std::sort(names.begin(), names.end(), collator);
        for (int i = 0; i < names.size(); ++i) {
            // Day 1 + i % 28 is valid in every month, and the 11-digit TCKIMLIK_NO values are
            // stored as doubles stepping by 7919.
            hastalar.addRecord({names.at(i), QDateTime(QDate(1950 + i % 50, 1 + i % 12, 1 + i % 28), QTime(0, 0)),
                                10000000000.0 + i * 7919.0, kKurum.at(i % kKurum.size())});
        }
        const QString makro = QStringLiteral("Formalin içinde gönderilen, 3x2x1,5 cm boyutlarında, kirli beyaz renkli, "
                                             "elastik kıvamda doku parçası. Kesit yüzü homojen görünümde. Tümü takibe "
                                             "alınmıştır (2 blok).");
        // RAPOR is RTF markup rather than plain text; its bracketed Gleason phrase is one of the
        // strings the patoloji rows look for in the PDF.
        const QString rapor = QStringLiteral(
            "{\\rtf1\\ansi\\ansicpg1254\\deff0{\\fonttbl{\\f0\\fnil\\fcharset162 Arial;}}\\pard\\f0\\fs20 "
            "Kesitlerde \\b invaziv duktal karsinom\\b0  izlenmi\\'fetir. Gleason skoru [3+4], t\\'fcm\\'f6r "
            "dokunun [1/3] k\\'fdsm\\'fdn\\'fd olu\\'feturmaktad\\'fdr.\\par "
            "\\pard\\qc Cerrahi s\\'fdn\\'fdrlar temizdir.\\par}");
        hastaraporu.addRecord({2001.0, "Ayşe Gül Çiftçioğlu", "P-1", 12345678901.0, 501.0,
                               QDateTime(QDate(1975, 3, 14), QTime(0, 0)), QDateTime(QDate(2024, 5, 6), QTime(9, 30)),
                               "K", QDateTime(QDate(2024, 5, 8), QTime(0, 0)), "Örnek Sigorta", "Genel Cerrahi",
                               "Murat Öztürk", "2024/118", makro, "Kesitlerde tümör dokusu izlenmiştir.",
                               "İnvaziv duktal karsinom", rapor, "A", "A"});
        // A second record with the same KODU, but with ARSIVDURUM "P" and RAPOR "Arşivlenmiş
        // rapor"; rendersWithoutWarnings fails if that text reaches any PDF.
        hastaraporu.addRecord({2001.0, "Ayşe Gül Çiftçioğlu", "P-1", 12345678901.0, 502.0,
                               QDateTime(QDate(1975, 3, 14), QTime(0, 0)), QDateTime(QDate(2024, 5, 6), QTime(9, 30)),
                               "K", QDateTime(QDate(2024, 5, 1), QTime(0, 0)), "Örnek Sigorta", "Genel Cerrahi",
                               "Murat Öztürk", "2024/118", "ESKİ", "ESKİ", "ESKİ", "Arşivlenmiş rapor", "A", "P"});
        // IMZA is also RTF markup, so the signature arrives as rich text.
        imzadoktor.addRecord({"Şebnem Işık", "DP-77123",
                              "{\\rtf1\\ansi\\ansicpg1254{\\fonttbl{\\f0 Times New Roman;}}\\pard\\qc\\i\\fs36 "
                              "\\'deebnem I\\'fe\\'fdk\\par}"});
    }
};

QString pdfText(const QString& file)
{
    // -layout keeps the page's columns in the extracted text. The exit status is not checked here,
    // so a failed run yields empty text and the phrase checks fail instead.
    return QString::fromUtf8(
        test::runHost(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")}).out);
}

} // namespace

class GalleryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rendersWithoutWarnings_data()
    {
        // Columns: the template file under gallery/, the phrases the PDF text must contain, the
        // exact warning list, and a minimum page count.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("shows");
        QTest::addColumn<QStringList>("allowedWarnings");
        QTest::addColumn<int>("pages");
        QTest::newRow("toplamlar") << "toplamlar.fr3"
                                   << QStringList{"GENEL TOPLAM", "İşlem sayısı: 54", "Emekli Sandığı toplamı"}
                                   << QStringList{} << 2;
        QTest::newRow("bant_suzgeci") << "bant_suzgeci.fr3" << QStringList{"Basılan rapor: 44", "Süzülen: 10"}
                                      << QStringList{} << 1;
        QTest::newRow("bant_sutunlari") << "bant_sutunlari.fr3" << QStringList{"P-24001", "54 etiket"} << QStringList{}
                                        << 3;
        QTest::newRow("sayfa_sutunlari") << "sayfa_sutunlari.fr3" << QStringList{"HASTA LİSTESİ", "100."}
                                         << QStringList{} << 2;
        QTest::newRow("alt_raporlar") << "alt_raporlar.fr3" << QStringList{"Toplam: 44", "Toplam: 10"} << QStringList{}
                                      << 1;
        QTest::newRow("gruplar") << "gruplar.fr3" << QStringList{"HASTALAR", "hasta"} << QStringList{} << 3;
        // This row expects exactly one warning, naming the vertical band object that no horizontal
        // band crosses.
        QTest::newRow("cizgiler") << "cizgiler_ve_kirpma.fr3" << QStringList{"ÜÇÜNCÜ SATIR GÖRÜNÜR"}
                                  << QStringList{"Dikey bandın hiçbir yatay bantla kesişmeyen nesnesi basılmadı: "
                                                 "MasterDataDikey.MDikey"}
                                  << 1;
        // The benchmark's list: filter, aggregates, groups kept together, a barcode per row.
        QTest::newRow("olcum") << "../../../../bench/template/dokum_toplamlar.fr3"
                               << QStringList{"GENEL TOPLAM: 44 işlem", "Sayfa 1 / "} << QStringList{} << 2;
        // The empty suffix and "_eski" each add a patoloji row and an aylik row, with identical
        // expectations for both template files.
        for (const char* suffix : {"", "_eski"}) {
            QTest::newRow(qPrintable(QStringLiteral("patoloji%1").arg(suffix)))
                << QStringLiteral("patoloji_raporu%1.fr3").arg(suffix)
                << QStringList{"PATOLOJİ RAPORU", "Gleason skoru [3+4]", "Dr. Şebnem Işık", "Sayfa 1 / 1"}
                << QStringList{} << 1;
            QTest::newRow(qPrintable(QStringLiteral("aylik%1").arg(suffix)))
                << QStringLiteral("aylik_dokum%1.fr3").arg(suffix)
                << QStringList{"AYLIK PATOLOJİ", "GENEL TOPLAM: 44 işlem", "Sayfa 1 / "} << QStringList{} << 3;
        }
    }

    void rendersWithoutWarnings()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, shows);
        QFETCH(QStringList, allowedWarnings);
        QFETCH(int, pages);
        // Each row builds its own data, so rows share no dataset objects.
        GalleryData data;
        ReportEngine engine;
        engine.loadFromBytes(test::templateBytes(QStringLiteral("gallery/") + file));
        engine.setDataSources({&data.islemler, &data.hastalar, &data.hastaraporu, &data.imzadoktor});
        // A fixed print time makes printed dates and times the same on every run.
        engine.setPrintTime(QDateTime(QDate(2024, 5, 31), QTime(16, 45)));
        const PreparedReport report = engine.prepare();
        // Warnings are compared as a whole list, so an extra, missing or reordered warning fails
        // the row.
        QCOMPARE(report.warnings, allowedWarnings);
        // pages is only a lower bound; the failure message shows the actual count.
        QVERIFY2(int(report.pages.size()) >= pages, qPrintable(QString::number(report.pages.size())));
        QTemporaryDir temp;
        // When RUDUZAV_GALLERY_DIR is unset, the PDF goes into temp, which is removed when the
        // test returns.
        const QString keep = qEnvironmentVariable("RUDUZAV_GALLERY_DIR");
        // completeBaseName drops the directories and the .fr3 suffix, so the olcum row writes
        // dokum_toplamlar.pdf.
        const QString out =
            (keep.isEmpty() ? temp.path() : keep) + u'/' + QFileInfo(file).completeBaseName() + QStringLiteral(".pdf");
        PdfExport::write(report, out, file);
        const QString text = pdfText(out);
        for (const QString& phrase : shows) {
            // On a miss, the message shows the phrase and the first 3000 characters of the
            // extracted text.
            QVERIFY2(text.contains(phrase), qPrintable(phrase + QStringLiteral(" not in:\n") + text.left(3000)));
        }
        // The second hastaraporu record's text must not appear in any template's output.
        QVERIFY(!text.contains(QStringLiteral("Arşivlenmiş rapor")));
    }
};

QTEST_MAIN(GalleryTest)
#include "gallery_test.moc"
