#include "transfer/ftpfetch.h"

#include "common/error.h"
#include "common/textcodec.h"
#include "transfer/curlapi.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSaveFile>
#include <QUrl>

#include <curl/curl.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>

namespace ruduzav {

namespace {

std::atomic<qint64> g_remoteFileSize{0};

// Large reads keep the per-block overhead (callbacks, progress signals) small on fast links.
constexpr long ReceiveBufferBytes = 512 * 1024;

struct CurlDeleter
{
    void operator()(CURL* handle) const { CurlApi::get().easyCleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

// Qt's file layer drops the reason of a failed write on some paths ("Unknown error"); the system's own
// error still has it (for example "No space left on device").
QString writeFailure(const QFileDevice& file, int systemError)
{
    if (systemError != 0) {
        return QString::fromLocal8Bit(std::strerror(systemError));
    }
    return file.errorString();
}

} // namespace

/// State of one fetch, shared with libcurl's callbacks. Callbacks never let an exception into libcurl: they
/// keep it and abort the transfer, and the fetch rethrows it once libcurl has returned.
class FetchRun
{
public:
    FetchRun(FtpClient& client, const QString& localPath) : m_client(&client), m_file(localPath)
    {
        client.m_busy = true;
    }
    ~FetchRun()
    {
        if (m_client) {
            m_client->m_busy = false;
        }
    }
    FetchRun(const FetchRun&) = delete;
    FetchRun& operator=(const FetchRun&) = delete;

    bool openTarget()
    {
        if (!m_file.open(QIODevice::WriteOnly)) {
            m_failure = m_file.errorString();
            m_localFailure = true;
            return false;
        }
        return true;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* self)
    {
        const size_t length = size * count;
        auto* run = static_cast<FetchRun*>(self);
        bool go = false;
        run->guarded([&] { go = run->header(QByteArray::fromRawData(data, qsizetype(length))); });
        return go ? length : 0;
    }

    static size_t onData(char* data, size_t size, size_t count, void* self)
    {
        const size_t length = size * count;
        auto* run = static_cast<FetchRun*>(self);
        bool go = false;
        run->guarded([&] { go = run->receive(data, length); });
        return go ? length : 0;
    }

    /// Called by libcurl during the transfer and at least once a second while nothing moves.
    static int onProgress(void* self, curl_off_t, curl_off_t received, curl_off_t, curl_off_t)
    {
        auto* run = static_cast<FetchRun*>(self);
        return run->cancelled() || run->stalled(received) ? 1 : 0;
    }

    static int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* self)
    {
        auto* run = static_cast<FetchRun*>(self);
        if (type == CURLINFO_HEADER_OUT) {
            run->guarded([&] { run->commandSent(QByteArray(data, qsizetype(size))); });
        }
        return 0;
    }

    /// Emits workEnd when a transfer began; called once libcurl has returned.
    void finishTransfer()
    {
        if (m_began) {
            m_began = false;
            guarded([this] { Q_EMIT client().workEnd(); });
        }
    }

    bool complete() const { return !m_error && m_failure.isEmpty(); }

    /// Throws what ended the fetch: a kept exception, our own finding, the server's reply, libcurl's text.
    [[noreturn]] void raise(CURLcode code, const char* curlMessage)
    {
        if (m_error) {
            std::rethrow_exception(m_error);
        }
        if (m_localFailure) {
            throw LocalFileError(m_failure, m_systemError);
        }
        const FtpError::Stage where = stage(code);
        const int replyCode = m_replyCode >= 400 ? m_replyCode : 0;
        if (!m_failure.isEmpty()) {
            throw FtpError(where, replyCode, m_failure);
        }
        if (m_replyCode >= 400 && !m_replyText.isEmpty()) {
            throw FtpError(where, replyCode, m_replyText);
        }
        const QString text = curlMessage && *curlMessage ? QString::fromUtf8(curlMessage)
                                                         : QString::fromUtf8(CurlApi::get().easyStrerror(code));
        throw FtpError(where, replyCode, text);
    }

    void commit()
    {
        errno = 0;
        if (!m_file.commit()) {
            const int systemError = errno;
            throw LocalFileError(writeFailure(m_file, systemError), systemError);
        }
    }

    void setStallLimit(int seconds) { m_stallLimitMs = qint64(seconds) * 1000; }

private:
    /// How far the fetch had come when it ended: judged by the last command sent before the log-off.
    FtpError::Stage stage(CURLcode code) const
    {
        using Stage = FtpError::Stage;
        if (m_began) {
            return Stage::Transfer;
        }
        if (code == CURLE_LOGIN_DENIED || m_command == "USER" || m_command == "PASS" || m_command == "ACCT") {
            return Stage::LogOn;
        }
        if (m_command.isEmpty()) {
            return Stage::Connect;
        }
        if (m_command == "CWD" || m_command == "PWD") {
            return Stage::Folder;
        }
        if (code == CURLE_REMOTE_FILE_NOT_FOUND ||
            (m_replyCode >= 400 && (m_command == "SIZE" || m_command == "RETR"))) {
            return Stage::File;
        }
        // The passive data connection and the retrieve request without a refusal: the transfer did not start.
        return Stage::Transfer;
    }

