/*
 * Keeps the program's single database connection and chooses its route anew at each connect:
 * Oracle through QOCI or QODBC, or an SQLite file through QSQLITE or through QODBC with the SQLite
 * ODBC driver. For a file, connect() checks that it exists, is not cut short and holds tables,
 * then records the file's identity and whether it can be written. execute() and executeRole()
 * reach the database through database(), which closes the connection when the file was replaced or
 * deleted, and reconnects and runs the hook when it finds it closed. failureText and
 * embeddedFailureText turn driver errors into the same messages on every route.
 */
#include "db/connection.h"

#include "common/error.h"
#include "db/odbcdrivers.h"
#include "db/oraclefunctions.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QTemporaryFile>
#include <QUrl>
#include <atomic>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>

#include <string>
#endif

namespace ruduzav {
namespace {

const QString kOracleUser = QStringLiteral("WEB");
const QString kOraclePassword = QStringLiteral("J586");

// Each Connection needs a distinct name in Qt's process-wide connection registry; the atomic
// counter keeps the names unique across threads, and the first one made is "baglan-1".
QString nextConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("baglan-%1").arg(++counter);
}

// Prefers the database's own message and falls back to Qt's combined text only when the driver
// gave none.
QString errorText(const QSqlError& error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty()) {
        text = error.text().trimmed();
    }
    return text;
}

// Qt's SQLite driver hands out its handle as a QVariant holding sqlite3*; the type-name check
// keeps another driver's handle from being cast. The result is null otherwise.
sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
        return *static_cast<sqlite3* const*>(handle.data());
    }
    return nullptr;
}

// Process-wide settings shared by every Connection and filled by the static setters; an empty
// value means the route's default is used.
QString s_embeddedDriver;
QString s_embeddedOdbcDriver;
QString s_extensionPath;

QString nativePath(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// What tells one file from another under the same name: device and inode where there are such.
QByteArray fileIdentity(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat info;
    // A file that cannot be stat'ed gives an empty identity, which checkEmbeddedFile reads as
    // deleted.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return {};
    }
    return QByteArray::number(quint64(info.st_dev)) + ':' + QByteArray::number(quint64(info.st_ino));
#elif defined(Q_OS_WIN)
    // The volume and the file's index on it, which stay while the file is written to (its times do not).
    const std::wstring native = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdWString();
    // Access 0 with every share mode reads only metadata and does not get in the way of a writer;
    // backup semantics lets the call open a folder as well.
    const HANDLE handle = CreateFileW(native.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return {};
    }
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    if (!known) {
        return {};
    }
    // For example, volume serial 1234, high index 1 and low index 5 give "1234:4294967301".
    return QByteArray::number(quint64(info.dwVolumeSerialNumber)) + ':' +
           QByteArray::number((quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
#else
    // On other platforms only the birth time is used; an empty result again stands for a missing
    // file.
    const QFileInfo info(path);
    if (!info.exists()) {
        return {};
    }
    return info.birthTime().toString(Qt::ISODateWithMs).toUtf8();
#endif
}

// A file shorter than the pages its header counts was cut off; SQLite would only notice at a later read.
bool isTruncated(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray header = file.read(100);
    // The header is the first 100 bytes; a shorter file or other leading bytes make this return
    // false, so false means only "not known to be cut short" and the engine rejects the file
    // later.
    if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3\0"))) {
        return false;
    }
    auto bigEndian = [&](int at, int bytes) {
        quint64 value = 0;
        for (int i = 0; i < bytes; ++i) {
            value = (value << 8) | quint8(header.at(at + i));
        }
        return value;
    };
    quint64 pageSize = bigEndian(16, 2);
    // The two-byte field cannot hold 65536, so the value 1 stands for it.
    if (pageSize == 1) {
        pageSize = 65536;
    }
    const quint64 pages = bigEndian(28, 4);
    // The page count is valid only when written by the same change as the change counter.
    if (pages == 0 || bigEndian(24, 4) != bigEndian(92, 4)) {
        return false;
    }
    // For example, 10 pages of 4096 bytes need 40960 bytes; a file of 32768 bytes counts as
    // truncated.
    return quint64(file.size()) < pages * pageSize;
}

} // namespace

