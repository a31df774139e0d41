#pragma once

#include <QString>

namespace ruduzav {

/// The values of ov.ini's section "ov"; each is empty when absent.
struct Settings
{
    QString IP;
    QString PORT;
    QString SID;
    QString USER;
    QString PASSWORD;
    /// Embedded database file (relative to the executable's folder); empty means the Oracle server.
    QString DBFILE;
    /// Port of the signed-report FTP server on IP; empty means 21.
    QString FTPPORT;

    /// Reads every key anew from the settings file.
    static Settings read();
    /// DBFILE as an absolute path (resolved against the executable's folder), empty when not set.
    QString databaseFile() const;
    /// FTPPORT as a number, 21 when empty or not a port.
    int ftpPort() const;
};

/// Reads one key of section "ov" from the settings file beside the executable; empty when the file,
/// the section or the key is missing. The file is opened and closed at every call.
QString ReadSetting(const QString& key);

/// The same from a given file, with the rules of the Windows profile-string reader: section and key
/// match without regard to case, blanks around the value are dropped, one pair of enclosing quotes is
/// removed, the value is cut at 2047 characters and the first match wins. UTF-8 (with or without BOM)
/// or UTF-16 with BOM; bytes that are not valid UTF-8 are read as Windows-1254.
QString ReadSetting(const QString& iniPath, const QString& section, const QString& key);

/// ov.ini beside the running executable (tests may point it elsewhere).
QString settingsFilePath();
void setSettingsFilePathForTesting(const QString& path);

} // namespace ruduzav
