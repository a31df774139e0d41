#include "transfer/updatefailure.h"

#include "transfer/ftpfetch.h"
#include "transfer/updateplan.h"

#include <QDir>
#include <QRegularExpression>

#include <cerrno>

namespace ruduzav::update {

namespace {

QString outcome(OldProgram old, const QString& asideName)
{
    switch (old) {
    case OldProgram::InPlace:
        return QStringLiteral("Eski program yerinde duruyor, çalışmaya devam edebilirsiniz");
    case OldProgram::PutBack:
        return QStringLiteral("Eski program geri kondu, çalışmaya devam edebilirsiniz");
    case OldProgram::SetAside:
        return QStringLiteral("Eski program %1 adıyla duruyor: program kapanmadan önce bu dosyanın adını "
                              "RUduzav yapınız")
            .arg(asideName);
    }
    return {};
}

bool mentions(const QString& text, const char* words)
{
    return text.contains(QLatin1String(words), Qt::CaseInsensitive);
}

/// The server's reply when its code is not one the reason already explains (it then says more).
QString unexplained(const FtpError& error, std::initializer_list<int> explained)
{
    if (error.replyCode() == 0) {
        return {};
    }
    for (int code : explained) {
        if (error.replyCode() == code) {
            return {};
        }
    }
    return error.message();
}

QString withReply(const QString& reason, const QString& reply)
{
    return reply.isEmpty() ? reason : reason + QStringLiteral(" (sunucunun yanıtı: ") + reply + u')';
}

} // namespace

UpdateFailure::UpdateFailure(UpdateStep step, const QString& reason, OldProgram old, const QString& asideName)
    : Error(QStringLiteral("Güncelleme yapılamadı, %1 adımında hata: %2. %3!")
                .arg(stepName(step), reason, outcome(old, asideName))),
      m_step(step), m_old(old)
{
}

QString UpdateFailure::stepName(UpdateStep step)
{
    switch (step) {
    case UpdateStep::Connect:
        return QStringLiteral("sunucuya bağlanma");
    case UpdateStep::Find:
        return QStringLiteral("dosyayı bulma");
    case UpdateStep::Download:
        return QStringLiteral("indirme");
    case UpdateStep::Write:
        return QStringLiteral("diske yazma");
    case UpdateStep::Check:
        return QStringLiteral("denetleme");
    case UpdateStep::Swap:
        return QStringLiteral("programı değiştirme");
    case UpdateStep::Start:
        return QStringLiteral("yeni programı başlatma");
    }
    return {};
}

UpdateFailure fetchFailure(const FtpError& error, const UpdateServer& server, const QString& remoteFile)
{
    const QString text = error.message();
    const QString where = server.host + u':' + QString::number(server.port);
    // A reply of the server starts with its code; the transfer layer's own texts are English and get a
    // Turkish reason instead.
    const QString reply = error.replyCode() != 0 ? text : QString();
    switch (error.stage()) {
    case FtpError::Stage::Connect:
        if (mentions(text, "resolve")) {
            return {UpdateStep::Connect,
                    QStringLiteral("güncelleme sunucusunun adı (%1) bulunamadı, ağ bağlantısını denetleyiniz")
                        .arg(server.host)};
        }
        if (mentions(text, "timed out") || mentions(text, "timeout")) {
            return {UpdateStep::Connect, QStringLiteral("güncelleme sunucusu (%1) yanıt vermedi").arg(where)};
        }
        if (mentions(text, "connect")) {
            return {UpdateStep::Connect,
                    QStringLiteral("güncelleme sunucusuna (%1) bağlanılamadı, sunucu kapalı ya da ağ bağlantısı yok")
                        .arg(where)};
        }
        return {UpdateStep::Connect,
                withReply(QStringLiteral("güncelleme sunucusuyla (%1) bağlantı kurulamadı").arg(where),
                          reply.isEmpty() ? text : reply)};
    case FtpError::Stage::LogOn:
        return {UpdateStep::Connect, withReply(QStringLiteral("güncelleme sunucusu programın hesabını (%1) kabul "
                                                              "etmedi")
                                                   .arg(server.user),
                                               unexplained(error, {530}))};
    case FtpError::Stage::Folder:
        return {UpdateStep::Find,
                withReply(QStringLiteral("güncelleme klasörü (%1) sunucuda bulunamadı").arg(server.folder),
                          unexplained(error, {550}))};
    case FtpError::Stage::File:
        if (error.replyCode() == 450 || error.replyCode() == 421) {
            return {UpdateStep::Find, QStringLiteral("sunucu güncelleme dosyasını (%1) şu an vermiyor, biraz sonra "
                                                     "yeniden deneyiniz")
                                          .arg(remoteFile)};
        }
        return {UpdateStep::Find,
                withReply(QStringLiteral("güncelleme dosyası (%1) sunucunun %2 klasöründe yok ya da okunamıyor")
                              .arg(remoteFile, server.folder),
                          unexplained(error, {550}))};
    case FtpError::Stage::Transfer:
        break;
    }
    static const QRegularExpression remaining(QStringLiteral("(\\d+) bytes remaining"));
    const QRegularExpressionMatch missing = remaining.match(text);
    if (missing.hasMatch()) {
        return {
            UpdateStep::Download,
            QStringLiteral("bağlantı indirme bitmeden kesildi, dosyanın %1 baytı gelmedi").arg(missing.captured(1))};
    }
    static const QRegularExpression stalled(QStringLiteral("no data received for (\\d+) seconds"));
    const QRegularExpressionMatch stall = stalled.match(text);
    if (stall.hasMatch()) {
        return {UpdateStep::Download,
                QStringLiteral("sunucudan %1 saniye boyunca veri gelmedi, indirme kesildi").arg(stall.captured(1))};
    }
    if (mentions(text, "timed out") || mentions(text, "timeout")) {
        return {UpdateStep::Download, QStringLiteral("sunucu yanıt vermedi, indirme kesildi")};
    }
    return {UpdateStep::Download,
            withReply(QStringLiteral("indirme yarıda kaldı, bağlantı koptu"), reply.isEmpty() ? text : reply)};
}

UpdateFailure writeFailure(const QString& systemText, const QString& folder, int systemError)
{
    struct Known
    {
        int error;
        const char* text; ///< the system's text in English (Linux, Windows)
        const char* reason;
    };
    static const Known known[] = {
        {ENOSPC, "No space left", "diskte yer kalmadı"},
        {ENOSPC, "not enough space", "diskte yer kalmadı"},
        {0, "quota", "disk kotası doldu"}, // EDQUOT is not known everywhere
        {EACCES, "Permission denied", "klasöre yazma izni yok"},
        {EPERM, "Access is denied", "klasöre yazma izni yok"},
        {EROFS, "Read-only file system", "disk salt okunur"},
        {EFBIG, "File too large", "dosya, izin verilen boyu aşıyor"},
        {EIO, "Input/output error", "disk okuma/yazma hatası"},
    };
    QString reason;
    for (const Known& entry : known) {
        if ((systemError != 0 && systemError == entry.error) || mentions(systemText, entry.text)) {
            reason = QString::fromUtf8(entry.reason);
            break;
        }
    }
    if (reason.isEmpty()) {
        reason = QStringLiteral("sistemin bildirdiği hata: ") + systemText;
    }
    return {UpdateStep::Write, QStringLiteral("indirilen dosya program klasörüne (%1) yazılamadı, %2")
                                   .arg(QDir::toNativeSeparators(folder), reason)};
}

} // namespace ruduzav::update
