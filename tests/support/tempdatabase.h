#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

namespace ruduzav::test {

/// An embedded database file with the OV schema in a temporary folder, and a side connection to fill it.
/// The program's own connection opens the same file through Tdm::OpenConnection("", "", "", path()).
class TempDatabase
{
public:
    TempDatabase();
    ~TempDatabase();
    TempDatabase(const TempDatabase&) = delete;
    TempDatabase& operator=(const TempDatabase&) = delete;

    QString path() const { return m_path; }
    QString folder() const { return m_dir.path(); }
    /// A connection with the file attached as "ov", for filling and checking tables.
    QSqlDatabase& side() { return m_side; }
    /// Runs one statement on the side connection; fails the test's QVERIFY through a thrown error.
    void exec(const QString& sql, const QVariantList& values = {});
    /// First column of the first row of a query on the side connection.
    QVariant scalar(const QString& sql, const QVariantList& values = {});

private:
    QTemporaryDir m_dir;
    QString m_path;
    QString m_connectionName;
    QSqlDatabase m_side;
};

} // namespace ruduzav::test
