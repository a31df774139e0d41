// Builds the embedded demo database: institutions with web log-ins, patients, transactions and their
// pathology reports dated around today, doctors with signatures and the print template. With --reports
// it builds the large databases the benchmarks read; with --pdf-root it writes the signed reports' PDFs
// in the folder layout of the signed-report FTP store.

#include "db/fieldvalue.h"
#include "db/schema.h"
#include "demo/seeddata.h"

#include <QCommandLineParser>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <cstdio>
#include <stdexcept>

using namespace ruduzav;

namespace {

// One institution row: key, name, type key into GNL_FIRMATURU (1 to 3), optional report name and
// optional web credentials; main stores the empty optional strings as NULL.
struct Institution
{
    int kodu;
    QString adi;
    int tur;
    QString raporAdi;
    QString webUser;
    QString webPassword;
};

// Keys 1 to 4 have web log-ins and are drawn at random for transactions; key 5 has no credentials
// and gets only the transactions the loop sends to it by rule.
const QList<Institution> kInstitutions = {
    {1, QStringLiteral("Sosyal Güvenlik Kurumu"), 1, QString(), QStringLiteral("sgk"), QStringLiteral("sgk2016")},
    {2, QStringLiteral("Anadolu Sigorta A.Ş."), 2, QStringLiteral("ANADOLU PATOLOJİ RAPORU"), QStringLiteral("anadolu"),
     QStringLiteral("An4dolu")},
    {3, QStringLiteral("Güneş Sigorta"), 2, QString(), QStringLiteral("gunes"), QStringLiteral("Gunes'16")},
    {4, QStringLiteral("Türk Telekom Sağlık Fonu"), 3, QString(), QStringLiteral("telekom"), QStringLiteral("tt-99")},
    {5, QStringLiteral("Özel Şahıs (web erişimi yok)"), 3, QString(), QString(), QString()},
};

// Doctor row; main's insert types keys below 20 as "P" and the rest as "K".
struct Doctor
{
    int kodu;
    QString adi;
    QString soyadi;
    QString unvan;
};

// The order matters: the transaction loop picks pathologists with random.bounded(3), meaning
// indexes 0 to 2, and requesting doctors with 3 + random.bounded(3), meaning indexes 3 to 5.
const QList<Doctor> kDoctors = {
    {11, QStringLiteral("Şebnem"), QStringLiteral("Güçlü"), QStringLiteral("Uzm. Dr., Patoloji")},
    {12, QStringLiteral("İlhan"), QStringLiteral("Özçelik"), QStringLiteral("Doç. Dr., Patoloji")},
    {13, QStringLiteral("Gülizar"), QStringLiteral("Ertuğrul"), QStringLiteral("Prof. Dr., Patoloji")},
    {21, QStringLiteral("Murat"), QStringLiteral("Işık"), QStringLiteral("Op. Dr., Genel Cerrahi")},
    {22, QStringLiteral("Çiğdem"), QStringLiteral("Ağar"), QStringLiteral("Uzm. Dr., Kadın Doğum")},
    {23, QStringLiteral("Ömer"), QStringLiteral("Şenöz"), QStringLiteral("Uzm. Dr., Dermatoloji")},
};

// Turns a failed prepared run into std::runtime_error; main's catch block then deletes the partial
// file and exits with 1. Each loop below binds every placeholder again before it calls this.
void exec(QSqlQuery& query)
{
    if (!query.exec()) {
        throw std::runtime_error(query.lastError().text().toStdString());
    }
}

void exec(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql)) {
        throw std::runtime_error(QString(sql + u": " + query.lastError().text()).toStdString());
    }
}

// Every date column below goes through this one conversion, so all seeded timestamps share
// field::toStorage's format.
QString storage(const QDateTime& when)
{
    return field::toStorage(when);
}

