#pragma once

#include "common/error.h"

#include <QObject>
#include <QString>

#include <functional>

namespace ruduzav {

/// A fetch that failed on the local side (the target could not be created, written or put in place); the
/// text is the system's reason, for example "No space left on device".
class LocalFileError : public LayerError
{
public:
    explicit LocalFileError(const QString& text, int systemError = 0) : LayerError(text), m_systemError(systemError) {}

    /// The system's error number (errno) where the system gave one, else 0.
    int systemError() const { return m_systemError; }

private:
    int m_systemError;
};

/// A fetch that failed on the server's side or on the way there; the text is the server's reply or the
/// transfer layer's message, the stage says how far the fetch had come.
class FtpError : public LayerError
{
public:
    enum class Stage {
        Connect,  ///< reaching the server (name, connection, greeting)
        LogOn,    ///< user name and password
        Folder,   ///< changing to the folder
        File,     ///< asking for the file (size, retrieve request)
        Transfer, ///< the data transfer itself
    };

    FtpError(Stage stage, int replyCode, const QString& text) : LayerError(text), m_stage(stage), m_replyCode(replyCode)
    {
    }

    Stage stage() const { return m_stage; }
    /// The server's reply code that ended the fetch, 0 when no reply did.
    int replyCode() const { return m_replyCode; }

private:
    Stage m_stage;
    int m_replyCode;
};

/// The FTP client a window owns and passes to FetchFile. Its signals fire only for the data transfer of a
/// fetch, on the thread that called FetchFile, in the order workBegin, work..., workEnd. A slot may call
/// QCoreApplication::processEvents(); it must not throw.
class FtpClient : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultTimeoutSeconds = 60;

    explicit FtpClient(QObject* parent = nullptr);

    /// Seconds a reply on the control connection (and the connect itself) is awaited.
    int replyTimeout() const { return m_replyTimeout; }
    void setReplyTimeout(int seconds) { m_replyTimeout = seconds; }
    /// Seconds a data transfer may go without moving a byte before it is aborted.
    int stallTimeout() const { return m_stallTimeout; }
    void setStallTimeout(int seconds) { m_stallTimeout = seconds; }

    /// True while a FetchFile on this client runs (a slot processing events may see it).
    bool isBusy() const { return m_busy; }

    /// Asked on the fetch's thread while a fetch runs (at least once a second, and at every block of data):
    /// true stops the fetch, which then throws FtpError "Transfer cancelled" and leaves no local file. A fetch
    /// on a thread of its own is stopped this way.
    void setCancelCheck(std::function<bool()> check) { m_cancelCheck = std::move(check); }

Q_SIGNALS:
    /// The server accepted the retrieve request; data is about to flow.
    void workBegin();
    /// Cumulative count of data bytes received since workBegin.
    void work(qint64 bytes);
    /// The data transfer ended, completely or by an error.
    void workEnd();

private:
    friend class FetchRun;
    int m_replyTimeout = DefaultTimeoutSeconds;
    int m_stallTimeout = DefaultTimeoutSeconds;
    bool m_busy = false;
    std::function<bool()> m_cancelCheck;
};

/// Size in bytes that the server reported for the file most recently asked for by any FetchFile, -1 when it
/// reported none, 0 before the first request. Written before the data transfer starts.
qint64 RemoteFileSize();

/// Logs on to host:port as user, changes to folder (one command with the whole path), asks for the size of
/// remoteFile, fetches it in binary mode and logs off. The data lands in a temporary file beside localPath
/// that replaces localPath only after a complete transfer; on any failure localPath is untouched and no
/// temporary file remains. The connection is closed when the call returns, whatever happened.
/// Returns true after a complete fetch; throws FtpError with the server's reply or the transfer layer's
/// message otherwise (LocalFileError when the local file failed), and Error when the client is already busy
/// with a fetch.
bool FetchFile(FtpClient& client, const QString& remoteFile, const QString& localPath, const QString& host,
               const QString& folder, const QString& user, const QString& password, int port = 21);

namespace ftp {

/// The ftp:// address of folder + remoteFile on host:port, with the path percent-encoded ('/' kept).
QByteArray fileUrl(const QString& host, int port, const QString& folder, const QString& remoteFile);

} // namespace ftp

} // namespace ruduzav
