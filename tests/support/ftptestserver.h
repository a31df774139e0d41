#pragma once

#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <thread>

namespace ruduzav::test {

/// A real FTP server (tests/support/ftpserver.py on Debian's python3) on 127.0.0.1 with a free port, serving
/// a folder the test fills, with faults chosen per start. Stopped by the destructor.
class FtpTestServer
{
public:
    struct Faults
    {
        bool refuseLogin = false;            ///< PASS answered with 530
        bool refuseRetrieve = false;         ///< RETR answered with 450
        bool noSize = false;                 ///< SIZE answered with 502
        QString cwdReply;                    ///< when set, CWD is answered with this reply instead
        QString silentCommand;               ///< this command never gets a reply
        qint64 dropAfterBytes = -1;          ///< both connections reset after this many data bytes
        qint64 stallAfterBytes = -1;         ///< data stops after this many bytes, connections stay open
        qint64 bytesPerSecond = 0;           ///< throttled data, 0 = full speed
        QMap<QString, qint64> reportedSizes; ///< SIZE of a file name answers this size instead
    };

    static constexpr const char* User = "OV";
    static constexpr const char* Password = "Tr5460";

    /// Serves root, or a temporary folder of its own when root is empty.
    explicit FtpTestServer(const QString& root = {});
    ~FtpTestServer();
    FtpTestServer(const FtpTestServer&) = delete;
    FtpTestServer& operator=(const FtpTestServer&) = delete;

    /// Starts the server (stopping a running one first) and waits until it listens.
    bool start(const Faults& faults);
    bool start();
    void stop();
    QString errorString() const { return m_error; }

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_port; }
    QString root() const { return m_root; }

    /// Writes a file under the served folder (folders created as needed); returns its full path.
    QString addFile(const QString& relativePath, const QByteArray& content);
    /// A sparse file of the given size (reads as zeros), for large transfers without disk use.
    QString addSparseFile(const QString& relativePath, qint64 size);

    /// Commands of every session so far, one list per session in the order they connected. Each list
    /// starts with "CONNECT" and ends with "DISCONNECT" once the session is over; PASS is masked.
    QList<QStringList> sessions() const;
    /// Waits until the given number of sessions have ended; false on time-out.
    bool waitForSessionsClosed(int count, int timeoutMs = 5000) const;

private:
    bool startOnHost(QStringList args);

    std::unique_ptr<QTemporaryDir> m_ownRoot;
    QString m_root;
    QTemporaryDir m_work;
    QString m_logPath;
    QProcess m_process;
    // Under Wine the server is a host process that a thread of ours waits for; it ends when the lease file
    // is removed.
    std::thread m_hostServer;
    QString m_leasePath;
    int m_port = 0;
    QString m_error;
};

} // namespace ruduzav::test
