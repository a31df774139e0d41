#include "tests/support/ftptestserver.h"

#include "tests/support/testsupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace ruduzav::test {

namespace {

// Debian's interpreter: it has python3-pyftpdlib, a pyenv python3 earlier on PATH does not.
const QString SystemPython = QStringLiteral("/usr/bin/python3");

} // namespace

FtpTestServer::FtpTestServer(const QString& root)
{
    if (root.isEmpty()) {
        m_ownRoot = std::make_unique<QTemporaryDir>();
        m_root = m_ownRoot->path();
    } else {
        m_root = QDir(root).absolutePath();
    }
    m_logPath = m_work.filePath(QStringLiteral("commands.log"));
}

FtpTestServer::~FtpTestServer()
{
    stop();
}

bool FtpTestServer::start()
{
    return start(Faults());
}

bool FtpTestServer::start(const Faults& faults)
{
    stop();
    if (QFile::exists(m_logPath)) {
        QFile::remove(m_logPath);
    }
    m_error.clear();

    QStringList args{hostPath(sourcePath(QStringLiteral("tests/support/ftpserver.py"))),
                     QStringLiteral("--root"),
                     hostPath(m_root),
                     QStringLiteral("--user"),
                     QString::fromLatin1(User),
                     QStringLiteral("--password"),
                     QString::fromLatin1(Password),
                     QStringLiteral("--log"),
                     hostPath(m_logPath),
                     QStringLiteral("--exit-on-stdin-eof")};
    if (faults.refuseLogin) {
        args << QStringLiteral("--reply") << QStringLiteral("PASS=530 Login incorrect.");
    }
    if (faults.refuseRetrieve) {
        args << QStringLiteral("--reply") << QStringLiteral("RETR=450 File unavailable, try again later.");
    }
    if (faults.noSize) {
        args << QStringLiteral("--reply") << QStringLiteral("SIZE=502 Command not implemented.");
    }
    if (!faults.cwdReply.isEmpty()) {
        args << QStringLiteral("--reply") << QStringLiteral("CWD=") + faults.cwdReply;
    }
    if (!faults.silentCommand.isEmpty()) {
        args << QStringLiteral("--no-reply") << faults.silentCommand;
    }
    if (faults.dropAfterBytes >= 0) {
        args << QStringLiteral("--drop-after") << QString::number(faults.dropAfterBytes);
    }
    if (faults.stallAfterBytes >= 0) {
        args << QStringLiteral("--stall-after") << QString::number(faults.stallAfterBytes);
    }
    if (faults.bytesPerSecond > 0) {
        args << QStringLiteral("--rate") << QString::number(faults.bytesPerSecond);
    }
    for (auto it = faults.reportedSizes.cbegin(); it != faults.reportedSizes.cend(); ++it) {
        args << QStringLiteral("--size") << it.key() + QLatin1Char('=') + QString::number(it.value());
    }

    if (underWine()) {
        return startOnHost(args);
    }
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(SystemPython, args);
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("FTP test server did not start: ") + m_process.errorString();
        return false;
    }
    QByteArray output;
    const QDeadlineTimer deadline(15000);
    while (!output.contains('\n') && !deadline.hasExpired()) {
        if (!m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            break;
        }
        output += m_process.readAllStandardOutput();
    }
    const QByteArray line = output.left(output.indexOf('\n')).trimmed();
    if (!line.startsWith("PORT ")) {
        m_error = QStringLiteral("FTP test server did not report its port: ") + QString::fromUtf8(output) +
                  QString::fromUtf8(m_process.readAllStandardError());
        stop();
        return false;
    }
    m_port = line.mid(5).toInt();
    return m_port > 0;
}

bool FtpTestServer::startOnHost(QStringList args)
{
    m_leasePath = m_work.filePath(QStringLiteral("lease"));
    const QString portFile = m_work.filePath(QStringLiteral("port"));
    QFile::remove(portFile);
    QFile lease(m_leasePath);
    if (!lease.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write ") + m_leasePath;
        return false;
    }
    lease.close();
    args.removeAll(QStringLiteral("--exit-on-stdin-eof"));
    args << QStringLiteral("--lease") << hostPath(m_leasePath) << QStringLiteral("--port-file") << hostPath(portFile);
    args.prepend(SystemPython);
    m_hostServer = std::thread([args] { runOnHost(args); });

    const QDeadlineTimer deadline(15000);
    QByteArray line;
    while (!line.startsWith("PORT ") && !deadline.hasExpired()) {
        QThread::msleep(20);
        QFile port(portFile);
        if (port.open(QIODevice::ReadOnly)) {
            line = port.readAll().trimmed();
        }
    }
    if (!line.startsWith("PORT ")) {
        m_error = QStringLiteral("FTP test server did not report its port");
        stop();
        return false;
    }
    m_port = line.mid(5).toInt();
    return m_port > 0;
}

void FtpTestServer::stop()
{
    if (m_hostServer.joinable()) {
        QFile::remove(m_leasePath);
        m_hostServer.join();
    }
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    m_port = 0;
}

QString FtpTestServer::addFile(const QString& relativePath, const QByteArray& content)
{
    const QString path = QDir(m_root).filePath(relativePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

QString FtpTestServer::addSparseFile(const QString& relativePath, qint64 size)
{
    const QString path = QDir(m_root).filePath(relativePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size)) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

QList<QStringList> FtpTestServer::sessions() const
{
    QFile file(m_logPath);
    QList<QStringList> result;
    QMap<int, int> indexOf;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return result;
    }
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const int space = line.indexOf(QLatin1Char(' '));
        if (space <= 0) {
            continue;
        }
        const int session = line.left(space).toInt();
        if (!indexOf.contains(session)) {
            indexOf.insert(session, int(result.size()));
            result.append(QStringList());
        }
        result[indexOf.value(session)].append(line.mid(space + 1));
    }
    return result;
}

bool FtpTestServer::waitForSessionsClosed(int count, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        int closed = 0;
        for (const QStringList& session : sessions()) {
            closed += session.endsWith(QStringLiteral("DISCONNECT")) ? 1 : 0;
        }
        if (closed >= count) {
            return true;
        }
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(20);
    }
}

} // namespace ruduzav::test
