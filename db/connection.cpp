#include "db/connection.h"

#include "common/error.h"
#include "db/oraclefunctions.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>
#include <atomic>

namespace ruduzav {
namespace {

const QString kOracleUser = QStringLiteral("WEB");
const QString kOraclePassword = QStringLiteral("J586");

QString nextConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("baglan-%1").arg(++counter);
}

QString errorText(const QSqlError& error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty()) {
        text = error.text().trimmed();
    }
    return text;
}

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
        return *static_cast<sqlite3* const*>(handle.data());
    }
    return nullptr;
}

} // namespace

Connection::Connection() : m_connectionName(nextConnectionName()) {}

Connection::~Connection()
{
    disconnect();
    m_db = QSqlDatabase();
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

QString Connection::descriptorFor(const QString& ip, const QString& port, const QString& sid)
{
    return kOracleUser + u'/' + kOraclePassword + u'@' + ip + u':' + port + u':' + sid;
}

void Connection::setAddress(const QString& ip, const QString& port, const QString& sid, const QString& embeddedFile)
{
    m_host = ip;
    m_port = port;
    m_sid = sid;
    m_embeddedFile = embeddedFile;
    m_descriptor = descriptorFor(ip, port, sid);
}

bool Connection::isConnected() const
{
    return m_db.isValid() && m_db.isOpen();
}

void Connection::disconnect()
{
    if (m_db.isValid()) {
        m_db.close();
    }
}

void Connection::connect()
{
    disconnect();
    if (isEmbedded()) {
        connectEmbedded();
    } else {
        connectOracle();
    }
}

void Connection::connectOracle()
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QOCI"))) {
        throw LayerError(QStringLiteral("Oracle veritabanı sürücüsü (QOCI) bu bilgisayarda yüklü değil; "
                                        "Oracle Instant Client ve Qt QOCI eklentisi kurulmalı. Bağlantı: ") +
                         m_host + u':' + m_port + u':' + m_sid);
    }
    if (!m_db.isValid() || m_db.driverName() != QLatin1String("QOCI")) {
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QOCI"), m_connectionName);
    }
    m_db.setHostName(m_host);
    bool portOk = false;
    const int port = m_port.trimmed().toInt(&portOk);
    m_db.setPort(portOk ? port : -1);
    m_db.setDatabaseName(m_sid);
    m_db.setUserName(kOracleUser);
    m_db.setPassword(kOraclePassword);
    if (!m_db.open()) {
        throw LayerError(errorText(m_db.lastError()));
    }
}

void Connection::connectEmbedded()
{
    const QFileInfo file(m_embeddedFile);
    // ATTACH would create a missing file; the program must not write one.
    if (!file.isFile()) {
        throw LayerError(
            QStringLiteral("Veritabanı dosyası bulunamadı: %1").arg(QDir::toNativeSeparators(m_embeddedFile)));
    }
    if (!m_db.isValid() || m_db.driverName() != QLatin1String("QSQLITE")) {
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    }
    m_db.setDatabaseName(QStringLiteral(":memory:"));
    m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
    if (!m_db.open()) {
        throw LayerError(errorText(m_db.lastError()));
    }
    auto fail = [this](const QString& text) {
        m_db.close();
        throw LayerError(text);
    };
    sqlite3* handle = sqliteHandle(m_db);
    if (!handle) {
        fail(QStringLiteral("SQLite bağlantısı açılamadı"));
    }
    const QString registerError = registerOracleFunctions(handle);
    if (!registerError.isEmpty()) {
        fail(registerError);
    }
    QUrl uri = QUrl::fromLocalFile(file.absoluteFilePath());
    uri.setQuery(QStringLiteral("mode=rw"));
    QSqlQuery attach(m_db);
    attach.prepare(QStringLiteral("ATTACH DATABASE :uri AS ov"));
    attach.bindValue(QStringLiteral(":uri"), uri.toString(QUrl::FullyEncoded));
    if (!attach.exec()) {
        fail(errorText(attach.lastError()));
    }
    // A file that is not an SQLite database only shows itself at the first read.
    QSqlQuery probe(m_db);
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM ov.sqlite_master"))) {
        fail(errorText(probe.lastError()));
    }
}

QSqlDatabase& Connection::database()
{
    if (!isConnected()) {
        connect();
        if (m_reconnectHook) {
            m_reconnectHook();
        }
    }
    return m_db;
}

QSqlQuery Connection::execute(const Statement& statement, const Bindings& bindings)
{
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.prepare(statement.text())) {
        throw LayerError(errorText(query.lastError()));
    }
    for (const auto& [name, value] : bindings) {
        query.bindValue(u':' + name, value);
    }
    if (!query.exec()) {
        throw LayerError(errorText(query.lastError()));
    }
    return query;
}

void Connection::executeRole(const Statement& statement)
{
    if (isEmbedded()) {
        database();
        static const QRegularExpression role(QStringLiteral("^\\s*set\\s+role\\s"),
                                             QRegularExpression::CaseInsensitiveOption);
        if (!role.match(statement.text()).hasMatch()) {
            throw LayerError(QStringLiteral("Geçersiz rol komutu: ") + statement.text());
        }
        return;
    }
    execute(statement);
}

} // namespace ruduzav