void writeSignedPdf(const QString& path, const QString& patient, qint64 reportKey, const QDateTime& date,
                    const QString& diagnosis)
{
    // The dated folder path may not exist yet, so it is created before the writer opens the file.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QPdfWriter pdf(path);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    // At this resolution the drawing coordinates below are device units of 1/150 inch, so A4 is
    // about 1240 units wide.
    pdf.setResolution(150);
    pdf.setTitle(QStringLiteral("E-İmzalı Patoloji Raporu %1").arg(reportKey));
    pdf.setCreator(QStringLiteral("RUduzav demo"));
    QPainter painter(&pdf);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(16);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 60, pdf.width(), 80), Qt::AlignHCenter, QStringLiteral("PATOLOJİ RAPORU"));
    font.setPointSize(11);
    font.setBold(false);
    painter.setFont(font);
    const QStringList lines = {
        QStringLiteral("Rapor No: %1").arg(reportKey),
        QStringLiteral("Rapor Tarihi: %1").arg(date.toString(QStringLiteral("dd.MM.yyyy"))),
        QStringLiteral("Hasta: %1").arg(patient),
        QStringLiteral("Tanı: %1").arg(diagnosis),
        QString(),
        QStringLiteral("Bu belge 5070 sayılı Elektronik İmza Kanunu uyarınca güvenli elektronik imza ile"),
        QStringLiteral("imzalanmıştır."),
    };
    // After the seven lines y ends at 220 + 7 × 45 = 535, which then sizes the frame.
    int y = 220;
    for (const QString& line : lines) {
        painter.drawText(100, y, line);
        y += 45;
    }
    painter.setPen(QPen(QColor(0, 60, 116), 4));
    // The frame starts at y 180 with height y - 150 = 385, so it ends at 565, 75 below the last
    // baseline at 490; the side margins are 80 units.
    painter.drawRect(80, 180, pdf.width() - 160, y - 150);
}

} // namespace