// Only the name is fixed here; the QSqlDatabase is registered at the first useDriver.
Connection::Connection() : m_connectionName(nextConnectionName()) {}

Connection::~Connection()
{
    disconnect();
    // The member copy is dropped before removeDatabase, because Qt's registry entry should not be
    // removed while a QSqlDatabase still refers to it.
    m_db = QSqlDatabase();
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

QString Connection::descriptorFor(const QString& ip, const QString& port, const QString& sid)
{
    // Only ip, port and sid enter the descriptor; two addresses that differ only in driver,
    // protocol or file give the same descriptor.
    return kOracleUser + u'/' + kOraclePassword + u'@' + ip + u':' + port + u':' + sid;
}

void Connection::setAddress(const QString& ip, const QString& port, const QString& sid, const QString& embeddedFile)
{
    DatabaseAddress address;
    address.ip = ip;
    address.port = port;
    address.sid = sid;
    address.embeddedFile = embeddedFile;
    setAddress(address);
}

void Connection::setAddress(const DatabaseAddress& address)
{
    m_address = address;
    // The descriptor is rebuilt with every address change, so descriptor() always matches
    // address(); an open connection is not reopened here.
    m_descriptor = descriptorFor(address.ip, address.port, address.sid);
}

Route Connection::route() const
{
    DatabaseAddress address = m_address;
    // A file without a named driver takes the process default. When a file or a driver is named,
    // QOCI's presence is not asked about and false is passed.
    if (address.driver.isEmpty() && !address.embeddedFile.isEmpty()) {
        address.driver = s_embeddedDriver;
    }
    if (!address.embeddedFile.isEmpty() || !address.driver.isEmpty()) {
        return route::choose(address, false);
    }
    return route::choose(address, QSqlDatabase::isDriverAvailable(QStringLiteral("QOCI")));
}

void Connection::setEmbeddedDriverDefault(const QString& driver, const QString& odbcDriver)
{
    s_embeddedDriver = driver;
    s_embeddedOdbcDriver = odbcDriver;
}

void Connection::setOracleExtensionPath(const QString& path)
{
    s_extensionPath = path;
}

QString Connection::oracleExtensionPath()
{
    // An explicitly set path always wins; otherwise the library named for the platform in the
    // executable's folder is used.
    if (!s_extensionPath.isEmpty()) {
        return s_extensionPath;
    }
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("ruduzav_oracle.dll");
#else
    const QString name = QStringLiteral("libruduzav_oracle.so");
#endif
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

bool Connection::isConnected() const
{
    return m_db.isValid() && m_db.isOpen();
}

void Connection::disconnect()
{
    if (m_db.isValid()) {
        // Closing keeps the connection registered, so a later connect can reuse the same driver.
        m_db.close();
    }
}

void Connection::connect()
{
    // Closing first leaves a failed connect closed, and clearing the warning keeps an old one from
    // showing after a new connect.
    disconnect();
    m_readOnlyWarning.clear();
    const QString driverProblem = route::driverSettingProblem(m_address.driver);
    if (!driverProblem.isEmpty()) {
        // Setting problems are thrown before any driver is touched.
        throw Error(driverProblem);
    }
    const QString protocolProblem = route::protocolSettingProblem(m_address.protocol);
    if (!protocolProblem.isEmpty()) {
        throw Error(protocolProblem);
    }
    // m_route is stored before opening, so failureText formats errors raised during the open by
    // the new route.
    m_route = route();
    if (route::isEmbedded(m_route)) {
        connectEmbedded(m_route);
    } else {
        connectOracle(m_route);
    }
}

void Connection::useDriver(const QString& driver)
{
    // The connection is re-registered only when the driver changes; the live copy is dropped first
    // so removeDatabase finds nothing still using it.
    if (!m_db.isValid() || m_db.driverName() != driver) {
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        m_db = QSqlDatabase::addDatabase(driver, m_connectionName);
    }
}

void Connection::failConnect(const QString& text)
{
    // Closing before the throw makes isConnected() false, so the next database() call tries a full
    // connect again.
    m_db.close();
    throw LayerError(text);
}

void Connection::connectOracle(Route route)
{
    const QString driver = route::qtDriver(route);
    const QString where = m_address.ip + u':' + m_address.port + u':' + m_address.sid;
    // A missing Qt driver is reported with the address, and the OCI case also names the ODBC
    // alternative.
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        if (route == Route::OracleOci) {
            throw LayerError(QStringLiteral("Oracle veritabanı sürücüsü (QOCI) bu bilgisayarda yüklü değil; "
                                            "Oracle Instant Client ve Qt QOCI eklentisi kurulmalı ya da ov.ini "
                                            "içinde DRIVER=QODBC ile ODBC yolu seçilmeli. Bağlantı: ") +
                             where);
        }
        throw LayerError(QStringLiteral("Qt ODBC sürücüsü (QODBC) bu bilgisayarda yüklü değil. Bağlantı: ") + where);
    }
    useDriver(driver);
    m_db.setUserName(kOracleUser);
    m_db.setPassword(kOraclePassword);
    if (route == Route::OracleOdbc) {
        // An explicitly named ODBC driver wins; otherwise the route's default is used, and the
        // failure text is told which of the two applied.
        const QString odbcDriver =
            m_address.odbcDriver.isEmpty() ? route::defaultOdbcDriver(route) : m_address.odbcDriver;
        // Host and port are cleared so that only the connection string reaches the driver.
        m_db.setHostName(QString());
        m_db.setPort(-1);
        m_db.setDatabaseName(
            route::oracleConnectionString(odbcDriver, m_address.ip, m_address.port, m_address.sid, m_address.protocol));
        if (!m_db.open()) {
            throw LayerError(odbcOpenFailure(odbcDriver, m_address.odbcDriver.isEmpty()));
        }
        return;
    } else if (route::listenerProtocol(m_address.protocol) == QLatin1String("TCPS")) {
        // The driver builds a TCP descriptor from host and port; for TLS it takes the whole descriptor instead.
        m_db.setHostName(QString());
        m_db.setPort(-1);
        m_db.setDatabaseName(route::oracleDescriptor(m_address.ip, m_address.port, m_address.sid, m_address.protocol));
    } else {
        m_db.setHostName(m_address.ip);
        bool portOk = false;
        const int port = m_address.port.trimmed().toInt(&portOk);
        // A port that is not a number becomes -1, Qt's "not set" value, instead of failing here.
        m_db.setPort(portOk ? port : -1);
        m_db.setDatabaseName(m_address.sid);
    }
    if (!m_db.open()) {
        throw LayerError(failureText(m_db.lastError()));
    }
}

void Connection::connectEmbedded(Route route)
{
    const QString file = m_address.embeddedFile;
    const QFileInfo info(file);
    // ATTACH would create a missing file; the program must not write one.
    if (!info.isFile()) {
        throw LayerError(QStringLiteral("Veritabanı dosyası bulunamadı: %1!").arg(nativePath(file)));
    }
    if (isTruncated(file)) {
        throw LayerError(QStringLiteral("Veritabanı dosyası bozuk (eksik yazılmış): %1!").arg(nativePath(file)));
    }
    // The identity is taken before opening, so a later change is measured against the file that
    // was actually opened.
    m_fileIdentity = fileIdentity(file);
    if (route == Route::EmbeddedOdbc) {
        openEmbeddedOdbc(file);
    } else {
        openEmbeddedDirect(file);
    }
    // A file that is not an SQLite database only shows itself at the first read.
    QSqlQuery probe(m_db);
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM ov.sqlite_master WHERE type = 'table'")) || !probe.next()) {
        const QString text = failureText(probe.lastError());
        // The query is released before failConnect closes the connection, so no live statement is
        // left on it.
        probe = QSqlQuery();
        failConnect(text);
    }
    const int tables = probe.value(0).toInt();
    probe = QSqlQuery();
    // A valid SQLite file with no tables in the attached "ov" schema is refused as empty.
    if (tables == 0) {
        m_db.close();
        throw LayerError(QStringLiteral("Veritabanı dosyası boş, içinde tablo yok: %1!").arg(nativePath(file)));
    }
    // The write check runs only after a successful open; embeddedFailureText uses it later to tell
    // "cannot open" apart from "cannot write".
    m_readOnlyWarning = readOnlyProblem(file);
}

