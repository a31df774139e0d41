/*
 * Reads the schema script from the Qt resource, splits it into statements and runs them one by
 * one. Whole-line "--" comments are dropped, and a statement ends at a line whose trimmed text
 * ends in ';', so a semicolon inside a line does not split. Trailing text without ';' still
 * becomes a last statement.
 */
#include "db/schema.h"

#include "common/error.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

static void initSchemaResource()
{
    // Q_INIT_RESOURCE must be used outside a namespace, hence this global helper.
    Q_INIT_RESOURCE(schema);
}

namespace ruduzav {

QStringList schemaStatements()
{
    initSchemaResource();
    QFile file(QStringLiteral(":/db/schema.sql"));
    if (!file.open(QIODevice::ReadOnly)) {
        throw LayerError(QStringLiteral("schema.sql okunamadı"));
    }
    QStringList statements;
    QString current;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.trimmed().startsWith(QLatin1String("--"))) {
            continue;
        }
        current += line + u'\n';
        if (line.trimmed().endsWith(u';')) {
            statements << current.trimmed();
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty()) {
        statements << current.trimmed();
    }
    return statements;
}

void createSchema(QSqlDatabase& db)
{
    for (const QString& statement : schemaStatements()) {
        QSqlQuery query(db);
        if (!query.exec(statement)) {
            throw LayerError(query.lastError().text());
        }
    }
}

} // namespace ruduzav
