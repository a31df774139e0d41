#include "tests/support/tempdatabase.h"

#include "common/error.h"
#include "db/schema.h"
#include "tests/support/driverroute.h"

#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

namespace ruduzav::test {

TempDatabase::TempDatabase()
{
    applyDriverRoute();
    static std::atomic<int> counter{0};
    m_connectionName = QStringLiteral("tempdb-%1").arg(++counter);
    m_path = m_dir.filePath(QStringLiteral("ov.db"));
    m_side = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_side.setDatabaseName(QStringLiteral(":memory:"));
    if (!m_side.open()) {
        throw LayerError(m_side.lastError().text());
    }
    exec(QStringLiteral("ATTACH DATABASE ? AS ov"), {m_path});
    createSchema(m_side);
}

TempDatabase::~TempDatabase()
{
    m_side.close();
    m_side = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

void TempDatabase::exec(const QString& sql, const QVariantList& values)
{
    QSqlQuery query(m_side);
    if (!query.prepare(sql)) {
        throw LayerError(sql + QStringLiteral(": ") + query.lastError().text());
    }
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        throw LayerError(sql + QStringLiteral(": ") + query.lastError().text());
    }
}

QVariant TempDatabase::scalar(const QString& sql, const QVariantList& values)
{
    QSqlQuery query(m_side);
    if (!query.prepare(sql)) {
        throw LayerError(sql + QStringLiteral(": ") + query.lastError().text());
    }
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    if (!query.exec() || !query.next()) {
        throw LayerError(sql + QStringLiteral(": ") + query.lastError().text());
    }
    return query.value(0);
}

} // namespace ruduzav::test
