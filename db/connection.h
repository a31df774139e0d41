#pragma once

#include "db/route.h"
#include "db/statement.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <functional>
#include <memory>

class QSqlError;
struct sqlite3;

namespace ruduzav {

struct SqliteCloser
{
    void operator()(sqlite3* handle) const;
};
/// A connection of the embedded engine read through its own interface, closed when dropped.
using SqliteHandle = std::unique_ptr<sqlite3, SqliteCloser>;

/// The program's one database connection with the fixed account: Oracle through Qt's QOCI or QODBC driver,
/// or the embedded SQLite engine when a database file is given (read directly, or through QODBC and the
/// SQLite ODBC driver). A command that finds it closed connects it again with the same address and then
/// runs the hook set with setReconnectHook (the role statement).
class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    /// The connect descriptor: "WEB/J586@" + IP:PORT:SID.
    static QString descriptorFor(const QString& ip, const QString& port, const QString& sid);
    QString descriptor() const { return m_descriptor; }

    /// Sets the address; an empty file means the Oracle server, a path the embedded engine on that file.
    void setAddress(const QString& ip, const QString& port, const QString& sid, const QString& embeddedFile);
    void setAddress(const DatabaseAddress& address);
    const DatabaseAddress& address() const { return m_address; }
    /// The route the set address leads to (decided anew at every connect).
    Route route() const;

    /// Connects with the set address; throws LayerError with the driver's text, Error with the program's
    /// message for an embedded file that is missing, empty, damaged or no database.
    void connect();
    void disconnect();
    bool isConnected() const;
    bool isEmbedded() const { return !m_address.embeddedFile.isEmpty(); }

    /// After a connect to an embedded file that cannot be written (the file or its folder read-only): the
    /// warning to show; reading and printing still work. Empty otherwise.
    QString readOnlyWarning() const { return m_readOnlyWarning; }

    /// Runs after every connect that a command makes by itself (not after connect()).
    void setReconnectHook(std::function<void()> hook) { m_reconnectHook = std::move(hook); }

    /// The open database, connecting first when needed. An embedded file deleted or replaced since the
    /// connect is found here: the connection closes and Error says so.
    QSqlDatabase& database();

    /// Prepares, binds and executes; throws LayerError with the database's text.
    QSqlQuery execute(const Statement& statement, const Bindings& bindings = {});
    /// Runs the role statement: Oracle executes it, the embedded engine accepts it and does nothing.
    void executeRole(const Statement& statement);

    /// The text shown for a failed statement: the database's own, or the program's message when the
    /// embedded file turned out damaged.
    QString failureText(const QSqlError& error) const;
    /// The same for an error code and text of the embedded engine read directly.
    QString embeddedFailureText(int sqliteCode, const QString& text) const;

    /// A second connection of the embedded engine to the same file, read-only, with our Oracle functions,
    /// for reading on a thread of its own (a connection serves one thread at a time). It sees what this
    /// connection has committed. Throws LayerError with the engine's text.
    SqliteHandle openEmbeddedReader() const;

    /// The driver an embedded file is read through when the settings name none: "QSQLITE" (directly) or
    /// "QODBC" (with the ODBC driver odbcDriver). The test configuration of the driver path sets QODBC.
    static void setEmbeddedDriverDefault(const QString& driver, const QString& odbcDriver = {});
    /// The SQLite loadable extension with our Oracle functions, for the SQLite ODBC driver; by default
    /// the library beside the executable.
    static void setOracleExtensionPath(const QString& path);
    static QString oracleExtensionPath();

private:
    void connectEmbedded(Route route);
    void openEmbeddedDirect(const QString& file);
    void openEmbeddedOdbc(const QString& file);
    void attachEmbedded(const QString& file, bool uri);
    void connectOracle(Route route);
    void useDriver(const QString& driver);
    void checkEmbeddedFile();
    [[noreturn]] void failConnect(const QString& text);
    static QString readOnlyProblem(const QString& file);
    /// The text of a failed ODBC open; names the driver and where its name came from when the driver manager
    /// does not know it.
    QString odbcOpenFailure(const QString& odbcDriver, bool defaultName) const;

    QString m_connectionName;
    QString m_descriptor;
    DatabaseAddress m_address;
    Route m_route = Route::OracleOci;
    QByteArray m_fileIdentity;
    QString m_readOnlyWarning;
    QSqlDatabase m_db;
    std::function<void()> m_reconnectHook;
};

} // namespace ruduzav
