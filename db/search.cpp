#include "db/search.h"

#include "common/error.h"
#include "db/connection.h"
#include "db/odbcrows.h"
#include "db/reportquery.h"

#include <sqlite3.h>

#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <limits>
#include <optional>

namespace ruduzav {

QStringList searchStatementLines()
{
    QStringList lines{
        QStringLiteral("SELECT pr.kodu,ds.adi,ds.soyadi,ds.adi||' '||ds.soyadi adisoyadi,ds.dogum_tarihi, "
                       "ds.cinsiyeti,  ds.anne_adi,"),
        QStringLiteral("       ds.baba_adi, ds.tckimlik_no, ds.dogum_yeri,  pr.kullanici_kodu,pr.defter_no,"),
        QStringLiteral("       pr.islem_tarihi, pr.firma_kodu, pr.maliyil_kodu, pr.kurum_kodu,pr.SIGORTAKURUM_KODU,"),
        QStringLiteral(
            "       kl.KULLANICI_ADI,kl.ADI||' '||kl.SOYADI kullaniciadisoyadi,kt.ADI kurumturu,kr.raporadi,"),
        QStringLiteral("       kr.adi kurumadi,dr.adi||' '||dr.soyadi doktoradisoyadi,dr.DIPLOMA_NO,dr.TCKIMLIK_NO "
                       "doktortcno,"),
        QStringLiteral("       ks.ADI servis,pr.DURUMU,pr.SERVIS_KODU,pr.DOKTOR_KODU,pr.POLIKLINIK_KODU,kp.ADI "
                       "poliklinik,rp.IMZADURUMU,"),
        QStringLiteral("       rp.kodu raporkodu, rp.islem_kodu, rp.tarih, rp.rapor, rp.kullanici_kodu,"
                       "rp.TESLIMDURUMU,rp.TESLIMTARIHI,"),
        QStringLiteral("       rp.doktor_kodu,rp.aciklama,rp.durumu,rp.arsivdurum,pr.H_PROTOKOL,rp.raporweb"),
        QStringLiteral("FROM  ov.sts_islem pr "),
        QStringLiteral("left outer join ov.gnl_firma ds on ds.kodu = pr.firma_kodu"),
        QStringLiteral("left outer join ov.gnl_firma kr on kr.kodu = pr.SIGORTAKURUM_KODU"),
        QStringLiteral("left outer join ov.gnl_firmaturu kt on kt.KODU = kr.CARITUR_KODU"),
        QStringLiteral("left outer join ov.gnl_kullanicilar kl on kl.KODU=pr.KULLANICI_KODU"),
        QStringLiteral("left outer join ov.hbs_doktor dr on dr.KODU=pr.ISTEMDOKTOR_KODU"),
        QStringLiteral("left outer join ov.gnl_kurumservis ks on ks.KODU=pr.SERVIS_KODU"),
        QStringLiteral("left outer join ov.gnl_kurumservis kp on kp.kodu=pr.POLIKLINIK_KODU"),
        QStringLiteral("left outer join ov.hbs_rapor rp on RP.ISLEM_KODU=PR.KODU"),
        QStringLiteral("where pr.sigortakurum_kodu in (select kodu from ov.gnl_firma where webkullaniciadi=:hsno) "),
        QStringLiteral("and rp.durumu='A' and rp.arsivdurum='A'"),
        QStringLiteral("and kr.websifresi=:wsif"),
    };
    // Five slot lines, then eight lines nobody writes.
    for (int i = 0; i < 13; ++i) {
        lines << QString();
    }
    lines << QStringLiteral("order by DS.ADI,DS.SOYADI");
    return lines;
}

Bindings writeSearchSlots(Statement& statement, const SearchCriteria& c)
{
    Bindings bindings{{QStringLiteral("hsno"), c.userName}, {QStringLiteral("wsif"), c.password}};

    if (!c.protocolNo.isEmpty()) {
        statement.setLine(kProtocolLine, QStringLiteral("and pr.h_protokol=:Hpro"));
        bindings.emplace_back(QStringLiteral("Hpro"), c.protocolNo);
    } else {
        statement.setLine(kProtocolLine, QString());
    }

    if (!c.patientName.isEmpty()) {
        statement.setLine(kPatientNameLine, QStringLiteral("and upper(ds.adi||' '||ds.soyadi) like upper(:adi)"));
        bindings.emplace_back(QStringLiteral("adi"), QString(u'%' + c.patientName + u'%'));
    } else {
        statement.setLine(kPatientNameLine, QString());
    }

    if (!c.systemNo.isEmpty()) {
        statement.setLine(kSystemNoLine, QStringLiteral("and pr.kodu=:kd"));
        bindings.emplace_back(QStringLiteral("kd"), c.systemNo);
    } else {
        statement.setLine(kSystemNoLine, QString());
    }

    statement.setLine(kTimeRangeLine, QStringLiteral(" and pr.islem_tarihi between to_date(:tar1,'dd.mm.yyyy hh24:mi') "
                                                     "and to_date(:tar2,'dd.mm.yyyy hh24:mi') "));
    bindings.emplace_back(QStringLiteral("tar1"), c.rangeStart);
    bindings.emplace_back(QStringLiteral("tar2"), c.rangeEnd);

    switch (c.delivery) {
    case 0:
        statement.setLine(kDeliveryLine, QStringLiteral("and rp.TESLIMDURUMU='A'"));
        break;
    case 1:
        statement.setLine(kDeliveryLine, QStringLiteral("and rp.TESLIMDURUMU IS NULL"));
        break;
    default:
        statement.setLine(kDeliveryLine, QStringLiteral(" "));
        break;
    }
    return bindings;
}

void checkCredentials(const SearchCriteria& criteria)
{
    if (criteria.userName.isEmpty()) {
        throw Error(QStringLiteral("Kullanıcı Adını Giriniz!"));
    }
    if (criteria.password.isEmpty()) {
        throw Error(QStringLiteral("Şifreyi Giriniz!"));
    }
}

namespace {

sqlite3* embeddedHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
        return *static_cast<sqlite3* const*>(handle.constData());
    }
    return nullptr;
}

} // namespace

