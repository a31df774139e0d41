#pragma once

#include "db/connection.h"
#include "db/statement.h"

#include <QDateTime>
#include <QObject>

namespace ruduzav {

/// The data module: the program's one connection and the three statements that live with it.
class Tdm : public QObject
{
    Q_OBJECT

public:
    explicit Tdm(QObject* parent = nullptr);

    Connection baglan;
    /// Enables the password-protected role of the program's account.
    Statement qrrole{QStringList{QStringLiteral("set role rl_ov identified by pelvok")}};
    Statement qrzaman{QStringList{QStringLiteral("select sysdate tarih from dual")}};
    /// The print template query; the printing command writes its name slot (line 5).
    Statement qrrapor;

    /// Disconnects, sets the descriptor from IP, PORT and SID and connects. embeddedFile (DBFILE) switches
    /// to the embedded engine. Throws LayerError with the driver's text.
    void OpenConnection(const QString& ip, const QString& port, const QString& sid,
                        const QString& embeddedFile = QString());
    /// The same with the driver settings (DRIVER, ODBCDRIVER) as well.
    void OpenConnection(const DatabaseAddress& address);
    /// Runs the role statement on the connection.
    void ActivateRole();
    /// The database server's current time.
    QDateTime ServerNow();

    /// How often the role statement has run (the embedded engine only accepts it).
    int roleRuns() const { return m_roleRuns; }

private:
    int m_roleRuns = 0;
};

} // namespace ruduzav
