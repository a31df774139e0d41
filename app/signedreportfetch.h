#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QWidget;

namespace ruduzav {

class FtpClient;
class ReportQuery;

/// "E-Imzalı Raporu": the current row's signed PDF is downloaded into the working folder and opened with the
/// desktop's application (without one, the clerk learns where the file is and may open its folder). Over
/// several selected rows every signed PDF is downloaded on a thread of its own, with progress and a cancel;
/// the summary names what was skipped (not signed), what failed and what a cancel left, and two or more
/// downloads may be merged into one PDF.
class SignedReportFetch
{
public:
    /// What the desktop does with a downloaded file (tests replace each; empty ones use the desktop's own).
    struct Desktop
    {
        /// Opens a file with its default application; false when none did.
        std::function<bool(const QString&)> open;
        /// The blocking wait before a single download is opened.
        std::function<void(int)> wait;
        /// Opens a folder in the file manager.
        std::function<bool(const QString&)> openFolder;
    };

    /// Where the signed PDFs are: the server's address (read anew for every command), its port.
    struct Server
    {
        std::function<QString()> readIp;
        int port = 21;
    };

    /// window owns the questions and the progress; client is the window's FTP client (a single download runs
    /// on it; the downloads over a selection take its time-outs); tell receives what the command did.
    SignedReportFetch(QWidget* window, FtpClient& client, Server server, QString workingFolder, Desktop desktop,
                      std::function<void(const QString&)> tell);

    /// The selected rows of query (several) or its current row.
    void run(const ReportQuery& query, const std::vector<int>& rows);

    /// How long the downloads over a selection may take before their progress window shows (tests use 0).
    void setProgressDelay(int ms) { m_progressDelayMs = ms; }

    /// What the downloads over a selection found; the merged file's path when one was written.
    struct Outcome
    {
        QStringList saved;
        QStringList unsignedRows;
        QStringList failed;
        /// Signed reports a cancel left without a download.
        int notDone = 0;
        bool cancelled = false;
        QString merged;
    };
    const Outcome& outcome() const { return m_outcome; }

private:
    void fetchOne(const ReportQuery& query);
    void fetchSeveral(const ReportQuery& query, const std::vector<int>& rows);
    void offerMerge(const QString& summary);
    /// Tells where a file was saved that no application opened, and offers to open its folder.
    void offerFolder(const QString& path);
    bool open(const QString& path) const;
    void tell(const QString& text) const;

    QWidget* m_window;
    FtpClient& m_client;
    Server m_server;
    QString m_workingFolder;
    Desktop m_desktop;
    std::function<void(const QString&)> m_tell;
    int m_progressDelayMs = 300;
    Outcome m_outcome;
};

} // namespace ruduzav