    /// Whether the client's cancel check asks the fetch to stop; the fetch then ends with that reason.
    bool cancelled()
    {
        bool stop = false;
        guarded([&] { stop = m_client && m_client->m_cancelCheck && m_client->m_cancelCheck(); });
        if (stop && m_failure.isEmpty()) {
            m_failure = QStringLiteral("Transfer cancelled");
        }
        return stop;
    }

    // The limit counts from the last byte that arrived (or from the start of the data transfer), not from
    // an average speed, so a transfer that stops is cut when the limit is reached.
    bool stalled(curl_off_t received)
    {
        if (!m_began || m_stallLimitMs <= 0) {
            return false;
        }
        if (!m_sinceData.isValid() || received != m_lastReceived) {
            m_lastReceived = received;
            m_sinceData.start();
            return false;
        }
        if (m_sinceData.elapsed() < m_stallLimitMs) {
            return false;
        }
        m_failure = QStringLiteral("Transfer stalled: no data received for %1 seconds").arg(m_stallLimitMs / 1000);
        return true;
    }

    FtpClient& client()
    {
        if (!m_client) {
            throw Error(QStringLiteral("İndirme yarıda kesildi!"));
        }
        return *m_client;
    }

    template <typename F> bool guarded(F&& step)
    {
        try {
            step();
            return true;
        } catch (...) {
            if (!m_error) {
                m_error = std::current_exception();
            }
            return false;
        }
    }

    void commandSent(const QByteArray& line)
    {
        const QByteArray command = line.trimmed();
        const int space = command.indexOf(' ');
        const QByteArray name = (space < 0 ? command : command.left(space)).toUpper();
        m_pendingReply.clear();
        // The log-off after a failure must not hide the command and reply that explain the failure.
        m_quitting = name == "QUIT";
        if (!m_quitting) {
            m_command = name;
            m_replyCode = 0;
            m_replyText.clear();
        }
    }

    bool header(const QByteArray& line)
    {
        m_pendingReply += line;
        // A reply ends with the line that has its three-digit code followed by a blank.
        if (line.size() < 4 || line.at(3) != ' ' || !std::isdigit(static_cast<unsigned char>(line.at(0)))) {
            return true;
        }
        const QByteArray reply = m_pendingReply;
        m_pendingReply.clear();
        if (m_quitting) {
            return true;
        }
        m_replyCode = line.left(3).toInt();
        m_replyText = TextCodec::decodeUtf8Or1254(reply).trimmed();
        return replied();
    }

    bool replied()
    {
        if (m_command == "CWD") {
            if (m_replyCode != 200 && m_replyCode != 250) {
                m_failure = m_replyText;
                return false;
            }
        } else if (m_command == "SIZE") {
            qint64 size = -1;
            if (m_replyCode == 213) {
                bool ok = false;
                const qint64 reported = m_replyText.mid(4).trimmed().toLongLong(&ok);
                size = ok && reported >= 0 ? reported : -1;
            }
            g_remoteFileSize = size;
        } else if (m_command == "RETR" && (m_replyCode == 125 || m_replyCode == 150)) {
            return begin();
        }
        return true;
    }

    bool begin()
    {
        if (m_began) {
            return true;
        }
        if (m_error) {
            return false;
        }
        // A begin handler that failed gets no end event.
        m_began = guarded([this] { Q_EMIT client().workBegin(); });
        m_sinceData.start();
        m_lastReceived = 0;
        return m_began;
    }

    bool receive(const char* data, size_t length)
    {
        if (!begin() || cancelled()) {
            return false;
        }
        errno = 0;
        if (m_file.write(data, qint64(length)) != qint64(length)) {
            m_systemError = errno;
            m_failure = writeFailure(m_file, m_systemError);
            m_localFailure = true;
            return false;
        }
        m_received += qint64(length);
        return guarded([this] { Q_EMIT client().work(m_received); });
    }

