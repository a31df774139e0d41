#include "db/delivery.h"

#include "common/error.h"
#include "db/fieldvalue.h"
#include "db/reportquery.h"
#include "db/route.h"
#include "db/udm.h"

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

void markDelivered(Tdm& dm, ReportQuery& query)
{
    if (!query.isOpen()) {
        throw LayerError(QStringLiteral("%1: Kapalı bir veri kümesinde bu işlem yapılamaz").arg(query.objectName()));
    }
    const int index = query.currentIndex();
    if (index < 0) {
        // An edit on an empty result would become an insert; nothing may be stored.
        throw Error(QStringLiteral("Listede teslim alınacak rapor yok!"));
    }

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

} // namespace ruduzav
