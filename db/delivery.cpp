#include "db/delivery.h"

#include "common/error.h"
#include "db/fieldvalue.h"
#include "db/reportquery.h"
#include "db/route.h"
#include "db/udm.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>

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

namespace {

void requireOpen(const ReportQuery& query)
{
    if (!query.isOpen()) {
        throw LayerError(QStringLiteral("%1: Kapalı bir veri kümesinde bu işlem yapılamaz").arg(query.objectName()));
    }
}

void markRow(Tdm& dm, ReportQuery& query, int index)
{
    ReportRow row = query.row(index);
    row.TESLIMDURUMU = QStringLiteral("A");
    row.TESLIMTARIHI = dm.ServerNow();

    Connection& connection = dm.baglan;
    QVariant key;
    if (row.RAPORKODU && std::floor(*row.RAPORKODU) == *row.RAPORKODU) {
        key = static_cast<qlonglong>(*row.RAPORKODU);
    } else if (row.RAPORKODU) {
        key = *row.RAPORKODU;
    } else {
        key = QVariant(QMetaType::fromType<qlonglong>());
    }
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
    QString text = QStringLiteral("%1 rapor teslim alındı").arg(delivered);
    if (!failures.isEmpty()) {
        text += QStringLiteral("; %1 rapor teslim alınamadı:\n").arg(failures.size()) + failures.join(u'\n');
    }
    return text;
}

DeliveryOutcome markDeliveredRows(Tdm& dm, ReportQuery& query, const std::vector<int>& rows)
{
    requireOpen(query);
    DeliveryOutcome outcome;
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
        try {
            markRow(dm, query, index);
            ++outcome.delivered;
        } catch (const Failure& failure) {
            outcome.failures << rowName(query.row(index)) + QStringLiteral(": ") + failure.message();
        } catch (const std::exception& error) {
            outcome.failures << rowName(query.row(index)) + QStringLiteral(": ") + QString::fromUtf8(error.what());
        }
    }
    return outcome;
}

} // namespace ruduzav
