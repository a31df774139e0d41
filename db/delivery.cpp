#include "db/delivery.h"

#include "common/error.h"
#include "db/fieldvalue.h"
#include "db/reportquery.h"
#include "db/route.h"
#include "db/udm.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <limits>

namespace ruduzav {
namespace {

QString sqlErrorText(const QSqlError& error)
{
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}

// Ends an open transaction on every path that does not commit it.
class Transaction
{
public:
    explicit Transaction(QSqlDatabase& db) : m_db(db)
    {
        if (!m_db.transaction()) {
            throw LayerError(sqlErrorText(m_db.lastError()));
        }
    }
    ~Transaction()
    {
        if (!m_done) {
            m_db.rollback();
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit()
    {
        if (!m_db.commit()) {
            const QString text = sqlErrorText(m_db.lastError());
            m_db.rollback();
            m_done = true;
            throw LayerError(text);
        }
        m_done = true;
    }

private:
    QSqlDatabase& m_db;
    bool m_done = false;
};

} // namespace

QStringList deliveryUpdateLines()
{
    return {
        QStringLiteral("UPDATE OV.HBS_RAPOR"),
        QStringLiteral("SET"),
        QStringLiteral("  TESLIMDURUMU = :TESLIMDURUMU, TESLIMTARIHI = :TESLIMTARIHI"),
        QStringLiteral("WHERE"),
        QStringLiteral("  KODU = :raporkodu"),
    };
}

QStringList waitingDeliveryUpdateLines()
{
    QStringList lines = deliveryUpdateLines();
    lines << QStringLiteral("  AND TESLIMDURUMU IS NULL");
    return lines;
}

namespace {

QStringList deliveryStateLines()
{
    return {
        QStringLiteral("SELECT TESLIMDURUMU, TESLIMTARIHI"),
        QStringLiteral("FROM OV.HBS_RAPOR"),
        QStringLiteral("WHERE KODU = :raporkodu"),
    };
}

void requireOpen(const ReportQuery& query)
{
    if (!query.isOpen()) {
        throw LayerError(QStringLiteral("%1: Kapalı bir veri kümesinde bu işlem yapılamaz").arg(query.objectName()));
    }
}

QVariant keyParameter(const ReportRow& row)
{
    if (row.RAPORKODU && std::floor(*row.RAPORKODU) == *row.RAPORKODU) {
        return static_cast<qlonglong>(*row.RAPORKODU);
    }
    if (row.RAPORKODU) {
        return *row.RAPORKODU;
    }
    return QVariant(QMetaType::fromType<qlonglong>());
}

void markRow(Tdm& dm, ReportQuery& query, int index)
{
    ReportRow row = query.row(index);
    row.TESLIMDURUMU = QStringLiteral("A");
    row.TESLIMTARIHI = dm.ServerNow();

    Connection& connection = dm.baglan;
    const QVariant key = keyParameter(row);
    const QVariant when = route::dateParameter(connection.route(), row.TESLIMTARIHI);
    const Bindings bindings{
        {QStringLiteral("TESLIMDURUMU"), row.TESLIMDURUMU},
        {QStringLiteral("TESLIMTARIHI"), when},
        {QStringLiteral("raporkodu"), key},
    };

    // The statement counts its rows inside a transaction so that a wrong count changes nothing.
    Transaction transaction(connection.database());
    QSqlQuery update = connection.execute(query.SQLUpdate, bindings);
    const int changed = update.numRowsAffected();
    update.finish();
    if (changed != 1) {
        throw LayerError(QStringLiteral("Güncelleme %1 kayıt buldu, 1 bekleniyordu").arg(changed));
    }
    transaction.commit();

    query.setRow(index, std::move(row));
}

/// Marks a waiting row with the given time; false when the database holds it as received already (the
/// list's row then shows the stored state and date).
bool markWaitingRow(Tdm& dm, ReportQuery& query, int index, const QDateTime& now)
{
    ReportRow row = query.row(index);
    row.TESLIMDURUMU = QStringLiteral("A");
    row.TESLIMTARIHI = now;
    Connection& connection = dm.baglan;
    const QVariant key = keyParameter(row);
    static const Statement update(waitingDeliveryUpdateLines());
    const Bindings bindings{
        {QStringLiteral("TESLIMDURUMU"), row.TESLIMDURUMU},
        {QStringLiteral("TESLIMTARIHI"), route::dateParameter(connection.route(), now)},
        {QStringLiteral("raporkodu"), key},
    };
    Transaction transaction(connection.database());
    QSqlQuery changedRows = connection.execute(update, bindings);
    const int changed = changedRows.numRowsAffected();
    changedRows.finish();
    if (changed == 1) {
        transaction.commit();
        query.setRow(index, std::move(row));
        return true;
    }
    if (changed == 0) {
        // Received meanwhile elsewhere, or gone: the stored state tells which.
        static const Statement state(deliveryStateLines());
        QSqlQuery stored = connection.execute(state, {{QStringLiteral("raporkodu"), key}});
        QString mark;
        QDateTime when;
        if (stored.next()) {
            mark = field::toText(stored.value(0));
            when = field::toDateTime(stored.value(1));
        }
        stored.finish();
        if (!mark.isEmpty()) {
            ReportRow shown = query.row(index);
            shown.TESLIMDURUMU = mark;
            shown.TESLIMTARIHI = when;
            query.setRow(index, std::move(shown));
            return false;
        }
    }
    throw LayerError(QStringLiteral("Güncelleme %1 kayıt buldu, 1 bekleniyordu").arg(changed));
}

QString rowName(const ReportRow& row)
{
    const QString key = row.RAPORKODU ? QString::number(static_cast<qint64>(*row.RAPORKODU)) : QString();
    return QStringLiteral("%1 (%2)").arg(row.ADISOYADI.trimmed(), key);
}

} // namespace

void markDelivered(Tdm& dm, ReportQuery& query)
{
    requireOpen(query);
    const int index = query.currentIndex();
    if (index < 0) {
        // An edit on an empty result would become an insert; nothing may be stored.
        throw Error(QStringLiteral("Listede teslim alınacak rapor yok!"));
    }
    markRow(dm, query, index);
}

QString DeliveryOutcome::summary() const
{
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    QString text = QStringLiteral("%1 rapor teslim alındı").arg(turkish.toString(delivered));
    if (skipped > 0) {
        text += skipped == 1 ? QStringLiteral("; 1 rapor zaten teslim alınmıştı, teslim tarihi değiştirilmedi")
                             : QStringLiteral("; %1 rapor zaten teslim alınmıştı, teslim tarihleri değiştirilmedi")
                                   .arg(turkish.toString(skipped));
    }
    if (notDone > 0) {
        text += QStringLiteral("; iptal edildiği için %1 rapor işlenmedi").arg(turkish.toString(notDone));
    }
    if (!failures.isEmpty()) {
        text += QStringLiteral("; %1 rapor teslim alınamadı:\n").arg(turkish.toString(failures.size())) +
                failures.join(u'\n');
    }
    return text;
}

DeliveryRun::DeliveryRun(Tdm& dm, ReportQuery& query, const std::vector<int>& rows) : m_dm(dm), m_query(query)
{
    requireOpen(query);
    QSet<double> seenKeys;
    QSet<int> seenRows;
    for (const int index : rows) {
        if (index < 0 || index >= query.rowCount() || seenRows.contains(index)) {
            continue;
        }
        seenRows.insert(index);
        const ReportRow& row = query.row(index);
        if (row.RAPORKODU) {
            if (seenKeys.contains(*row.RAPORKODU)) {
                continue;
            }
            seenKeys.insert(*row.RAPORKODU);
        }
        if (row.TESLIMDURUMU.isEmpty()) {
            m_waiting.push_back(index);
        } else {
            ++m_received;
        }
    }
    m_outcome.skipped = m_received;
    if (!m_waiting.empty()) {
        m_now = dm.ServerNow();
    }
}

bool DeliveryRun::step(int budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!finished()) {
        const int index = m_waiting[m_next++];
        try {
            if (markWaitingRow(m_dm, m_query, index, m_now)) {
                ++m_outcome.delivered;
            } else {
                ++m_outcome.skipped;
            }
        } catch (const Failure& failure) {
            m_outcome.failures << rowName(m_query.row(index)) + QStringLiteral(": ") + failure.message();
        } catch (const std::exception& error) {
            m_outcome.failures << rowName(m_query.row(index)) + QStringLiteral(": ") + QString::fromUtf8(error.what());
        }
        if (clock.elapsed() >= budgetMs) {
            break;
        }
    }
    return finished();
}

DeliveryOutcome DeliveryRun::outcome() const
{
    DeliveryOutcome outcome = m_outcome;
    outcome.notDone = static_cast<int>(m_waiting.size() - std::min(m_next, m_waiting.size()));
    return outcome;
}

DeliveryOutcome markDeliveredRows(Tdm& dm, ReportQuery& query, const std::vector<int>& rows)
{
    DeliveryRun run(dm, query, rows);
    while (!run.step(std::numeric_limits<int>::max())) {
    }
    return run.outcome();
}

} // namespace ruduzav
