#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace ruduzav::report {

/// What the engine needs of a dataset: its name, its fields and its records. Values are typed QVariants
/// (double, QDateTime, QString, QByteArray); a null QVariant is a null field.
class DataSource
{
public:
    virtual ~DataSource() = default;
    virtual QString name() const = 0;
    virtual QStringList fieldNames() const = 0;
    virtual int recordCount() const = 0;
    /// record and field are 0-based and inside their ranges.
    virtual QVariant value(int record, int field) const = 0;

    /// The field's position, names compared ASCII case-insensitively; -1 when the dataset has no such field.
    int fieldIndex(const QString& fieldName) const;
};

/// A dataset held in memory: the printing form fetches the query's rows into it.
class MemoryDataSource : public DataSource
{
public:
    MemoryDataSource(QString name, QStringList fields);

    QString name() const override { return m_name; }
    QStringList fieldNames() const override { return m_fields; }
    int recordCount() const override { return int(m_records.size()); }
    QVariant value(int record, int field) const override;

    /// Appends a record; missing trailing values are null.
    void addRecord(std::vector<QVariant> values);
    void clear() { m_records.clear(); }

private:
    QString m_name;
    QStringList m_fields;
    std::vector<std::vector<QVariant>> m_records;
};

/// ASCII case-insensitive comparison for dataset, field and variable names (no Turkish I folding).
bool sameName(const QString& a, const QString& b);

} // namespace ruduzav::report