int main(int argc, char** argv)
{
    // QPdfWriter and QPainter need a QGuiApplication; the offscreen platform lets it start without
    // a display unless the caller has chosen a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Builds the embedded demo database."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("out"), QStringLiteral("Database file to write."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("reports"), QStringLiteral("Number of transactions (default 300)."),
                      QStringLiteral("count"), QStringLiteral("300")});
    parser.addOption(
        {QStringLiteral("pdf-root"), QStringLiteral("Folder for the signed reports' PDFs."), QStringLiteral("dir")});
    // The default template path comes from the build-time RUDUZAV_DEMO_DIR macro.
    parser.addOption({QStringLiteral("template"), QStringLiteral("Print template file."), QStringLiteral("file"),
                      QStringLiteral(RUDUZAV_DEMO_DIR "/templates/HBS_RAPOR_YAZDIR.fr3")});
    parser.addOption({QStringLiteral("today"), QStringLiteral("Date the data is placed around (yyyy-MM-dd)."),
                      QStringLiteral("date")});
    parser.process(app);

    const QString out = parser.value(QStringLiteral("out"));
    // --out is the only required option; leaving it out exits with 2, which differs from the 1
    // returned for a failed build.
    if (out.isEmpty()) {
        std::fprintf(stderr, "--out is required\n");
        return 2;
    }
    // Clamped to at least 1: a value of 0, a negative value or non-numeric text, which toInt turns
    // into 0, all give one transaction.
    const int transactions = qMax(1, parser.value(QStringLiteral("reports")).toInt());
    const QString pdfRoot = parser.value(QStringLiteral("pdf-root"));
    // Every seeded date is placed relative to this day, so passing --today makes the output
    // independent of when the tool runs.
    QDate today = QDate::currentDate();
    if (parser.isSet(QStringLiteral("today"))) {
        today = QDate::fromString(parser.value(QStringLiteral("today")), Qt::ISODate);
    }

    // Built beside the target and renamed over it only when complete.
    const QString partial = out + QStringLiteral(".partial");
    // A partial file left by an earlier failed run is removed so that ATTACH starts on an empty
    // file.
    QFile::remove(partial);
    try {
        // An in-memory main database with the target file attached as schema "ov", so every
        // ov.-qualified insert below writes into the file.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("seed"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (!db.open()) {
            throw std::runtime_error(db.lastError().text().toStdString());
        }
        QSqlQuery attach(db);
        attach.prepare(QStringLiteral("ATTACH DATABASE :file AS ov"));
        attach.bindValue(QStringLiteral(":file"), partial);
        exec(attach);
        // Journaling and syncing are switched off because a failed build deletes the partial file
        // anyway and only a finished file is renamed into place.
        exec(db, QStringLiteral("PRAGMA ov.journal_mode = OFF"));
        exec(db, QStringLiteral("PRAGMA ov.synchronous = OFF"));
        createSchema(db);
        // All inserts run in one transaction, which is committed only at the end.
        db.transaction();

        // With a fixed seed, the same options and the same --today produce the same rows on every
        // run.
        QRandomGenerator random(20160606);
        QSqlQuery q(db);

        q.prepare(QStringLiteral("INSERT INTO ov.GNL_FIRMATURU (KODU, ADI) VALUES (?, ?)"));
        const QStringList types = {QStringLiteral("Kamu Kurumu"), QStringLiteral("Özel Sigorta"),
                                   QStringLiteral("Vakıf / Fon")};
        // Type keys 1 to 3 match the Institution::tur values.
        for (int i = 0; i < types.size(); ++i) {
            q.addBindValue(i + 1);
            q.addBindValue(types[i]);
            exec(q);
        }

        q.prepare(QStringLiteral("INSERT INTO ov.GNL_FIRMA (KODU, ADI, CARITUR_KODU, RAPORADI, WEBKULLANICIADI, "
                                 "WEBSIFRESI) VALUES (?, ?, ?, ?, ?, ?)"));
        for (const Institution& inst : kInstitutions) {
            q.addBindValue(inst.kodu);
            q.addBindValue(inst.adi);
            q.addBindValue(inst.tur);
            // Empty strings become NULL: only institution 2 gets a report name, and institution 5
            // gets no web user or password.
            q.addBindValue(inst.raporAdi.isEmpty() ? QVariant() : QVariant(inst.raporAdi));
            q.addBindValue(inst.webUser.isEmpty() ? QVariant() : QVariant(inst.webUser));
            q.addBindValue(inst.webPassword.isEmpty() ? QVariant() : QVariant(inst.webPassword));
            exec(q);
        }

        q.prepare(QStringLiteral("INSERT INTO ov.GNL_KULLANICILAR (KODU, KULLANICI_ADI, ADI, SOYADI) "
                                 "VALUES (?, ?, ?, ?)"));
        const QList<QStringList> users = {
            {QStringLiteral("sekreter1"), QStringLiteral("Derya"), QStringLiteral("Çakır")},
            {QStringLiteral("sekreter2"), QStringLiteral("Gönül"), QStringLiteral("Öğüt")},
            {QStringLiteral("teknisyen"), QStringLiteral("Kâzım"), QStringLiteral("Uğurlu")},
        };
        // User keys 1 to 3; transactions and reports draw their KULLANICI_KODU values from the
        // same range.
        for (int i = 0; i < users.size(); ++i) {
            q.addBindValue(i + 1);
            q.addBindValue(users[i][0]);
            q.addBindValue(users[i][1]);
            q.addBindValue(users[i][2]);
            exec(q);
        }

        q.prepare(QStringLiteral("INSERT INTO ov.GNL_KURUMSERVIS (KODU, ADI) VALUES (?, ?)"));
        const QStringList services = {
            QStringLiteral("Patoloji Laboratuvarı"),       QStringLiteral("Genel Cerrahi Servisi"),
            QStringLiteral("Kadın Hastalıkları ve Doğum"), QStringLiteral("Dermatoloji Polikliniği"),
            QStringLiteral("Üroloji Polikliniği"),         QStringLiteral("İç Hastalıkları Polikliniği")};
        for (int i = 0; i < services.size(); ++i) {
            q.addBindValue(i + 1);
            q.addBindValue(services[i]);
            exec(q);
        }

        q.prepare(QStringLiteral("INSERT INTO ov.GNL_BOLUMLER (KODU, ADI) VALUES (?, ?)"));
        q.addBindValue(1);
        q.addBindValue(QStringLiteral("Patoloji"));
        exec(q);

        q.prepare(QStringLiteral("INSERT INTO ov.HBS_DOKTOR (KODU, ADI, SOYADI, TCKIMLIK_NO, DIPLOMA_NO, TURU, "
                                 "IMZA) VALUES (?, ?, ?, ?, ?, ?, ?)"));
        for (const Doctor& doctor : kDoctors) {
            const QString name = doctor.adi + u' ' + doctor.soyadi;
            q.addBindValue(doctor.kodu);
            q.addBindValue(doctor.adi);
            q.addBindValue(doctor.soyadi);
            // Both numbers are derived from the key: key 11 gives 10000000000 + 11 × 7919 =
            // 10000087109 and "DT-" followed by 40000 + 11 × 37 = 40407.
            q.addBindValue(10000000000.0 + doctor.kodu * 7919.0);
            q.addBindValue(QStringLiteral("DT-%1").arg(40000 + doctor.kodu * 37));
            q.addBindValue(doctor.kodu < 20 ? QStringLiteral("P") : QStringLiteral("K"));
            // The signature RTF is built from the full name, the title and a drawing that depends
            // on the name and key; fromLatin1 maps each RTF byte to the character with the same
            // code.
            q.addBindValue(
                QString::fromLatin1(demo::signatureRtf(name, doctor.unvan, demo::drawSignature(name, doctor.kodu))));
            exec(q);
        }

        const QString templatePath = parser.value(QStringLiteral("template"));
        QFile templateFile(templatePath);
        // Without a template file the build only warns and goes on, leaving GNL_RAPORLAR without
        // the row that Tdm::qrrapor selects from.
        if (templateFile.open(QIODevice::ReadOnly)) {
            q.prepare(QStringLiteral("INSERT INTO ov.GNL_RAPORLAR (ADI, RAPOR, BOLUM_KODU, ACIKLAMA) "
                                     "VALUES (?, ?, ?, ?)"));
            q.addBindValue(QStringLiteral("HBS_RAPOR_YAZDIR"));
            // The template is bound as raw bytes, not as text.
            q.addBindValue(templateFile.readAll());
            q.addBindValue(1);
            q.addBindValue(QStringLiteral("Patoloji raporu çıktısı (kurum web)"));
            exec(q);
        } else {
            std::fprintf(stderr, "warning: no print template at %s\n", qPrintable(templatePath));
        }

        QSqlQuery patient(db);
        // Patients go into the same GNL_FIRMA table as institutions, with CARITUR_KODU NULL; their
        // keys start at 100000, well above the institution keys 1 to 5.
        patient.prepare(QStringLiteral(
            "INSERT INTO ov.GNL_FIRMA (KODU, ADI, SOYADI, DOGUM_TARIHI, CINSIYETI, ANNE_ADI, BABA_ADI, TCKIMLIK_NO, "
            "DOGUM_YERI, CARITUR_KODU) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, NULL)"));
        QSqlQuery islem(db);
        islem.prepare(QStringLiteral(
            "INSERT INTO ov.STS_ISLEM (KODU, KULLANICI_KODU, ISLEM_TARIHI, FIRMA_KODU, MALIYIL_KODU, KURUM_KODU, "
            "SIGORTAKURUM_KODU, ISTEMDOKTOR_KODU, DOKTOR_KODU, SERVIS_KODU, POLIKLINIK_KODU, DURUMU, DEFTER_NO, "
            "H_PROTOKOL) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        QSqlQuery rapor(db);
        rapor.prepare(QStringLiteral(
            "INSERT INTO ov.HBS_RAPOR (KODU, ISLEM_KODU, TARIH, RAPOR, RAPORWEB, KULLANICI_KODU, DOKTOR_KODU, "
            "ACIKLAMA, DURUMU, ARSIVDURUM, IMZADURUMU, TESLIMDURUMU, TESLIMTARIHI, MAKROSKOPI, MIKROSKOPI, "
            "TANINOTU) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));

        // Transactions fall in the 20 days starting at 08:00 twenty days before today.
        const QDateTime start(today.addDays(-20), QTime(8, 0));
        // Each report increments the key before using it, so the first report is 10401 and
        // reportKey - 10400 is the number of reports printed at the end.
        qint64 reportKey = 10400;
        int pdfs = 0;
        for (int n = 0; n < transactions; ++n) {
            const int patientKey = 100000 + n;
            const QString adi = demo::kFirstNames[random.bounded(demo::kFirstNames.size())];
            const QString soyadi = demo::kSurnames[random.bounded(demo::kSurnames.size())];
            // The gender follows the drawn first name: the first 12 entries of kFirstNames and two
            // further listed names count as female.
            const bool female =
                demo::kFirstNames.indexOf(adi) < 12 || adi == QLatin1String("Tuğba") || adi == QLatin1String("Duygu");
            patient.addBindValue(patientKey);
            patient.addBindValue(adi);
            patient.addBindValue(soyadi);
            // Birth years run from 1940 to 2004; days stop at 28 so the date is valid in every
            // month.
            patient.addBindValue(storage(QDateTime(
                QDate(1940 + random.bounded(65), 1 + random.bounded(12), 1 + random.bounded(28)), QTime(0, 0))));
            patient.addBindValue(female ? QStringLiteral("K") : QStringLiteral("E"));
            // The mother's name comes from the first 12 first names and the father's from the next
            // 12.
            patient.addBindValue(demo::kFirstNames[random.bounded(12)]);
            patient.addBindValue(demo::kFirstNames[12 + random.bounded(12)]);
            // The identity number is derived from the key: key 100000 gives 10000000000 + 100000 ×
            // 97 = 10009700000.
            patient.addBindValue(static_cast<double>(10000000000LL + patientKey * 97LL));
            patient.addBindValue(demo::kPlaces[random.bounded(demo::kPlaces.size())]);
            exec(patient);

            // Most transactions belong to the institutions that log in; a few to the one without web access.
            const int institution = n % 23 == 22 ? 5 : 1 + static_cast<int>(random.bounded(4));
            // The offset is a whole number of minutes in [0, 28800), so times run from the start
            // up to just before 08:00 today.
            const QDateTime when = start.addSecs(static_cast<qint64>(random.bounded(20 * 24 * 60)) * 60);
            const int requesting = kDoctors[3 + random.bounded(3)].kodu;
            // Every 41st transaction (n = 40, 81, ...) has no pathologist; its 0 is stored as NULL
            // in both the transaction's and the report's DOKTOR_KODU.
            const int pathologist = n % 41 == 40 ? 0 : kDoctors[random.bounded(3)].kodu;
            const qint64 islemKey = 5000000 + n;
            islem.addBindValue(islemKey);
            islem.addBindValue(1 + random.bounded(3));
            islem.addBindValue(storage(when));
            islem.addBindValue(patientKey);
            // MALIYIL_KODU is the year of --today.
            islem.addBindValue(today.year());
            islem.addBindValue(1);
            islem.addBindValue(institution);
            islem.addBindValue(requesting);
            islem.addBindValue(pathologist == 0 ? QVariant() : QVariant(pathologist));
            islem.addBindValue(1);
            islem.addBindValue(2 + random.bounded(5));
            islem.addBindValue(QStringLiteral("A"));
            // The book number is zero-padded to five digits, so n = 0 gives "P-" followed by the
            // year and "/00001".
            islem.addBindValue(QStringLiteral("P-%1/%2").arg(today.year()).arg(n + 1, 5, 10, QLatin1Char('0')));
            // The protocol number is 700000 + 3n, so n = 2 gives 700006; the report text below
            // uses the same value.
            islem.addBindValue(QStringLiteral("%1").arg(700000 + n * 3));
            exec(islem);

            // Every 17th transaction carries a second report: an older, archived version.
            const int reportCount = n % 17 == 3 ? 2 : 1;
            for (int r = 0; r < reportCount; ++r) {
                ++reportKey;
                const int pick = random.bounded(demo::kMacroscopy.size());
                demo::ReportText text;
                text.patient = adi + u' ' + soyadi;
                text.protocol = QStringLiteral("%1").arg(700000 + n * 3);
                text.macroscopy = demo::kMacroscopy[pick];
                text.microscopy = demo::kMicroscopy[pick];
                text.diagnosis = demo::kDiagnoses[random.bounded(demo::kDiagnoses.size())];
                text.sizeMm = 3 + random.bounded(40);
                text.blocks = 1 + random.bounded(3);
                text.heading = QStringLiteral("PATOLOJİ RAPORU");
                // The same text is rendered twice and only the heading changes: the plain heading
                // for RAPOR, then the web heading for RAPORWEB.
                const QByteArray raporText = demo::reportRtf(text);
                text.heading = QStringLiteral("ANADOLU PATOLOJİ RAPORU (WEB)");
                const QByteArray webText = demo::reportRtf(text);

                // The report is dated 2 to 41 hours after its transaction.
                const QDateTime reportDate = when.addSecs(3600 * (2 + random.bounded(40)));
                const bool archived = r == 0 && reportCount == 2;
                // Every 29th transaction (n = 7, 36, ...) has its reports marked inactive; signing
                // (about 65%) and delivery (about 40%) are drawn separately for each report.
                const bool inactive = n % 29 == 7;
                const bool signedReport = random.bounded(100) < 65;
                const bool delivered = random.bounded(100) < 40;
                rapor.addBindValue(reportKey);
                rapor.addBindValue(islemKey);
                rapor.addBindValue(storage(reportDate));
                rapor.addBindValue(QString::fromLatin1(raporText));
                rapor.addBindValue(QString::fromLatin1(webText));
                rapor.addBindValue(1 + random.bounded(3));
                rapor.addBindValue(pathologist == 0 ? QVariant() : QVariant(pathologist));
                // Only the archived version carries the revision note, and its ARSIVDURUM is "P"
                // while the current report's is "A".
                rapor.addBindValue(archived ? QStringLiteral("Revize edildi") : QVariant());
                rapor.addBindValue(inactive ? QStringLiteral("P") : QStringLiteral("A"));
                rapor.addBindValue(archived ? QStringLiteral("P") : QStringLiteral("A"));
                rapor.addBindValue(signedReport ? QStringLiteral("A") : QVariant());
                rapor.addBindValue(delivered ? QStringLiteral("A") : QVariant());
                // The delivery date is one day after the report date, and NULL when the report is
                // undelivered.
                rapor.addBindValue(delivered ? QVariant(storage(reportDate.addSecs(86400))) : QVariant());
                rapor.addBindValue(text.macroscopy);
                rapor.addBindValue(text.microscopy);
                rapor.addBindValue(text.diagnosis);
                exec(rapor);

                // PDFs are written only for signed reports and only when --pdf-root is given; the
                // quoted 'RAPOR' in the format is literal text, so the path is
                // <root>/RAPOR/yyyy/MM/dd/<reportKey>.pdf taken from the report date.
                if (signedReport && !pdfRoot.isEmpty()) {
                    const QString folder = reportDate.toString(QStringLiteral("'RAPOR'/yyyy/MM/dd"));
                    writeSignedPdf(QDir(pdfRoot).filePath(folder + QStringLiteral("/%1.pdf").arg(reportKey)),
                                   adi + u' ' + soyadi, reportKey, reportDate, text.diagnosis);
                    ++pdfs;
                }
            }
        }
        if (!db.commit()) {
            throw std::runtime_error(db.lastError().text().toStdString());
        }
        // The file is detached and the connection closed before the rename below, so no handle
        // stays open on the partial file.
        exec(db, QStringLiteral("DETACH DATABASE ov"));
        db.close();
        std::printf("%d transactions, %lld reports, %d signed PDFs\n", transactions,
                    static_cast<long long>(reportKey - 10400), pdfs);
    } catch (const std::exception& error) {
        // On failure only the partial file is deleted, so any database already at out is left as
        // it was.
        QSqlDatabase::removeDatabase(QStringLiteral("seed"));
        QFile::remove(partial);
        std::fprintf(stderr, "demo seed failed: %s\n", error.what());
        return 1;
    }
    // db went out of scope at the end of the try block, so no QSqlDatabase handle is alive when
    // the connection is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("seed"));
    // QFile::rename does not overwrite an existing file, so the old target is deleted first.
    QFile::remove(out);
    if (!QFile::rename(partial, out)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}
