#include "app/settings.h"

#include "common/textcodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringView>
#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ruduzav {
namespace {

// Settings files are a few lines; a larger file is read only this far, so a stray huge file costs nothing.
constexpr qint64 kMaxFileBytes = 1 << 20;
constexpr int kMaxValueLength = 2047;

QString s_pathOverride;

QString decodeFile(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE")) {
        return QStringDecoder(QStringDecoder::Utf16LE).decode(QByteArrayView(bytes).sliced(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        return QStringDecoder(QStringDecoder::Utf16BE).decode(QByteArrayView(bytes).sliced(2));
    }
    return TextCodec::decodeUtf8Or1254(bytes);
}

QStringView trimmedBlanks(QStringView text)
{
    while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t')) {
        text = text.mid(1);
    }
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t' || text.back() == u'\r')) {
        text.chop(1);
    }
    return text;
}

// Blanks, line ends, a byte-order mark or an end-of-file mark: nothing a settings file says.
bool isBlank(QChar c)
{
    return c.isSpace() || c == QChar(0xFEFF) || c == QChar(0x1A);
}

// Control characters other than line layout, NULs and replacement characters only come from a file that is
// not text at all.
bool looksBinary(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r' && u != u'\f' && u != u'\v' && u != 0x1A) ||
            u == 0xFFFD) {
            return true;
        }
    }
    return false;
}

// Opens only a regular file: a pipe or a device named ov.ini must never block the program.
bool openRegularFile(QFile& file, const QString& path, SettingsFile& result)
{
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat info;
        if (error == ENOENT || error == ENOTDIR || (::stat(native.constData(), &info) == 0 && !S_ISREG(info.st_mode))) {
            result.state = SettingsFile::State::Missing;
        } else {
            result.state = SettingsFile::State::Unreadable;
            result.reason = QString::fromLocal8Bit(strerror(error));
        }
        return false;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        result.state = SettingsFile::State::Missing;
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        result.state = SettingsFile::State::Unreadable;
        result.reason = file.errorString();
        return false;
    }
    return true;
#else
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        result.state = SettingsFile::State::Missing;
        return false;
    }
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.state = SettingsFile::State::Unreadable;
        result.reason = file.errorString();
        return false;
    }
    return true;
#endif
}

bool hasSection(const QString& text, const QString& section)
{
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = trimmedBlanks(line);
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            if (trimmedBlanks(close < 0 ? line.mid(1) : line.mid(1, close - 1)).compare(section, Qt::CaseInsensitive) ==
                0) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

SettingsFile SettingsFile::read(const QString& path)
{
    SettingsFile result;
    QFile file;
    if (!openRegularFile(file, path, result)) {
        return result;
    }
    // In pieces: one read of the limit would reserve the whole limit at every read of a key.
    QByteArray bytes;
    while (bytes.size() < kMaxFileBytes) {
        const QByteArray piece = file.read(qMin(qint64(64 * 1024), kMaxFileBytes - bytes.size()));
        if (file.error() != QFileDevice::NoError) {
            result.state = State::Unreadable;
            result.reason = file.errorString();
            return result;
        }
        if (piece.isEmpty()) {
            break;
        }
        bytes += piece;
    }
    file.close();
    QString text = decodeFile(bytes);
    if (std::all_of(text.cbegin(), text.cend(), isBlank)) {
        result.state = State::Empty;
        return result;
    }
    if (looksBinary(text)) {
        result.state = State::Undecodable;
        return result;
    }
    result.state = State::Readable;
    result.text = std::move(text);
    return result;
}

namespace {

/// The value of key in section of a settings file's decoded text, by the profile reader's rules.
QString settingInText(const QString& text, const QString& section, const QString& key)
{
    bool inSection = false;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = trimmedBlanks(line);
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            const QStringView name = trimmedBlanks(close < 0 ? line.mid(1) : line.mid(1, close - 1));
            if (inSection) {
                return {};
            }
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection) {
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0 || trimmedBlanks(line.left(eq)).compare(key, Qt::CaseInsensitive) != 0) {
            continue;
        }
        QStringView value = trimmedBlanks(line.mid(eq + 1));
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front()) {
            value = value.mid(1, value.size() - 2);
        }
        return value.left(kMaxValueLength).toString();
    }
    return {};
}

} // namespace

QString ReadSetting(const QString& iniPath, const QString& section, const QString& key)
{
    const SettingsFile file = SettingsFile::read(iniPath);
    if (file.state != SettingsFile::State::Readable) {
        return {};
    }
    return settingInText(file.text, section, key);
}

QString settingsFilePath()
{
    if (!s_pathOverride.isEmpty()) {
        return s_pathOverride;
    }
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ov.ini"));
}