QString Connection::readOnlyProblem(const QString& file)
{
    // The engine opens a file it may not write read-only without a word; a write fails much later. Its
    // journal needs the folder too.
    const QString consequence = QStringLiteral("raporlar listelenir ve yazdırılır ama Teslim Al kaydedilemez!");
    // The file is checked first; then creating a temporary file in its folder shows whether the
    // folder takes new files. QTemporaryFile removes that file when it goes out of scope.
    if (!QFileInfo(file).isWritable()) {
        return QStringLiteral("Veritabanı dosyası salt okunur (%1): ").arg(nativePath(file)) + consequence;
    }
    QTemporaryFile probe(QFileInfo(file).absoluteDir().filePath(QStringLiteral("ov.XXXXXX.deneme")));
    if (!probe.open()) {
        return QStringLiteral("Veritabanı dosyasının klasörüne yazılamıyor (%1): ")
                   .arg(QDir::toNativeSeparators(QFileInfo(file).absolutePath())) +
               consequence;
    }
    return {};
}

QString Connection::odbcOpenFailure(const QString& odbcDriver, bool defaultName) const
{
    const QString text = failureText(m_db.lastError());
    const std::optional<QStringList> installed = odbc::installedDrivers();
    // A driver list that cannot be read, or one that does contain the driver (compared without
    // case), leaves the driver manager's text as it is.
    if (!installed || installed->contains(odbcDriver, Qt::CaseInsensitive)) {
        return text;
    }
    const QString origin = defaultName ? QStringLiteral("ov.ini içinde ODBCDRIVER verilmediği için varsayılan ad")
                                       : QStringLiteral("ov.ini içindeki ODBCDRIVER değeri");
    // The message says whether the name came from the settings or the default, and lists the
    // drivers that are installed.
    const QString known = installed->isEmpty() ? QStringLiteral("bu bilgisayarda hiç ODBC sürücüsü kurulu değil")
                                               : QStringLiteral("kurulu sürücüler: ") + installed->join(u", ");
    return QStringLiteral("ODBC sürücüsü \"%1\" bu bilgisayarda kurulu değil (%2); %3. Sürücü yöneticisinin yanıtı: "
                          "%4!")
        .arg(odbcDriver, origin, known, text);
}

