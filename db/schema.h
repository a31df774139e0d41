#pragma once

#include <QSqlDatabase>
#include <QStringList>

namespace ruduzav {

/// The statements of db/schema.sql, one per entry.
QStringList schemaStatements();
/// Creates the OV tables in the database attached as "ov" on db; throws LayerError.
void createSchema(QSqlDatabase& db);

} // namespace ruduzav
