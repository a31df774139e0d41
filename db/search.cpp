#include "db/search.h"

#include "common/error.h"
#include "db/connection.h"
#include "db/odbcrows.h"
#include "db/reportquery.h"

#include <sqlite3.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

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

namespace {

// SQLite compares texts byte by byte in UTF-8, which is the order of the code points. UTF-16 agrees except
// where a surrogate meets a unit from U+E000 up: surrogates stand for code points above U+FFFF, so they
// weigh more than every other unit.
uint codePointWeight(QChar c)
{
    const uint u = c.unicode();
    return u < 0xD800 ? u : u >= 0xE000 ? u - 0x800 : u + 0x2000;
}

int compareCodePoints(QStringView a, QStringView b)
{
    const auto [x, y] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (x == a.end()) {
        return y == b.end() ? 0 : -1;
    }
    if (y == b.end()) {
        return 1;
    }
    return codePointWeight(*x) < codePointWeight(*y) ? -1 : 1;
}

int compareNullFirst(const QString& a, const QString& b)
{
    if (a.isNull() || b.isNull()) {
        return a.isNull() == b.isNull() ? 0 : a.isNull() ? -1 : 1;
    }
    return compareCodePoints(a, b);
}

} // namespace

bool searchRowLess(const ReportRow& a, const ReportRow& b)
{
    const int byName = compareNullFirst(a.ADI, b.ADI);
    return byName != 0 ? byName < 0 : compareNullFirst(a.SOYADI, b.SOYADI) < 0;
}

ReportQuery::OrderKey searchRowKey(const ReportRow& row)
{
    // The name and the surname as one run of 16-bit units, the first eight kept: a null field is 0, any
    // other is 1, its characters (their code point weight plus one) and a closing 0. Units
    // that do not fit stay equal at 0xFFFF, so the key never orders two rows against the full comparison.
    quint64 units[2] = {0, 0};
    int used = 0;
    auto put = [&](uint unit) {
        if (used < 8) {
            units[used / 4] |= static_cast<quint64>(qMin(unit, 0xFFFFu)) << (16 * (3 - used % 4));
            ++used;
        }
    };
    for (const QString* field : {&row.ADI, &row.SOYADI}) {
        if (field->isNull()) {
            put(0);
            continue;
        }
        put(1);
        for (const QChar c : *field) {
            if (used >= 8) {
                break;
            }
            put(codePointWeight(c) + 1);
        }
        put(0);
    }
    return {units[0], units[1]};
}

ReportQuery::RowOrder searchRowOrder()
{
    return {searchRowLess, searchRowKey};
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

// Rows of the embedded engine read on a thread of its own, through a connection of their own, and handed
// over as they come: the window never waits for the disk, and reading goes on while it draws the rows.
class AheadReader
{
public:
    AheadReader(SqliteHandle handle, sqlite3_stmt* statement)
        : m_handle(std::move(handle)), m_statement(statement, sqlite3_finalize)
    {
        m_thread = std::thread([this] { run(); });
    }

    ~AheadReader()
    {
        m_stop = true;
        sqlite3_interrupt(m_handle.get());
        m_thread.join();
    }

    AheadReader(const AheadReader&) = delete;
    AheadReader& operator=(const AheadReader&) = delete;

    struct Failure
    {
        int code = SQLITE_OK;
        QString text;
    };

    /// Takes the rows that have arrived, waiting for more until the deadline; true once the last row is
    /// taken. A read that failed gives its failure after the rows before it.
    bool take(std::vector<ReportRow>& out, const QDeadlineTimer& deadline, int maxRows, Failure& failure)
    {
        const size_t most = maxRows < 0 ? std::numeric_limits<size_t>::max() : static_cast<size_t>(maxRows);
        size_t taken = 0;
        bool last = false;
        std::vector<std::vector<ReportRow>> batches;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            for (;;) {
                while (!m_batches.empty() && taken < most) {
                    std::vector<ReportRow>& front = m_batches.front();
                    const size_t left = front.size() - m_frontTaken;
                    if (m_frontTaken == 0 && left <= most - taken) {
                        taken += left;
                        batches.push_back(std::move(front));
                        m_batches.pop_front();
                        continue;
                    }
                    // Part of a batch (a caller that takes a few rows at a time).
                    const size_t n = std::min(left, most - taken);
                    auto from = front.begin() + static_cast<std::ptrdiff_t>(m_frontTaken);
                    batches.emplace_back(std::make_move_iterator(from),
                                         std::make_move_iterator(from + static_cast<std::ptrdiff_t>(n)));
                    taken += n;
                    m_frontTaken += n;
                    if (m_frontTaken == front.size()) {
                        m_batches.pop_front();
                        m_frontTaken = 0;
                    }
                }
                if (m_finished && m_batches.empty()) {
                    failure = m_failure;
                    last = true;
                    break;
                }
                if (taken >= most || deadline.hasExpired()) {
                    break;
                }
                m_arrived.wait_until(lock, deadline.deadline<std::chrono::steady_clock>());
            }
        }
        // The rows move into place while the reading thread goes on.
        out.reserve(out.size() + taken);
        for (std::vector<ReportRow>& batch : batches) {
            out.insert(out.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
        }
        return last;
    }

private:
    void run()
    {
        constexpr size_t kBatch = 256;
        std::vector<ReportRow> batch;
        batch.reserve(kBatch);
        sqlite3_stmt* statement = m_statement.get();
        int rc = SQLITE_OK;
        try {
            while (!m_stop && (rc = sqlite3_step(statement)) == SQLITE_ROW) {
                batch.push_back(ReportRow::fromStatement(statement, m_pool));
                if (batch.size() == kBatch) {
                    hand(std::move(batch), false);
                    batch = std::vector<ReportRow>();
                    batch.reserve(kBatch);
                }
            }
            if (rc != SQLITE_DONE && !m_stop) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_failure.code = sqlite3_extended_errcode(m_handle.get());
                m_failure.text = QString::fromUtf8(sqlite3_errmsg(m_handle.get()));
            }
        } catch (const std::exception& e) {
            // Out of memory for the rows: the read ends with the reason, never with a part taken as whole.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_failure.code = SQLITE_NOMEM;
            m_failure.text = QString::fromLocal8Bit(e.what());
        }
        hand(std::move(batch), true);
    }

    void hand(std::vector<ReportRow> batch, bool last)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!batch.empty()) {
                m_batches.push_back(std::move(batch));
            }
            m_finished = last;
        }
        m_arrived.notify_all();
    }

    SqliteHandle m_handle;
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> m_statement;
    ReportRow::TextPool m_pool;
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<std::vector<ReportRow>> m_batches; ///< read and not yet taken
    size_t m_frontTaken = 0;                      ///< rows of the first batch already taken
    bool m_finished = false;
    Failure m_failure;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