void Connection::openEmbeddedDirect(const QString& file)
{
    useDriver(QStringLiteral("QSQLITE"));
    // The main database is in memory so that the file is attached under the schema name "ov". The
    // URI option lets the attach use a mode query, and the busy timeout waits up to 5000 ms for a
    // lock.
    m_db.setDatabaseName(QStringLiteral(":memory:"));
    m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
    if (!m_db.open()) {
        throw LayerError(errorText(m_db.lastError()));
    }
    sqlite3* handle = sqliteHandle(m_db);
    if (!handle) {
        failConnect(QStringLiteral("SQLite bağlantısı açılamadı"));
    }
    // The Oracle functions are registered on the raw handle before the attach, so every query on
    // the file can use them.
    const QString registerError = registerOracleFunctions(handle);
    if (!registerError.isEmpty()) {
        failConnect(registerError);
    }
    attachEmbedded(file, true);
}

void Connection::openEmbeddedOdbc(const QString& file)
{
    // Both the ODBC plugin and the extension library are checked before opening, so either one
    // missing gets its own message.
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC"))) {
        throw LayerError(QStringLiteral("Qt ODBC sürücüsü (QODBC) bu bilgisayarda yüklü değil"));
    }
    const QString extension = oracleExtensionPath();
    if (!QFileInfo(extension).isFile()) {
        throw LayerError(QStringLiteral("Oracle işlevleri eklentisi bulunamadı: ") + nativePath(extension));
    }
    QString odbcDriver = m_address.odbcDriver;
    if (odbcDriver.isEmpty()) {
        // The driver name is taken from the address first, then from the process default, then
        // from the route's default.
        odbcDriver =
            s_embeddedOdbcDriver.isEmpty() ? route::defaultOdbcDriver(Route::EmbeddedOdbc) : s_embeddedOdbcDriver;
    }
    useDriver(QStringLiteral("QODBC"));
    m_db.setDatabaseName(route::embeddedConnectionString(odbcDriver, extension));
    if (!m_db.open()) {
        throw LayerError(odbcOpenFailure(odbcDriver, m_address.odbcDriver.isEmpty()));
    }
    attachEmbedded(file, false);
}

