#include "app/settings.h"

#include "common/textcodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringView>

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

} // namespace

QString ReadSetting(const QString& iniPath, const QString& section, const QString& key)
{
    QFile file(iniPath);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QString text = decodeFile(file.read(kMaxFileBytes));
    file.close();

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
    s.IP = ReadSetting(QStringLiteral("IP"));
    s.PORT = ReadSetting(QStringLiteral("PORT"));
    s.SID = ReadSetting(QStringLiteral("SID"));
    s.USER = ReadSetting(QStringLiteral("USER"));
    s.PASSWORD = ReadSetting(QStringLiteral("PASSWORD"));
    s.DBFILE = ReadSetting(QStringLiteral("DBFILE"));
    s.FTPPORT = ReadSetting(QStringLiteral("FTPPORT"));
    return s;
}

QString Settings::databaseFile() const
{
    if (DBFILE.isEmpty()) {
        return {};
    }
    return QDir(QFileInfo(settingsFilePath()).absolutePath()).absoluteFilePath(DBFILE);
}

int Settings::ftpPort() const
{
    bool ok = false;
    const int port = FTPPORT.trimmed().toInt(&ok);
    return ok && port > 0 && port < 65536 ? port : 21;
}

} // namespace ruduzav