void setSettingsFilePathForTesting(const QString& path)
{
    s_pathOverride = path;
}

QString ReadSetting(const QString& key)
{
    return ReadSetting(settingsFilePath(), QStringLiteral("ov"), key);
}

Settings Settings::read()
{
    Settings s;
    // One reading of the file for all its keys.
    const SettingsFile file = SettingsFile::read(settingsFilePath());
    if (file.state != SettingsFile::State::Readable) {
        return s;
    }
    const QString section = QStringLiteral("ov");
    const auto value = [&](const QString& key) { return settingInText(file.text, section, key); };
    s.IP = value(QStringLiteral("IP"));
    s.PORT = value(QStringLiteral("PORT"));
    s.SID = value(QStringLiteral("SID"));
    s.USER = value(QStringLiteral("USER"));
    s.PASSWORD = value(QStringLiteral("PASSWORD"));
    s.DBFILE = value(QStringLiteral("DBFILE"));
    s.FTPPORT = value(QStringLiteral("FTPPORT"));
    s.DRIVER = value(QStringLiteral("DRIVER"));
    s.ODBCDRIVER = value(QStringLiteral("ODBCDRIVER"));
    s.PROTOCOL = value(QStringLiteral("PROTOCOL"));
    s.UPDATEHOST = value(QStringLiteral("UPDATEHOST"));
    s.UPDATEPORT = value(QStringLiteral("UPDATEPORT"));
    s.UPDATEFOLDER = value(QStringLiteral("UPDATEFOLDER"));
    return s;
}

QString Settings::databaseFile() const
{
    if (DBFILE.isEmpty()) {
        return {};
    }
    return QDir(QFileInfo(settingsFilePath()).absolutePath()).absoluteFilePath(DBFILE);
}

DatabaseAddress Settings::databaseAddress() const
{
    DatabaseAddress address;
    address.ip = IP;
    address.port = PORT;
    address.sid = SID;
    address.embeddedFile = databaseFile();
    address.driver = DRIVER;
    address.odbcDriver = ODBCDRIVER;
    address.protocol = PROTOCOL;
    return address;
}

int Settings::ftpPort() const
{
    bool ok = false;
    const int port = FTPPORT.trimmed().toInt(&ok);
    return ok && port > 0 && port < 65536 ? port : 21;
}

update::UpdateServer Settings::updateServer() const
{
    update::UpdateServer server;
    if (!UPDATEHOST.isEmpty()) {
        server.host = UPDATEHOST;
    }
    bool ok = false;
    const int port = UPDATEPORT.trimmed().toInt(&ok);
    if (ok && port > 0 && port < 65536) {
        server.port = port;
    }
    if (!UPDATEFOLDER.isEmpty()) {
        server.folder = UPDATEFOLDER;
    }
    return server;
}

QString connectionSettingsProblem(const QString& iniPath)
{
    const QString where = QDir::toNativeSeparators(QFileInfo(iniPath).absoluteFilePath());
    const SettingsFile file = SettingsFile::read(iniPath);
    switch (file.state) {
    case SettingsFile::State::Missing:
        return QStringLiteral("Ayar dosyası ov.ini bulunamadı (%1)!").arg(where);
    case SettingsFile::State::Unreadable:
        return QStringLiteral("Ayar dosyası ov.ini okunamadı (%1): %2!").arg(where, file.reason);
    case SettingsFile::State::Empty:
        return QStringLiteral("Ayar dosyası ov.ini boş (%1)!").arg(where);
    case SettingsFile::State::Undecodable:
        return QStringLiteral("Ayar dosyası ov.ini metin değil, okunamadı (%1)!").arg(where);
    case SettingsFile::State::Readable:
        break;
    }
    // Only the embedded engine's file or the server's address and SID make a database to connect to.
    const QString section = QStringLiteral("ov");
    auto value = [&](const char* key) { return settingInText(file.text, section, QString::fromLatin1(key)); };
    if (!value("DBFILE").isEmpty()) {
        return {};
    }
    QStringList missing;
    for (const char* key : {"IP", "SID"}) {
        if (value(key).isEmpty()) {
            missing << QString::fromLatin1(key);
        }
    }
    if (missing.isEmpty()) {
        return {};
    }
    if (!hasSection(file.text, section)) {
        return QStringLiteral("Ayar dosyası ov.ini içinde [ov] bölümü yok (%1)!").arg(where);
    }
    return QStringLiteral("Ayar dosyası ov.ini içinde veritabanı adresi eksik: %1 yok, DBFILE de yok (%2)!")
        .arg(missing.join(QStringLiteral(" ve ")), where);
}

} // namespace ruduzav
