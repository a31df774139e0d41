#pragma once

#include "db/search.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace ruduzav::bench {

/// A database file with the OV schema and `reports` listed report rows (with their RTF texts) for the
/// institution that logs in as searchCriteria() gives it, all inside the criteria's range.
/// Built once per process in a temporary folder.
QString searchDatabase(int reports);

/// The criteria that list every report of searchDatabase().
SearchCriteria searchCriteria();

/// Result of the bare loop: rows and bytes that SQLite handed out (text and blob bytes, 8 per number).
struct FloorResult
{
    qint64 rows = 0;
    qint64 bytes = 0;
    qint64 checksum = 0;
};
/// Steps the search statement through the SQLite C API on a fresh handle with the program's functions
/// registered, touching every column of every row.
class BareSearch
{
public:
    explicit BareSearch(const QString& file);
    ~BareSearch();
    FloorResult run();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace ruduzav::bench
