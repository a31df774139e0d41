/*
 * Implements name lookup for datasets and an in-memory dataset. fieldIndex scans the list from
 * fieldNames with sameName. MemoryDataSource keeps one vector of values per record and answers any
 * out-of-range read with a null QVariant.
 */
#include "report/engine/datasource.h"

namespace ruduzav::report {

bool sameName(const QString& a, const QString& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        // Only ASCII a–z are folded, by subtracting 32, so "alan" matches "ALAN" while non-ASCII
        // letters must match exactly.
        if (x >= u'a' && x <= u'z') {
            x = char16_t(x - 32);
        }
        if (y >= u'a' && y <= u'z') {
            y = char16_t(y - 32);
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

int DataSource::fieldIndex(const QString& fieldName) const
{
    const QStringList fields = fieldNames();
    for (int i = 0; i < fields.size(); ++i) {
        if (sameName(fields.at(i), fieldName)) {
            return i;
        }
    }
    return -1;
}

MemoryDataSource::MemoryDataSource(QString name, QStringList fields)
    : m_name(std::move(name)), m_fields(std::move(fields))
{
}

QVariant MemoryDataSource::value(int record, int field) const
{
    if (record < 0 || record >= int(m_records.size())) {
        return {};
    }
    const std::vector<QVariant>& values = m_records[size_t(record)];
    // A record shorter than the field list yields null for its missing trailing fields.
    return field >= 0 && field < int(values.size()) ? values[size_t(field)] : QVariant();
}

void MemoryDataSource::addRecord(std::vector<QVariant> values)
{
    m_records.push_back(std::move(values));
}

} // namespace ruduzav::report
