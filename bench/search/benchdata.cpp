#include "bench/search/benchdata.h"

#include "db/oraclefunctions.h"
#include "db/schema.h"
#include "demo/seeddata.h"

#include <sqlite3.h>

#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <map>
#include <stdexcept>

namespace ruduzav::bench {
namespace {

void run(QSqlQuery& query)
{
    if (!query.exec()) {
        throw std::runtime_error(query.lastError().text().toStdString());
    }
}

void run(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql)) {
        throw std::runtime_error(query.lastError().text().toStdString());
    }
}

QString buildDatabase(const QString& path, int reports)
{
    const QString name = QStringLiteral("bench-build-%1").arg(reports);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        db.open();
        QSqlQuery attach(db);
        attach.prepare(QStringLiteral("ATTACH DATABASE ? AS ov"));
        attach.addBindValue(path);
        run(attach);
        run(db, QStringLiteral("PRAGMA ov.journal_mode = OFF"));
        run(db, QStringLiteral("PRAGMA ov.synchronous = OFF"));
        createSchema(db);
        db.transaction();
        run(db, QStringLiteral("INSERT INTO ov.GNL_FIRMATURU VALUES (1, 'Kamu Kurumu')"));
        run(db, QStringLiteral("INSERT INTO ov.GNL_FIRMA (KODU, ADI, CARITUR_KODU, WEBKULLANICIADI, WEBSIFRESI) "
                               "VALUES (1, 'Sosyal Güvenlik Kurumu', 1, 'sgk', 'sgk2016')"));
        run(db, QStringLiteral("INSERT INTO ov.GNL_KULLANICILAR VALUES (1, 'sekreter', 'Gül', 'Kaya')"));
        run(db, QStringLiteral("INSERT INTO ov.HBS_DOKTOR (KODU, ADI, SOYADI, TCKIMLIK_NO, DIPLOMA_NO) VALUES "
                               "(21, 'Murat', 'Işık', 12345678901, 'D-1'), (22, 'Çiğdem', 'Ağar', 2234, 'D-2')"));
        run(db, QStringLiteral("INSERT INTO ov.GNL_KURUMSERVIS VALUES (1, 'Genel Cerrahi'), (2, 'Dermatoloji')"));

        QRandomGenerator random(4242);
        QSqlQuery patient(db);
        patient.prepare(QStringLiteral("INSERT INTO ov.GNL_FIRMA (KODU, ADI, SOYADI, DOGUM_TARIHI, CINSIYETI, "
                                       "ANNE_ADI, BABA_ADI, TCKIMLIK_NO, DOGUM_YERI) VALUES (?,?,?,?,?,?,?,?,?)"));
        QSqlQuery islem(db);
        islem.prepare(QStringLiteral("INSERT INTO ov.STS_ISLEM VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        QSqlQuery rapor(db);
        rapor.prepare(QStringLiteral("INSERT INTO ov.HBS_RAPOR VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        const QDateTime start(QDate(2016, 6, 1), QTime(8, 0));
        for (int n = 0; n < reports; ++n) {
            const QString adi = demo::kFirstNames[random.bounded(demo::kFirstNames.size())];
            const QString soyadi = demo::kSurnames[random.bounded(demo::kSurnames.size())];
            const int patientKey = 100000 + n;
            patient.addBindValue(patientKey);
            patient.addBindValue(adi);
            patient.addBindValue(soyadi);
            patient.addBindValue(QStringLiteral("1970-01-02 00:00:00"));
            patient.addBindValue(n % 2 ? QStringLiteral("E") : QStringLiteral("K"));
            patient.addBindValue(demo::kFirstNames[random.bounded(12)]);
            patient.addBindValue(demo::kFirstNames[12 + random.bounded(12)]);
            patient.addBindValue(10000000000.0 + patientKey);
            patient.addBindValue(demo::kPlaces[random.bounded(demo::kPlaces.size())]);
            run(patient);

            const QDateTime when = start.addSecs(static_cast<qint64>(random.bounded(14 * 24 * 60)) * 60);
            const int islemKey = 5000000 + n;
            const QVariantList islemValues{islemKey,
                                           1,
                                           when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                           patientKey,
                                           2016,
                                           1,
                                           1,
                                           21 + n % 2,
                                           22,
                                           1,
                                           2,
                                           QStringLiteral("A"),
                                           QStringLiteral("P-2016/%1").arg(n + 1, 6, 10, QLatin1Char('0')),
                                           QString::number(700000 + n * 3)};
            for (const QVariant& v : islemValues) {
                islem.addBindValue(v);
            }
            run(islem);

            const int pick = random.bounded(demo::kMacroscopy.size());
            demo::ReportText text;
            text.patient = adi + u' ' + soyadi;
            text.protocol = QString::number(700000 + n * 3);
            text.macroscopy = demo::kMacroscopy[pick];
            text.microscopy = demo::kMicroscopy[pick];
            text.diagnosis = demo::kDiagnoses[random.bounded(demo::kDiagnoses.size())];
            text.sizeMm = 3 + random.bounded(40);
            text.blocks = 1 + random.bounded(2);
            text.heading = QStringLiteral("PATOLOJİ RAPORU");
            const QByteArray raporText = demo::reportRtf(text);
            text.heading = QStringLiteral("PATOLOJİ RAPORU (WEB)");
            const QByteArray webText = demo::reportRtf(text);
            const bool delivered = random.bounded(100) < 40;
            const QDateTime reportDate = when.addSecs(3600 * (2 + random.bounded(40)));
            const QVariantList raporValues{
                100000 + n,
                islemKey,
                reportDate.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                QString::fromLatin1(raporText),
                QString::fromLatin1(webText),
                1,
                22,
                QVariant(),
                QStringLiteral("A"),
                QStringLiteral("A"),
                QStringLiteral("A"),
                delivered ? QVariant(QStringLiteral("A")) : QVariant(),
                delivered ? QVariant(reportDate.addDays(1).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                          : QVariant(),
                text.macroscopy,
                text.microscopy,
                text.diagnosis};
            for (const QVariant& v : raporValues) {
                rapor.addBindValue(v);
            }
            run(rapor);
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return path;
}

} // namespace

QString searchDatabase(int reports)
{
    static QTemporaryDir dir;
    static std::map<int, QString> built;
    auto it = built.find(reports);
    if (it == built.end()) {
        it = built.emplace(reports, buildDatabase(dir.filePath(QStringLiteral("search-%1.db").arg(reports)), reports))
                 .first;
    }
    return it->second;
}

SearchCriteria searchCriteria()
{
    SearchCriteria c;
    c.userName = QStringLiteral("sgk");
    c.password = QStringLiteral("sgk2016");
    c.rangeStart = QStringLiteral("01.06.2016 00:00");
    c.rangeEnd = QStringLiteral("30.06.2016 23:59");
    return c;
}

struct BareSearch::Impl
{
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
};

BareSearch::BareSearch(const QString& file) : m_impl(std::make_unique<Impl>())
{
    if (sqlite3_open_v2(":memory:", &m_impl->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        throw std::runtime_error("sqlite3_open_v2");
    }
    const QString error = registerOracleFunctions(m_impl->db);
    if (!error.isEmpty()) {
        throw std::runtime_error(error.toStdString());
    }
    const QByteArray attach = "ATTACH DATABASE '" + file.toUtf8() + "' AS ov";
    if (sqlite3_exec(m_impl->db, attach.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(m_impl->db));
    }
    Statement statement(searchStatementLines());
    const Bindings bindings = writeSearchSlots(statement, searchCriteria());
    const QByteArray sql = statement.text().toUtf8();
    if (sqlite3_prepare_v2(m_impl->db, sql.constData(), int(sql.size()), &m_impl->stmt, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(m_impl->db));
    }
    for (const auto& [name, value] : bindings) {
        const QByteArray key = ':' + name.toUtf8();
        const QByteArray text = value.toString().toUtf8();
        const int index = sqlite3_bind_parameter_index(m_impl->stmt, key.constData());
        sqlite3_bind_text(m_impl->stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
}

BareSearch::~BareSearch()
{
    sqlite3_finalize(m_impl->stmt);
    sqlite3_close(m_impl->db);
}

FloorResult BareSearch::run()
{
    FloorResult result;
    sqlite3_stmt* stmt = m_impl->stmt;
    sqlite3_reset(stmt);
    const int columns = sqlite3_column_count(stmt);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        ++result.rows;
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_INTEGER:
            case SQLITE_FLOAT:
                result.checksum += static_cast<qint64>(sqlite3_column_double(stmt, i));
                result.bytes += 8;
                break;
            case SQLITE_TEXT: {
                const unsigned char* text = sqlite3_column_text(stmt, i);
                const int n = sqlite3_column_bytes(stmt, i);
                result.bytes += n;
                result.checksum += n > 0 ? text[n - 1] : 0;
                break;
            }
            case SQLITE_BLOB: {
                const void* blob = sqlite3_column_blob(stmt, i);
                const int n = sqlite3_column_bytes(stmt, i);
                result.bytes += n;
                result.checksum += blob != nullptr;
                break;
            }
            default:
                break;
            }
        }
    }
    if (rc != SQLITE_DONE) {
        throw std::runtime_error(sqlite3_errmsg(m_impl->db));
    }
    return result;
}

} // namespace ruduzav::bench