struct SearchReader::State
{
    Connection& connection;
    sqlite3* handle = nullptr;
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement{nullptr, sqlite3_finalize};
    ReportRow::TextPool pool;
    std::optional<QSqlQuery> result;
    std::unique_ptr<OdbcRowReader> odbcRow;
    bool done = false;

    explicit State(Connection& c) : connection(c) {}

    LayerError embeddedFailure() const
    {
        return LayerError(connection.embeddedFailureText(sqlite3_extended_errcode(handle),
                                                         QString::fromUtf8(sqlite3_errmsg(handle))));
    }

    // The embedded engine is read through its own interface: report texts go straight from its UTF-8 into
    // the rows, which keeps a search of many rows with long texts close to the engine's own speed.
    void prepareEmbedded(const Statement& text, const Bindings& bindings)
    {
        const QByteArray sql = text.text().toUtf8();
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(handle, sql.constData(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK) {
            throw embeddedFailure();
        }
        statement.reset(raw);
        for (const auto& [name, value] : bindings) {
            const int index = sqlite3_bind_parameter_index(raw, QByteArray(':' + name.toUtf8()).constData());
            if (index == 0) {
                continue;
            }
            int rc = SQLITE_OK;
            if (value.isNull()) {
                rc = sqlite3_bind_null(raw, index);
            } else {
                const QByteArray bytes = value.toString().toUtf8();
                rc = sqlite3_bind_text(raw, index, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
            }
            if (rc != SQLITE_OK) {
                throw embeddedFailure();
            }
        }
    }
};

SearchReader::SearchReader(Connection& connection, ReportQuery& query, const SearchCriteria& criteria)
    : d(std::make_unique<State>(connection))
{
    checkCredentials(criteria);
    const Bindings bindings = writeSearchSlots(query.SQL, criteria);
    if (connection.isEmbedded()) {
        d->handle = embeddedHandle(connection.database());
    }
    if (d->handle) {
        d->prepareEmbedded(query.SQL, bindings);
    } else {
        d->result.emplace(connection.execute(query.SQL, bindings));
        d->odbcRow = OdbcRowReader::forQuery(*d->result, connection.route());
    }
}

SearchReader::~SearchReader() = default;

bool SearchReader::read(std::vector<ReportRow>& out, int budgetMs, int maxRows)
{
    if (d->done) {
        return true;
    }
    QElapsedTimer clock;
    clock.start();
    // The clock is read every few rows: reading it costs more than a short row.
    constexpr int kRowsPerLook = 32;
    int added = 0;
    auto enough = [&] {
        ++added;
        if (maxRows >= 0 && added >= maxRows) {
            return true;
        }
        return added % kRowsPerLook == 0 && clock.elapsed() >= budgetMs;
    };
    if (d->handle) {
        sqlite3_stmt* raw = d->statement.get();
        int rc;
        while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
            out.push_back(ReportRow::fromStatement(raw, d->pool));
            if (enough()) {
                return false;
            }
        }
        // An engine may fail on a later row; a half-read result is never shown as the whole one.
        if (rc != SQLITE_DONE) {
            throw d->embeddedFailure();
        }
    } else {
        QSqlQuery& result = *d->result;
        while (result.next()) {
            out.push_back(ReportRow::fromQuery(result, d->odbcRow.get()));
            if (enough()) {
                return false;
            }
        }
        if (result.lastError().isValid()) {
            throw LayerError(d->connection.failureText(result.lastError()));
        }
    }
    d->done = true;
    return true;
}

void runSearch(Connection& connection, ReportQuery& query, const SearchCriteria& criteria)
{
    checkCredentials(criteria);
    query.close();
    SearchReader reader(connection, query, criteria);
    std::vector<ReportRow> rows;
    reader.read(rows, std::numeric_limits<int>::max());
    query.open(std::move(rows));
}

} // namespace ruduzav