namespace {

// The engine's URI of a database file with its open mode ("ro", "rw"): the mode keeps it from making a file.
QString embeddedUri(const QString& file, const char* mode)
{
    QUrl url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    url.setQuery(QStringLiteral("mode=") + QLatin1String(mode));
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

void SqliteCloser::operator()(sqlite3* handle) const
{
    sqlite3_close_v2(handle);
}

SqliteHandle Connection::openEmbeddedReader() const
{
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, nullptr);
    // The handle is owned right away, so every throw below closes it, including after a failed
    // open that still produced a handle.
    SqliteHandle handle(raw);
    auto failure = [&] {
        // The lambda reads the error code and text from the handle at the moment it is called, so
        // each throw reports its own step.
        return LayerError(embeddedFailureText(sqlite3_extended_errcode(raw), QString::fromUtf8(sqlite3_errmsg(raw))));
    };
    if (opened != SQLITE_OK) {
        throw failure();
    }
    const QString registerError = registerOracleFunctions(raw);
    if (!registerError.isEmpty()) {
        throw LayerError(registerError);
    }
    sqlite3_busy_timeout(raw, 5000);
    const QByteArray name = embeddedUri(m_address.embeddedFile, "ro").toUtf8();
    sqlite3_stmt* attach = nullptr;
    if (sqlite3_prepare_v2(raw, "ATTACH DATABASE ? AS ov", -1, &attach, nullptr) != SQLITE_OK) {
        throw failure();
    }
    // The path is bound as a parameter, so quotes in it need no escaping; SQLITE_TRANSIENT makes
    // the engine copy the bytes.
    sqlite3_bind_text(attach, 1, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    const int attached = sqlite3_step(attach);
    sqlite3_finalize(attach);
    if (attached != SQLITE_DONE) {
        throw failure();
    }
    return handle;
}

void Connection::attachEmbedded(const QString& file, bool uri)
{
    // Read-write without create: a file removed after the check above is not made anew.
    const QString name = uri ? embeddedUri(file, "rw") : QFileInfo(file).absoluteFilePath();
    QSqlQuery attach(m_db);
    attach.prepare(QStringLiteral("ATTACH DATABASE :uri AS ov"));
    attach.bindValue(QStringLiteral(":uri"), name);
    if (!attach.exec()) {
        const QString text = failureText(attach.lastError());
        attach = QSqlQuery();
        failConnect(text);
    }
}

QString Connection::failureText(const QSqlError& error) const
{
    QString text = errorText(error);
    bool numeric = false;
    // A code that is not numeric becomes -1.
    int code = error.nativeErrorCode().toInt(&numeric);
    if (!numeric) {
        code = -1;
    }
    if (route::isOdbc(m_route)) {
        // The driver manager and the driver put their names in front ("[unixODBC][Driver Manager]",
        // "[Oracle][ODBC][Ora]"); the SQLite ODBC driver adds the engine's code at the end. What remains is
        // the database's own text, the same on every route.
        static const QRegularExpression prefix(QStringLiteral("^(\\s*\\[[^\\]]*\\])+\\s*"));
        text.remove(prefix);
        if (m_route == Route::EmbeddedOdbc) {
            static const QRegularExpression engineCode(QStringLiteral("\\s*\\((\\d+)\\)$"));
            const QRegularExpressionMatch match = engineCode.match(text);
            if (match.hasMatch()) {
                // For example, "no such table: x (1)" gives code 1 and the text "no such table:
                // x".
                code = match.captured(1).toInt();
                text.chop(match.capturedLength());
            }
        }
    }
    return embeddedFailureText(code, text);
}

QString Connection::embeddedFailureText(int sqliteCode, const QString& text) const
{
    if (!isEmbedded()) {
        return text;
    }
    const QString file = nativePath(m_address.embeddedFile);
    // The low byte of an extended code is the primary code: for example 266 & 0xFF = 10.
    const int primary = sqliteCode & 0xFF;
    // The ODBC driver passes the engine's text but not always its code.
    if (primary == SQLITE_NOTADB || text.contains(QLatin1String("file is not a database"))) {
        return QStringLiteral("Dosya bir veritabanı değil: %1!").arg(file);
    }
    if (primary == SQLITE_CORRUPT || text.contains(QLatin1String("malformed"))) {
        return QStringLiteral("Veritabanı dosyası bozuk: %1!").arg(file);
    }
    // A write into a folder that takes no new files fails when the engine cannot create its journal there.
    const bool cannotOpen = primary == SQLITE_CANTOPEN || text.contains(QLatin1String("unable to open database"));
    // "Cannot open" counts as a failed open only when the connect found the file writable; with a
    // read-only warning it is treated as a refused write.
    if (cannotOpen && m_readOnlyWarning.isEmpty()) {
        return QStringLiteral("Veritabanı dosyası açılamadı: %1!").arg(file);
    }
    if (cannotOpen || primary == SQLITE_READONLY || text.contains(QLatin1String("readonly database"))) {
        return QStringLiteral("Veritabanına yazılamıyor, dosya ya da klasörü salt okunur (%1): değişiklik "
                              "kaydedilmedi!")
            .arg(file);
    }
    return text;
}

void Connection::checkEmbeddedFile()
{
    // The same identity means the same file, so nothing is done.
    const QString file = nativePath(m_address.embeddedFile);
    const QByteArray identity = fileIdentity(m_address.embeddedFile);
    if (identity == m_fileIdentity) {
        return;
    }
    // The open connection still reads the old file: showing its rows or writing to it would mislead.
    disconnect();
    if (identity.isEmpty()) {
        throw LayerError(QStringLiteral("Veritabanı dosyası program çalışırken silinmiş: %1!").arg(file));
    }
    throw LayerError(QStringLiteral("Veritabanı dosyası program çalışırken değiştirilmiş: %1! Bağlantı kapatıldı, "
                                    "komut yeniden verildiğinde yeni dosya açılır!")
                         .arg(file));
}

QSqlDatabase& Connection::database()
{
    // The file is checked only while the connection is open, because a fresh connect records a new
    // identity anyway.
    if (isConnected() && isEmbedded()) {
        checkEmbeddedFile();
    }
    if (!isConnected()) {
        connect();
        // The hook runs only after this implicit reconnect; it does not run if connect() throws.
        if (m_reconnectHook) {
            m_reconnectHook();
        }
    }
    return m_db;
}

QSqlQuery Connection::execute(const Statement& statement, const Bindings& bindings)
{
    QSqlQuery query(database());
    // A forward-only query lets the driver avoid caching rows it has already read.
    query.setForwardOnly(true);
    if (!query.prepare(statement.text())) {
        throw LayerError(failureText(query.lastError()));
    }
    for (const auto& [name, value] : bindings) {
        // Binding names are given without the colon, which is added here to match the
        // placeholders.
        query.bindValue(u':' + name, value);
    }
    if (!query.exec()) {
        throw LayerError(failureText(query.lastError()));
    }
    return query;
}

void Connection::executeRole(const Statement& statement)
{
    if (isEmbedded()) {
        // database() is still called so the embedded route connects and checks its file as Oracle
        // would; the statement is only checked to start with "set role" and is never run.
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