    QPointer<FtpClient> m_client;
    QSaveFile m_file;
    QByteArray m_command; ///< the last command sent, the log-off aside
    bool m_quitting = false;
    QByteArray m_pendingReply;
    int m_replyCode = 0;
    QString m_replyText;
    QString m_failure;
    bool m_localFailure = false;
    int m_systemError = 0;
    std::exception_ptr m_error;
    bool m_began = false;
    qint64 m_received = 0;
    qint64 m_stallLimitMs = 0;
    curl_off_t m_lastReceived = 0;
    QElapsedTimer m_sinceData;
};

FtpClient::FtpClient(QObject* parent) : QObject(parent) {}

qint64 RemoteFileSize()
{
    return g_remoteFileSize;
}

QByteArray ftp::fileUrl(const QString& host, int port, const QString& folder, const QString& remoteFile)
{
    // The folder reaches the server's change-folder command as it is written, a closing "/" included: the
    // file name follows after one more "/", and the client changes to everything before the last one.
    QString path = folder;
    if (!path.isEmpty()) {
        path += QLatin1Char('/');
    }
    path += remoteFile;
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    url.setHost(host);
    url.setPort(port);
    // The path after the host's slash is taken relative to the login folder; an absolute folder keeps its own.
    url.setPath(QLatin1Char('/') + path, QUrl::DecodedMode);
    if (!url.isValid() || url.host().isEmpty()) {
        throw FtpError(FtpError::Stage::Connect, 0,
                       url.isValid() ? QStringLiteral("Invalid host name") : url.errorString());
    }
    return url.toEncoded();
}

bool FetchFile(FtpClient& client, const QString& remoteFile, const QString& localPath, const QString& host,
               const QString& folder, const QString& user, const QString& password, int port)
{
    if (client.isBusy()) {
        throw Error(QStringLiteral("FTP istemcisi başka bir indirmeyle meşgul!"));
    }
    const QByteArray url = ftp::fileUrl(host, port > 0 ? port : 21, folder, remoteFile);
    const QByteArray userName = user.toUtf8();
    const QByteArray secret = password.toUtf8();

    FetchRun run(client, localPath);
    if (!run.openTarget()) {
        run.raise(CURLE_WRITE_ERROR, nullptr);
    }

    const CurlApi& curl = CurlApi::get();
    CurlHandle handle(curl.easyInit());
    if (!handle) {
        throw LayerError(QString::fromUtf8(curl.easyStrerror(CURLE_FAILED_INIT)));
    }
    CURL* h = handle.get();
    char message[CURL_ERROR_SIZE] = {};
    const long replyTimeout = client.replyTimeout();
    const long stallTimeout = client.stallTimeout();

    curl.easySetopt(h, CURLOPT_ERRORBUFFER, message);
    curl.easySetopt(h, CURLOPT_URL, url.constData());
    curl.easySetopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
    curl.easySetopt(h, CURLOPT_USERNAME, userName.constData());
    curl.easySetopt(h, CURLOPT_PASSWORD, secret.constData());
    curl.easySetopt(h, CURLOPT_IPRESOLVE, CURL_IPRESOLVE_V4);
    curl.easySetopt(h, CURLOPT_NOSIGNAL, 1L);
    curl.easySetopt(h, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
    curl.easySetopt(h, CURLOPT_TRANSFERTEXT, 0L);
    curl.easySetopt(h, CURLOPT_FRESH_CONNECT, 1L);
    curl.easySetopt(h, CURLOPT_FORBID_REUSE, 1L);
    curl.easySetopt(h, CURLOPT_CONNECTTIMEOUT, replyTimeout);
    curl.easySetopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, replyTimeout);
    run.setStallLimit(int(stallTimeout));
    curl.easySetopt(h, CURLOPT_XFERINFOFUNCTION, &FetchRun::onProgress);
    curl.easySetopt(h, CURLOPT_XFERINFODATA, &run);
    curl.easySetopt(h, CURLOPT_NOPROGRESS, 0L);
    curl.easySetopt(h, CURLOPT_BUFFERSIZE, ReceiveBufferBytes);
    curl.easySetopt(h, CURLOPT_HEADERFUNCTION, &FetchRun::onHeader);
    curl.easySetopt(h, CURLOPT_HEADERDATA, &run);
    curl.easySetopt(h, CURLOPT_WRITEFUNCTION, &FetchRun::onData);
    curl.easySetopt(h, CURLOPT_WRITEDATA, &run);
    // The debug stream is the only place libcurl shows the commands it sends; replies are judged by them.
    curl.easySetopt(h, CURLOPT_DEBUGFUNCTION, &FetchRun::onDebug);
    curl.easySetopt(h, CURLOPT_DEBUGDATA, &run);
    curl.easySetopt(h, CURLOPT_VERBOSE, 1L);

    const CURLcode code = curl.easyPerform(h);
    handle.reset(); // closes the connection (with QUIT where the session is still sound)
    run.finishTransfer();
    if (code != CURLE_OK || !run.complete()) {
        run.raise(code, message);
    }
    run.commit();
    return true;
}

} // namespace ruduzav
