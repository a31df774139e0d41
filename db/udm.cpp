/*
 * Builds the data module's print-template statement and makes the connection re-run the role
 * statement after any reconnect it does by itself. It also wraps connecting, role activation and
 * the server-time read, raising failures as LayerError. Both OpenConnection overloads disconnect
 * before setting the new address, so calling one again moves the module to another database.
 * ActivateRole counts each run in m_roleRuns, which roleRuns() reports.
 */
#include "db/udm.h"

#include "common/error.h"
#include "db/fieldvalue.h"

#include <QSqlError>

namespace ruduzav {

Tdm::Tdm(QObject* parent) : QObject(parent)
{
    // Thirteen lines: the select, from and join lines, "where 1=1" at index 3, eight empty slot
    // lines at indexes 4 to 11, and a closing "--" line; the "where 1=1" keeps the text valid
    // while every slot is empty.
    qrrapor = Statement(QStringList{
        QStringLiteral("SELECT rp.adi, rp.rapor, rp.bolum_kodu, rp.aciklama, bl.adi bolumadi"),
        QStringLiteral("FROM ov.gnl_raporlar rp "),
        QStringLiteral("left outer JOIN ov.gnl_bolumler bl ON (bl.kodu = rp.bolum_kodu)"),
        QStringLiteral("where 1=1"),
        QString(),
        QString(),
        QString(),
        QString(),
        QString(),
        QString(),
        QString(),
        QString(),
        QStringLiteral("--"),
    });
    // A command that reconnects by itself gets the role back, as the show step gives it.
    baglan.setReconnectHook([this] { ActivateRole(); });
}

void Tdm::OpenConnection(const QString& ip, const QString& port, const QString& sid, const QString& embeddedFile)
{
    baglan.disconnect();
    baglan.setAddress(ip, port, sid, embeddedFile);
    baglan.connect();
}

void Tdm::OpenConnection(const DatabaseAddress& address)
{
    baglan.disconnect();
    baglan.setAddress(address);
    baglan.connect();
}

void Tdm::ActivateRole()
{
    baglan.executeRole(qrrole);
    ++m_roleRuns;
}

QDateTime Tdm::ServerNow()
{
    QSqlQuery query = baglan.execute(qrzaman);
    // With no row, a driver error that is set takes precedence over the generic "no record
    // returned" text, so the caller sees the real cause.
    if (!query.next()) {
        if (query.lastError().isValid()) {
            throw LayerError(query.lastError().text());
        }
        throw LayerError(QStringLiteral("select sysdate tarih from dual: kayıt dönmedi"));
    }
    const QDateTime now = field::toDateTime(query.value(0));
    // An invalid conversion is raised as an error with the raw column text appended; it is never
    // returned as a time.
    if (!now.isValid()) {
        throw LayerError(QStringLiteral("Sunucu saati okunamadı: ") + query.value(0).toString());
    }
    return now;
}

} // namespace ruduzav
