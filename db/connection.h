#pragma once

#include "db/statement.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <functional>

namespace ruduzav {

/// The program's one database connection. Oracle through Qt's QOCI driver with the fixed account, or the
/// embedded SQLite engine when a database file is given. A command that finds it closed connects it again
/// with the same address and then runs the hook set with setReconnectHook (the role statement).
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
    /// Connects with the set address; throws LayerError with the driver's text.
    void connect();
    void disconnect();
    bool isConnected() const;
    bool isEmbedded() const { return !m_embeddedFile.isEmpty(); }

    /// Runs after every connect that a command makes by itself (not after connect()).
    void setReconnectHook(std::function<void()> hook) { m_reconnectHook = std::move(hook); }

    /// The open database, connecting first when needed.
    QSqlDatabase& database();

    /// Prepares, binds and executes; throws LayerError with the database's text.
    QSqlQuery execute(const Statement& statement, const Bindings& bindings = {});
    /// Runs the role statement: Oracle executes it, the embedded engine accepts it and does nothing.
    void executeRole(const Statement& statement);

private:
    void connectEmbedded();
    void connectOracle();

    QString m_connectionName;
    QString m_descriptor;
    QString m_host;
    QString m_port;
    QString m_sid;
    QString m_embeddedFile;
    QSqlDatabase m_db;
    std::function<void()> m_reconnectHook;
};

} // namespace ruduzav