struct SearchReader::State
{
    Connection& connection;
    std::unique_ptr<AheadReader> ahead;
    std::optional<QSqlQuery> result;
    std::unique_ptr<OdbcRowReader> odbcRow;
    ReportQuery::RowOrder order;
    bool done = false;

    explicit State(Connection& c) : connection(c) {}

    // The embedded engine is read through its own interface: report texts go straight from its UTF-8 into
    // the rows, which keeps a search of many rows with long texts close to the engine's own speed.
    void startEmbedded(const Statement& text, const Bindings& bindings)
    {
        SqliteHandle handle = connection.openEmbeddedReader();
        sqlite3* db = handle.get();
        auto failure = [&] {
            return LayerError(
                connection.embeddedFailureText(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db))));
        };
        const QByteArray sql = text.text().toUtf8();
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK) {
            throw failure();
        }
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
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
                throw failure();
            }
        }
        ahead = std::make_unique<AheadReader>(std::move(handle), statement.release());
    }
};

SearchReader::SearchReader(Connection& connection, ReportQuery& query, const SearchCriteria& criteria)
    : d(std::make_unique<State>(connection))
{
    checkCredentials(criteria);
    const Bindings bindings = writeSearchSlots(query.SQL, criteria);
    // The main connection is asked first: it finds a database file deleted or replaced since the connect.
    const bool direct = connection.isEmbedded() && embeddedHandle(connection.database()) != nullptr;
    if (direct) {
        // The order is the engine's own, so asking for the rows unordered and ordering them here gives the
        // same result; a statement with another last line is left to the engine.
        if (query.SQL.lines().value(kOrderLine) == searchStatementLines().at(kOrderLine)) {
            Statement unordered = query.SQL;
            unordered.setLine(kOrderLine, QString());
            d->startEmbedded(unordered, bindings);
            d->order = searchRowOrder();
        } else {
            d->startEmbedded(query.SQL, bindings);
        }
    } else {
        d->result.emplace(connection.execute(query.SQL, bindings));
        d->odbcRow = OdbcRowReader::forQuery(*d->result, connection.route());
    }
}

SearchReader::~SearchReader() = default;

ReportQuery::RowOrder SearchReader::rowOrder() const
{
    return d->order;
}

bool SearchReader::readsAhead() const
{
    return d->ahead != nullptr;
}

bool SearchReader::read(std::vector<ReportRow>& out, int budgetMs, int maxRows)
{
    if (d->done) {
        return true;
    }
    if (d->ahead) {
        AheadReader::Failure failure;
        if (!d->ahead->take(out, QDeadlineTimer(budgetMs), maxRows, failure)) {
            return false;
        }
        d->ahead.reset();
        d->done = true;
        // An engine may fail on a later row; a half-read result is never shown as the whole one.
        if (failure.code != SQLITE_OK) {
            throw LayerError(d->connection.embeddedFailureText(failure.code, failure.text));
        }
        return true;
    }
    QElapsedTimer clock;
    clock.start();
    // The clock is read every few rows: reading it costs more than a short row.
    constexpr int kRowsPerLook = 32;
    int added = 0;
    QSqlQuery& result = *d->result;
    while (result.next()) {
        out.push_back(ReportRow::fromQuery(result, d->odbcRow.get()));
        ++added;
        if ((maxRows >= 0 && added >= maxRows) || (added % kRowsPerLook == 0 && clock.elapsed() >= budgetMs)) {
            return false;
        }
    }
    if (result.lastError().isValid()) {
        throw LayerError(d->connection.failureText(result.lastError()));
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
    query.open(std::move(rows), reader.rowOrder());
}

} // namespace ruduzav
