#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace ruduzav {

class FtpClient;
struct ReportRow;

/// The fields of the current report row that the signed-report download uses. A default-constructed value
/// stands for "no current row" (every field empty or null).
struct SignedReportRow
{
    QString IMZADURUMU;
    QDateTime TARIH; ///< invalid when null
    std::optional<double> RAPORKODU;
    QString ADI;
    QString SOYADI;

    static SignedReportRow from(const ReportRow& row);
};

namespace signedreport {

/// Folder of a report's PDF on the signed-report server, relative to the login folder: "RAPOR/yyyy/mm/dd/".
/// A null date reads as day zero of the date arithmetic, 30.12.1899.
QString remoteFolder(const QDateTime& tarih);
/// A report key as text in the general number format: whole values without decimals or leading zeros,
/// others with up to 15 significant digits; a null key gives the empty text.
QString keyText(std::optional<double> raporKodu);
/// The PDF's name on the server: keyText + ".pdf" (".pdf" for a null key).
QString remoteFileName(std::optional<double> raporKodu);
/// ADI_SOYADI_RAPORKODU.pdf; ADI and SOYADI pass through Windows-1254 first, so a letter outside that code
/// page becomes "?" and then "_". Every character a file name may not hold (path separators, the reserved
/// characters of Windows file names, control characters) replaced by "_", so the name stays in its folder;
/// leading dots become "_" too, so the file is never hidden; a name Windows keeps for a device gets a
/// leading "_". A name longer than the file system takes (255 UTF-8 bytes) is cut in the patient's part,
/// keeping "_<key>.pdf".
QString localFileName(const QString& adi, const QString& soyadi, std::optional<double> raporKodu);
/// localFileName in folder; on Windows the patient's part is cut further so that the whole path stays short
/// enough for the shell to open it.
QString localFilePath(const QString& folder, const QString& adi, const QString& soyadi,
                      std::optional<double> raporKodu);

} // namespace signedreport

/// "E-Imzalı Raporu": downloads the signed PDF of the current row into the working folder and hands it to
/// the desktop's default application. Runs on the user-interface thread and blocks it while it works.
class SignedReportCommand
{
public:
    /// Opens a downloaded file with the desktop's default application; its result is ignored.
    using Opener = std::function<bool(const QString& localPath)>;
    /// Blocks for the given milliseconds.
    using Waiter = std::function<void(int milliseconds)>;

    static constexpr int OpenDelayMs = 3000;

    /// readIp is called at every download (the settings file is read anew); ftpPort is the signed-report
    /// server's port on that host. Without an opener or waiter the real ones are used: QDesktopServices
    /// and a blocking sleep.
    SignedReportCommand(FtpClient& client, std::function<QString()> readIp, int ftpPort, QString workingFolder,
                        Opener opener = {}, Waiter waiter = {});

    /// Throws Error("Rapor E-İmza Onaylı Değil!") unless IMZADURUMU is exactly "A", and
    /// Error("Dosya İndiriminde Hata!!!") when the download does not succeed; in both cases nothing is opened.
    /// Returns the local path that was handed to the opener; opened() tells whether the opener succeeded.
    QString run(const SignedReportRow& row);
    /// The same checks and download without waiting or opening; returns the local path.
    QString download(const SignedReportRow& row);
    /// Whether the last run() found an application that opened the file.
    bool opened() const { return m_opened; }

private:
    FtpClient& m_client;
    std::function<QString()> m_readIp;
    int m_ftpPort;
    QString m_workingFolder;
    Opener m_opener;
    Waiter m_waiter;
    bool m_opened = false;
};

} // namespace ruduzav
