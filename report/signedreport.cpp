#include "report/signedreport.h"

#include "common/error.h"
#include "common/filenames.h"
#include "common/textcodec.h"
#include "db/reportrow.h"
#include "transfer/ftpfetch.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QUrl>

#include <cmath>
#include <exception>
#include <utility>

namespace ruduzav {

namespace {

// The signed-report store's account, a constant of the program.
const QString FtpUser = QStringLiteral("OV");
const QString FtpPassword = QStringLiteral("Tr5460");

} // namespace

SignedReportRow SignedReportRow::from(const ReportRow& row)
{
    return {row.IMZADURUMU, row.TARIH, row.RAPORKODU, row.ADI, row.SOYADI};
}

QString signedreport::remoteFolder(const QDateTime& tarih)
{
    const QDate date = tarih.isValid() ? tarih.date() : QDate(1899, 12, 30);
    return QStringLiteral("RAPOR/") + date.toString(QStringLiteral("yyyy/MM/dd")) + QLatin1Char('/');
}

QString signedreport::keyText(std::optional<double> raporKodu)
{
    if (!raporKodu) {
        return {};
    }
    const double value = *raporKodu;
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15) {
        return QString::number(static_cast<qint64>(value));
    }
    // Fifteen significant digits, the exponent written as E-7 or E20.
    QString text = QString::number(value, 'g', 15).toUpper();
    const int e = int(text.indexOf(QLatin1Char('E')));
    if (e >= 0) {
        QString exponent = text.mid(e + 1);
        const bool negative = exponent.startsWith(QLatin1Char('-'));
        exponent.remove(QLatin1Char('+')).remove(QLatin1Char('-'));
        while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0'))) {
            exponent.remove(0, 1);
        }
        text = text.left(e + 1) + (negative ? QStringLiteral("-") : QString()) + exponent;
    }
    return text;
}

QString signedreport::remoteFileName(std::optional<double> raporKodu)
{
    return keyText(raporKodu) + QStringLiteral(".pdf");
}

namespace {

// ADI_SOYADI as the workstation's Turkish code page gives it, and the "_<key>.pdf" that stays whole.
std::pair<QString, QString> localNameParts(const QString& adi, const QString& soyadi, std::optional<double> raporKodu)
{
    // The names pass through the workstation's Turkish code page first: a letter outside it comes back as
    // "?", which the file-name rules then turn into "_".
    const auto throughCodePage = [](const QString& text) {
        return TextCodec::decode(TextCodec::encode1254(text), 1254);
    };
    return {throughCodePage(adi) + QLatin1Char('_') + throughCodePage(soyadi),
            QLatin1Char('_') + signedreport::keyText(raporKodu) + QStringLiteral(".pdf")};
}

} // namespace

QString signedreport::localFileName(const QString& adi, const QString& soyadi, std::optional<double> raporKodu)
{
    const auto [base, tail] = localNameParts(adi, soyadi, raporKodu);
    return safeFileName(base, tail);
}

QString signedreport::localFilePath(const QString& folder, const QString& adi, const QString& soyadi,
                                    std::optional<double> raporKodu)
{
    const auto [base, tail] = localNameParts(adi, soyadi, raporKodu);
    return safeFilePath(folder, base, tail);
}

SignedReportCommand::SignedReportCommand(FtpClient& client, std::function<QString()> readIp, int ftpPort,
                                         QString workingFolder, Opener opener, Waiter waiter)
    : m_client(client), m_readIp(std::move(readIp)), m_ftpPort(ftpPort), m_workingFolder(std::move(workingFolder)),
      m_opener(std::move(opener)), m_waiter(std::move(waiter))
{
    if (!m_opener) {
        m_opener = [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    }
    if (!m_waiter) {
        m_waiter = [](int milliseconds) { QThread::msleep(static_cast<unsigned long>(milliseconds)); };
    }
}

QString SignedReportCommand::run(const SignedReportRow& row)
{
    m_opened = false;
    const QString localPath = download(row);
    m_waiter(OpenDelayMs);
    // A workstation without a viewer is no error of the download; the caller tells the user where the file is.
    m_opened = m_opener(localPath);
    return localPath;
}

QString SignedReportCommand::download(const SignedReportRow& row)
{
    if (row.IMZADURUMU != QLatin1String("A")) {
        throw Error(QStringLiteral("Rapor E-İmza Onaylı Değil!"));
    }
    const QString folder = signedreport::remoteFolder(row.TARIH);
    const QString remoteFile = signedreport::remoteFileName(row.RAPORKODU);
    const QString localPath = signedreport::localFilePath(m_workingFolder, row.ADI, row.SOYADI, row.RAPORKODU);

    // The server's reason of a failed download is not shown; a download that did not succeed opens nothing.
    // A local file that could not be written (a full disk) is the user's to mend: the system's reason is shown.
    bool fetched = false;
    try {
        const QString host = m_readIp ? m_readIp() : QString();
        fetched = FetchFile(m_client, remoteFile, localPath, host, folder, FtpUser, FtpPassword, m_ftpPort);
    } catch (const LocalFileError& error) {
        throw Error(QStringLiteral("Dosya İndiriminde Hata!!! ") + error.message());
    } catch (const std::exception&) {
        fetched = false;
    }
    if (!fetched) {
        throw Error(QStringLiteral("Dosya İndiriminde Hata!!!"));
    }
    return localPath;
}

} // namespace ruduzav
