#pragma once

#include "db/route.h"
#include "transfer/updateplan.h"

#include <QString>

namespace ruduzav {

/// What reading the settings file found, before any key is looked at.
struct SettingsFile
{
    enum class State {
        Readable,
        Missing,     ///< no such file, or something that is not a regular file (a folder, a pipe, a device)
        Unreadable,  ///< the file exists but reading it failed; reason holds the system's text
        Empty,       ///< nothing but blanks
        Undecodable, ///< binary content or bytes no text encoding accepts
    };
    State state = State::Missing;
    QString reason;
    QString text; ///< the decoded content when readable

    /// Never blocks: only regular files are opened.
    static SettingsFile read(const QString& path);
};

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
    /// Qt driver of the Oracle route: "QOCI" or "QODBC"; empty picks QOCI when it loads, else QODBC.
    QString DRIVER;
    /// Name of the ODBC driver the QODBC route asks the driver manager for; empty means the default.
    QString ODBCDRIVER;
    /// Protocol to the Oracle listener: "TCP" or "TCPS" (TLS); empty means TCP.
    QString PROTOCOL;
    /// The update server; each empty value means the built-in default.
    QString UPDATEHOST;
    QString UPDATEPORT;
    QString UPDATEFOLDER;

    /// Reads every key anew from the settings file.
    static Settings read();
    /// DBFILE as an absolute path (resolved against the executable's folder), empty when not set.
    QString databaseFile() const;
    /// Where the database is and which drivers lead there (IP, PORT, SID, DBFILE, DRIVER, ODBCDRIVER,
    /// PROTOCOL).
    DatabaseAddress databaseAddress() const;
    /// FTPPORT as a number, 21 when empty or not a port.
    int ftpPort() const;
    /// The update server: the built-in one with UPDATEHOST, UPDATEPORT and UPDATEFOLDER applied.
    update::UpdateServer updateServer() const;
};

/// Why the settings file cannot tell where the database is: the program's message naming ov.ini and what
/// is wrong (missing, unreadable, empty, not text, no section "ov", no IP/SID and no DBFILE); empty when
/// nothing is wrong.
QString connectionSettingsProblem(const QString& iniPath);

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
