#include "transfer/ftpfetch.h"
#include "common/error.h"
#include "tests/support/ftptestserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cerrno>
#include <cstring>

using ruduzav::FetchFile;
using ruduzav::FtpClient;
using ruduzav::RemoteFileSize;
using ruduzav::test::FtpTestServer;

Q_DECLARE_METATYPE(FtpTestServer::Faults)

namespace {

const QString Folder = QStringLiteral("RAPOR/2016/06/06/");
const QString RemoteName = QStringLiteral("10452.pdf");
const QByteArray OldContent = "the copy downloaded last week";
constexpr qint64 NotChecked = -2;

QByteArray pattern(qint64 size, quint32 seed)
{
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char& c : data) {
        c = char(generator.generate() & 0xFF);
    }
    return data;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

/// The progress signals of a client as one readable sequence: "begin", "work N", "end".
struct EventLog
{
    explicit EventLog(FtpClient& client)
    {
        QObject::connect(&client, &FtpClient::workBegin, [this] { events << QStringLiteral("begin"); });
        QObject::connect(&client, &FtpClient::work, [this](qint64 bytes) {
            events << QStringLiteral("work");
            counts << bytes;
        });
        QObject::connect(&client, &FtpClient::workEnd, [this] { events << QStringLiteral("end"); });
    }

    /// begin once first, end once last, work only between them, counts rising; empty when nothing began.
    QString orderProblem() const
    {
        if (events.isEmpty()) {
            return {};
        }
        if (events.first() != QLatin1String("begin") || events.last() != QLatin1String("end") ||
            events.count(QStringLiteral("begin")) != 1 || events.count(QStringLiteral("end")) != 1) {
            return QStringLiteral("bad order: ") + events.join(QLatin1Char(' '));
        }
        for (int i = 1; i < counts.size(); ++i) {
            if (counts[i] <= counts[i - 1]) {
                return QStringLiteral("counts do not rise at %1").arg(i);
            }
        }
        return {};
    }

    QStringList events;
    QList<qint64> counts;
};

} // namespace

class FtpFetchTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void fileUrl_data();
    void fileUrl();
    void fetchesIntoPlace_data();
    void fetchesIntoPlace();
    void twoFetchesEachLogOnAndOff();
    void failures_data();
    void failures();
    void unwritableTargetFolder();
    void stallCutAtTheLimit();
    void fullDiskGivesTheSystemsReason();
    void reportsSizeAboveFourGiB();
    void slotsMayProcessEvents();
    void refusesNestedFetchOnBusyClient();
    void slotErrorsEndTheFetch_data();
    void slotErrorsEndTheFetch();
    void cancelCheckStopsTheFetch_data();
    void cancelCheckStopsTheFetch();

private:
    static FtpClient* newClient(QObject* parent)
    {
        auto* client = new FtpClient(parent);
        client->setReplyTimeout(2);
        client->setStallTimeout(2);
        return client;
    }

    QByteArray m_content = pattern(1024 * 1024 + 17, 5);
};

void FtpFetchTest::initTestCase()
{
    QVERIFY2(QFile::exists(QStringLiteral("/usr/bin/python3")), "Debian's python3 is needed for the FTP server");
}

void FtpFetchTest::fileUrl_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("url");

    QTest::newRow("report folder") << "10.1.2.3" << 21 << "RAPOR/2016/06/06/"
                                   << "10452.pdf" << QByteArray("ftp://10.1.2.3:21/RAPOR/2016/06/06//10452.pdf");
    QTest::newRow("folder without slash") << "db" << 2121 << "RAPOR/2015/12/31"
                                          << "7.pdf" << QByteArray("ftp://db:2121/RAPOR/2015/12/31/7.pdf");
    QTest::newRow("absolute folder") << "update.example" << 21 << "/www/indir/arsiv/"
                                     << "RUduzav.exe"
                                     << QByteArray("ftp://update.example:21//www/indir/arsiv//RUduzav.exe");
    QTest::newRow("no folder") << "db" << 21 << ""
                               << ".pdf" << QByteArray("ftp://db:21/.pdf");
    QTest::newRow("characters that need encoding")
        << "db" << 21 << "Şube raporları/"
        << "a b#c?%.pdf" << QByteArray("ftp://db:21/%C5%9Eube%20raporlar%C4%B1//a%20b%23c%3F%25.pdf");
}

void FtpFetchTest::fileUrl()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, folder);
    QFETCH(QString, file);
    QFETCH(QByteArray, url);
    QCOMPARE(ruduzav::ftp::fileUrl(host, port, folder, file), url);
}

void FtpFetchTest::fetchesIntoPlace_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("cwd");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<FtpTestServer::Faults>("faults");

    const FtpTestServer::Faults none;
    FtpTestServer::Faults noSize;
    noSize.noSize = true;
    QTest::newRow("multi-level folder") << Folder << RemoteName << "CWD RAPOR/2016/06/06/" << m_content << none;
    QTest::newRow("absolute folder") << "/RAPOR/2016/06/06/" << RemoteName << "CWD /RAPOR/2016/06/06/" << m_content
                                     << none;
    QTest::newRow("folder without slash") << "RAPOR/2015/12/31"
                                          << "7.pdf"
                                          << "CWD RAPOR/2015/12/31" << pattern(4000, 7) << none;
    QTest::newRow("names with spaces and Turkish letters") << "Şube raporları/2016/"
                                                           << "rapor #1.pdf"
                                                           << "CWD Şube raporları/2016/" << pattern(70000, 9) << none;
    QTest::newRow("empty file") << Folder << "0.pdf"
                                << "CWD RAPOR/2016/06/06/" << QByteArray() << none;
    QTest::newRow("server without SIZE") << Folder << RemoteName << "CWD RAPOR/2016/06/06/" << m_content << noSize;
}

void FtpFetchTest::fetchesIntoPlace()
{
    QFETCH(QString, folder);
    QFETCH(QString, file);
    QFETCH(QString, cwd);
    QFETCH(QByteArray, content);
    QFETCH(FtpTestServer::Faults, faults);

    FtpTestServer server;
    server.addFile(QString(folder).remove(QRegularExpression(QStringLiteral("^/"))) + QLatin1Char('/') + file, content);
    QVERIFY2(server.start(faults), qPrintable(server.errorString()));
    QTemporaryDir local;
    const QString target = local.filePath(QStringLiteral("AYŞE_KAYA_10452.pdf"));
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write(OldContent) == OldContent.size());
    old.close();

    QObject owner;
    FtpClient* client = newClient(&owner);
    EventLog log(*client);
    QVERIFY(FetchFile(*client, file, target, server.host(), folder, FtpTestServer::User, FtpTestServer::Password,
                      server.port()));

    QCOMPARE(readAll(target), content);
    QCOMPARE(entries(local.path()), QStringList{QStringLiteral("AYŞE_KAYA_10452.pdf")});
    QCOMPARE(RemoteFileSize(), faults.noSize ? qint64(-1) : qint64(content.size()));
    QVERIFY2(log.orderProblem().isEmpty(), qPrintable(log.orderProblem()));
    QCOMPARE(log.events.first(), QStringLiteral("begin"));
    QCOMPARE(log.counts.isEmpty() ? 0 : log.counts.last(), qint64(content.size()));

    QVERIFY(server.waitForSessionsClosed(1));
    const QStringList commands = server.sessions().value(0);
    QCOMPARE(commands.filter(QRegularExpression(QStringLiteral("^CWD "))), QStringList{cwd});
    // Passive mode: the client asks the server for the data port and never offers one of its own.
    const QStringList passive = commands.filter(QRegularExpression(QStringLiteral("^(PASV|EPSV)$")));
    QVERIFY2(!passive.isEmpty(), qPrintable(commands.join(QStringLiteral(" | "))));
    QVERIFY2(commands.filter(QRegularExpression(QStringLiteral("^(PORT|EPRT)"))).isEmpty(),
             qPrintable(commands.join(QStringLiteral(" | "))));
    QVERIFY(commands.lastIndexOf(passive.last()) < commands.indexOf(QStringLiteral("RETR ") + file));
    const QStringList expectedOrder{QStringLiteral("USER OV"),      cwd,
                                    QStringLiteral("TYPE I"),       QStringLiteral("SIZE ") + file,
                                    QStringLiteral("RETR ") + file, QStringLiteral("QUIT"),
                                    QStringLiteral("DISCONNECT")};
    qsizetype at = 0;
    for (const QString& command : expectedOrder) {
        at = commands.indexOf(command, at);
        QVERIFY2(at >= 0, qPrintable(command + QStringLiteral(" missing or out of order in: ") +
                                     commands.join(QStringLiteral(" | "))));
    }
}

void FtpFetchTest::twoFetchesEachLogOnAndOff()
{
    FtpTestServer server;
    server.addFile(Folder + RemoteName, m_content);
    server.addFile(QStringLiteral("RAPOR/2016/06/07/7.pdf"), "%PDF-1.4 small");
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    QTemporaryDir local;
    QObject owner;
    FtpClient* client = newClient(&owner);

    QVERIFY(FetchFile(*client, RemoteName, local.filePath(QStringLiteral("a.pdf")), server.host(), Folder,
                      FtpTestServer::User, FtpTestServer::Password, server.port()));
    QVERIFY(FetchFile(*client, QStringLiteral("7.pdf"), local.filePath(QStringLiteral("b.pdf")), server.host(),
                      QStringLiteral("RAPOR/2016/06/07/"), FtpTestServer::User, FtpTestServer::Password,
                      server.port()));
    QCOMPARE(RemoteFileSize(), qint64(14));
    QCOMPARE(readAll(local.filePath(QStringLiteral("a.pdf"))), m_content);
    QCOMPARE(readAll(local.filePath(QStringLiteral("b.pdf"))), QByteArray("%PDF-1.4 small"));

    QVERIFY(server.waitForSessionsClosed(2));
    const QList<QStringList> sessions = server.sessions();
    QCOMPARE(sessions.size(), 2);
    for (const QStringList& session : sessions) {
        QCOMPARE(session.value(1), QStringLiteral("USER OV"));
        QCOMPARE(session.value(session.size() - 2), QStringLiteral("QUIT"));
        QCOMPARE(session.count(QStringLiteral("QUIT")), 1);
    }
}

void FtpFetchTest::failures_data()
{
    QTest::addColumn<FtpTestServer::Faults>("faults");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message"); // a pattern the error text must match
    QTest::addColumn<qint64>("remoteSize");
    QTest::addColumn<bool>("transferBegins");

    const qint64 size = m_content.size();
    FtpTestServer::Faults none;
    FtpTestServer::Faults f;

    f = {};
    f.refuseLogin = true;
    QTest::newRow("log-in refused") << f << Folder << RemoteName << "^530 Login incorrect\\.$" << NotChecked << false;
    QTest::newRow("folder missing") << none << "RAPOR/2016/06/07/" << RemoteName << "^550 .*No such file" << NotChecked
                                    << false;
    QTest::newRow("file missing") << none << Folder << "99.pdf"
                                  << "^550 " << qint64(-1) << false;
    QTest::newRow("file is a folder") << none << "RAPOR/2016/"
                                      << "06"
                                      << "^550 " << qint64(-1) << false;
    f = {};
    f.cwdReply = QStringLiteral("257 \"/RAPOR\" is somewhere else.");
    QTest::newRow("folder reply other than 200/250") << f << Folder << RemoteName << "^257 " << NotChecked << false;
    f = {};
    f.refuseRetrieve = true;
    QTest::newRow("retrieve refused with 450")
        << f << Folder << RemoteName << "^450 File unavailable, try again later\\.$" << size << false;
    f = {};
    f.dropAfterBytes = 300000;
    QTest::newRow("connection dropped during transfer") << f << Folder << RemoteName << "." << size << true;
    f.noSize = true;
    QTest::newRow("connection dropped, size unknown") << f << Folder << RemoteName << "." << qint64(-1) << true;
    f = {};
    f.silentCommand = QStringLiteral("RETR");
    QTest::newRow("no reply to retrieve") << f << Folder << RemoteName << "(?i)time" << size << false;
    f = {};
    f.silentCommand = QStringLiteral("PASS");
    QTest::newRow("no reply to log-in") << f << Folder << RemoteName << "(?i)time" << NotChecked << false;
    f = {};
    f.stallAfterBytes = 200000;
    QTest::newRow("data stalls") << f << Folder << RemoteName << "^Transfer stalled: no data received for 2 seconds$"
                                 << size << true;
    f = {};
    f.reportedSizes.insert(RemoteName, size + 1000);
    QTest::newRow("fewer bytes than announced")
        << f << Folder << RemoteName << "(?i)partial|remaining" << size + 1000 << true;
}

void FtpFetchTest::failures()
{
    QFETCH(FtpTestServer::Faults, faults);
    QFETCH(QString, folder);
    QFETCH(QString, file);
    QFETCH(QString, message);
    QFETCH(qint64, remoteSize);
    QFETCH(bool, transferBegins);

    FtpTestServer server;
    server.addFile(Folder + RemoteName, m_content);
    QVERIFY2(server.start(faults), qPrintable(server.errorString()));
    QTemporaryDir local;
    const QString target = local.filePath(QStringLiteral("rapor.pdf"));
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write(OldContent) == OldContent.size());
    old.close();

    QObject owner;
    FtpClient* client = newClient(&owner);
    EventLog log(*client);
    QString error;
    QElapsedTimer clock;
    clock.start();
    try {
        FetchFile(*client, file, target, server.host(), folder, FtpTestServer::User, FtpTestServer::Password,
                  server.port());
        QFAIL("the fetch did not fail");
    } catch (const ruduzav::LayerError& e) {
        error = e.message();
    }
    QVERIFY2(clock.elapsed() < 10000, "the time limits were not applied");
    QVERIFY2(QRegularExpression(message).match(error).hasMatch(), qPrintable(error));

    QCOMPARE(readAll(target), OldContent);
    QCOMPARE(entries(local.path()), QStringList{QStringLiteral("rapor.pdf")});
    if (remoteSize != NotChecked) {
        QCOMPARE(RemoteFileSize(), remoteSize);
    }
    QCOMPARE(log.events.contains(QStringLiteral("begin")), transferBegins);
    QVERIFY2(log.orderProblem().isEmpty(), qPrintable(log.orderProblem()));
    if (transferBegins) {
        QVERIFY(!log.counts.isEmpty());
        QVERIFY(log.counts.last() < qMax(remoteSize, qint64(m_content.size())));
    }
    QVERIFY2(server.waitForSessionsClosed(1), "the connection was left open after the failure");
    QCOMPARE(client->isBusy(), false);

    // The same client fetches again once the server behaves.
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    QVERIFY(FetchFile(*client, RemoteName, target, server.host(), Folder, FtpTestServer::User, FtpTestServer::Password,
                      server.port()));
    QCOMPARE(readAll(target), m_content);
    QCOMPARE(entries(local.path()), QStringList{QStringLiteral("rapor.pdf")});
}

void FtpFetchTest::unwritableTargetFolder()
{
    FtpTestServer server;
    server.addFile(Folder + RemoteName, m_content);
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    QTemporaryDir local;
    const QString target = local.filePath(QStringLiteral("missing/folder/rapor.pdf"));
    QObject owner;
    FtpClient* client = newClient(&owner);
    try {
        FetchFile(*client, RemoteName, target, server.host(), Folder, FtpTestServer::User, FtpTestServer::Password,
                  server.port());
        QFAIL("the fetch did not fail");
    } catch (const ruduzav::LayerError& e) {
        QVERIFY(!e.message().isEmpty());
    }
    QVERIFY(entries(local.path()).isEmpty());
}

void FtpFetchTest::stallCutAtTheLimit()
{
    // The limit counts from the last byte that arrived, not from an average of the speed before.
    FtpTestServer server;
    server.addFile(Folder + RemoteName, m_content);
    FtpTestServer::Faults faults;
    faults.stallAfterBytes = 400000;
    QVERIFY2(server.start(faults), qPrintable(server.errorString()));
    QTemporaryDir local;
    QObject owner;
    FtpClient* client = newClient(&owner);
    client->setStallTimeout(3);
    QElapsedTimer sinceLastData;
    qint64 lastCount = 0;
    connect(client, &FtpClient::work, this, [&](qint64 bytes) {
        lastCount = bytes;
        sinceLastData.start();
    });
    QString error;
    try {
        FetchFile(*client, RemoteName, local.filePath(QStringLiteral("rapor.pdf")), server.host(), Folder,
                  FtpTestServer::User, FtpTestServer::Password, server.port());
        QFAIL("the fetch did not fail");
    } catch (const ruduzav::LayerError& e) {
        error = e.message();
    }
    const qint64 waited = sinceLastData.elapsed();
    QCOMPARE(lastCount, qint64(400000));
    QVERIFY2(error.contains(QLatin1String("no data received for 3 seconds")), qPrintable(error));
    // libcurl looks at an idle transfer about once a second.
    QVERIFY2(waited >= 3000 && waited < 4300, qPrintable(QString::number(waited)));
    QVERIFY(entries(local.path()).isEmpty());
}

void FtpFetchTest::fullDiskGivesTheSystemsReason()
{
    // A small file system of its own: a real full disk, without filling the machine's.
    QTemporaryDir mountPoint;
    QProcess mount;
    mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                          QStringLiteral("size=256k"), QStringLiteral("tmpfs"), mountPoint.path()});
    if (!mount.waitForFinished(10000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0) {
        QSKIP("mounting a small tmpfs needs root");
    }
    struct Unmount
    {
        QString path;
        ~Unmount() { QProcess::execute(QStringLiteral("umount"), {path}); }
    } unmount{mountPoint.path()};

    const QString target = mountPoint.path() + QStringLiteral("/rapor.pdf");
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write(OldContent) == OldContent.size());
    old.close();

    FtpTestServer server;
    server.addFile(Folder + RemoteName, m_content);
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    QObject owner;
    FtpClient* client = newClient(&owner);
    QString error;
    try {
        FetchFile(*client, RemoteName, target, server.host(), Folder, FtpTestServer::User, FtpTestServer::Password,
                  server.port());
        QFAIL("the fetch did not fail");
    } catch (const ruduzav::LayerError& e) {
        error = e.message();
    }
    // The system's reason in the machine's language ("Aygıt üzerinde boş yer yok" on a Turkish one).
    QVERIFY2(error.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))), qPrintable(error));
    QCOMPARE(readAll(target), OldContent);
    QCOMPARE(entries(mountPoint.path()), QStringList{QStringLiteral("rapor.pdf")});
}

void FtpFetchTest::reportsSizeAboveFourGiB()
{
    // A size the server reports without sending the file; the transfer then falls short and fails.
    const qint64 huge = (qint64(5) << 30) + 7;
    FtpTestServer server;
    server.addFile(QStringLiteral("arsiv/RUduzav.exe"), "MZ");
    FtpTestServer::Faults faults;
    faults.reportedSizes.insert(QStringLiteral("RUduzav.exe"), huge);
    QVERIFY2(server.start(faults), qPrintable(server.errorString()));
    QTemporaryDir local;
    QObject owner;
    FtpClient* client = newClient(&owner);
    qint64 sizeAtBegin = 0;
    connect(client, &FtpClient::workBegin, this, [&] { sizeAtBegin = RemoteFileSize(); });
    QVERIFY_THROWS_EXCEPTION(
        ruduzav::LayerError,
        FetchFile(*client, QStringLiteral("RUduzav.exe"), local.filePath(QStringLiteral("RUduzav.BAK")), server.host(),
                  QStringLiteral("/arsiv/"), FtpTestServer::User, FtpTestServer::Password, server.port()));
    QCOMPARE(sizeAtBegin, huge);
    QCOMPARE(RemoteFileSize(), huge);
    QVERIFY(entries(local.path()).isEmpty());
}

void FtpFetchTest::slotsMayProcessEvents()
{
    // A throttled server makes the transfer last; a slot that processes events keeps timers running.
    const QByteArray content = pattern(150000, 3);
    FtpTestServer server;
    server.addFile(Folder + RemoteName, content);
    FtpTestServer::Faults faults;
    faults.bytesPerSecond = 120000;
    QVERIFY2(server.start(faults), qPrintable(server.errorString()));
    QTemporaryDir local;
    QObject owner;
    FtpClient* client = newClient(&owner);
    EventLog log(*client);
    connect(client, &FtpClient::work, this, [] { QCoreApplication::processEvents(); });
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
    timer.start(50);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(FetchFile(*client, RemoteName, local.filePath(QStringLiteral("r.pdf")), server.host(), Folder,
                      FtpTestServer::User, FtpTestServer::Password, server.port()));
    QVERIFY2(clock.elapsed() >= 500, "the server did not throttle");
    QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
    QVERIFY(log.counts.size() > 3);
    QVERIFY2(log.orderProblem().isEmpty(), qPrintable(log.orderProblem()));
    QCOMPARE(readAll(local.filePath(QStringLiteral("r.pdf"))), content);
}

void FtpFetchTest::refusesNestedFetchOnBusyClient()
{
    FtpTestServer server;
    server.addFile(Folder + RemoteName, m_content);
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    QTemporaryDir local;
    QObject owner;
    FtpClient* client = newClient(&owner);
    QString nested;
    connect(client, &FtpClient::workBegin, this, [&] {
        try {
            FetchFile(*client, RemoteName, local.filePath(QStringLiteral("nested.pdf")), server.host(), Folder,
                      FtpTestServer::User, FtpTestServer::Password, server.port());
            nested = QStringLiteral("nested fetch ran");
        } catch (const ruduzav::Error& e) {
            nested = e.message();
        }
    });
    QVERIFY(FetchFile(*client, RemoteName, local.filePath(QStringLiteral("outer.pdf")), server.host(), Folder,
                      FtpTestServer::User, FtpTestServer::Password, server.port()));
    QCOMPARE(nested, QStringLiteral("FTP istemcisi başka bir indirmeyle meşgul!"));
    QCOMPARE(readAll(local.filePath(QStringLiteral("outer.pdf"))), m_content);
    QCOMPARE(entries(local.path()), QStringList{QStringLiteral("outer.pdf")});
    QVERIFY(!client->isBusy());
}

void FtpFetchTest::slotErrorsEndTheFetch_data()
{
    QTest::addColumn<bool>("inBegin");
    QTest::newRow("begin handler") << true;
    QTest::newRow("progress handler") << false;
}

void FtpFetchTest::slotErrorsEndTheFetch()
{
    // An error raised in a handler must not unwind through the transfer library: the fetch ends with it.
    QFETCH(bool, inBegin);
    FtpTestServer server;
    server.addFile(Folder + RemoteName, m_content);
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    QTemporaryDir local;
    const QString target = local.filePath(QStringLiteral("r.pdf"));
    QObject owner;
    FtpClient* client = newClient(&owner);
    EventLog log(*client);
    if (inBegin) {
        connect(client, &FtpClient::workBegin, this, [] { throw ruduzav::Error(QStringLiteral("Aralık dışı!")); });
    } else {
        connect(client, &FtpClient::work, this, [](qint64 bytes) {
            if (bytes > 100000) {
                throw ruduzav::Error(QStringLiteral("Aralık dışı!"));
            }
        });
    }
    try {
        FetchFile(*client, RemoteName, target, server.host(), Folder, FtpTestServer::User, FtpTestServer::Password,
                  server.port());
        QFAIL("the fetch did not fail");
    } catch (const ruduzav::Error& e) {
        QCOMPARE(e.message(), QStringLiteral("Aralık dışı!"));
    }
    QCOMPARE(log.events.count(QStringLiteral("begin")), 1);
    QCOMPARE(log.events.contains(QStringLiteral("end")), !inBegin);
    QVERIFY(entries(local.path()).isEmpty());
    QVERIFY(!client->isBusy());
    QVERIFY2(server.waitForSessionsClosed(1), "the connection was left open after the failure");
}

void FtpFetchTest::cancelCheckStopsTheFetch_data()
{
    QTest::addColumn<FtpTestServer::Faults>("faults");
    FtpTestServer::Faults slow;
    slow.bytesPerSecond = 200000;
    QTest::newRow("during the data") << slow;
    FtpTestServer::Faults silent;
    silent.silentCommand = QStringLiteral("CWD");
    QTest::newRow("waiting for a reply") << silent;
}

void FtpFetchTest::cancelCheckStopsTheFetch()
{
    // A fetch on a thread of its own is stopped through the client's cancel check: soon, long before the
    // transfer or a reply's time-out would end it, with the earlier copy untouched and the connection closed.
    QFETCH(FtpTestServer::Faults, faults);
    FtpTestServer server;
    server.addFile(Folder + RemoteName, m_content);
    QVERIFY2(server.start(faults), qPrintable(server.errorString()));
    QTemporaryDir local;
    const QString target = local.filePath(QStringLiteral("r.pdf"));
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(OldContent);
    old.close();
    QObject owner;
    FtpClient* client = newClient(&owner);
    client->setReplyTimeout(30);
    client->setStallTimeout(30);
    qint64 received = 0;
    connect(client, &FtpClient::work, this, [&received](qint64 bytes) { received = bytes; });
    QElapsedTimer clock;
    clock.start();
    client->setCancelCheck([&clock] { return clock.elapsed() > 600; });
    try {
        FetchFile(*client, RemoteName, target, server.host(), Folder, FtpTestServer::User, FtpTestServer::Password,
                  server.port());
        QFAIL("the fetch did not stop");
    } catch (const ruduzav::FtpError& e) {
        QCOMPARE(e.message(), QStringLiteral("Transfer cancelled"));
    }
    QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(received < m_content.size());
    QCOMPARE(readAll(target), OldContent);
    QCOMPARE(entries(local.path()), QStringList{QStringLiteral("r.pdf")});
    QVERIFY(!client->isBusy());
    QVERIFY2(server.waitForSessionsClosed(1), "the connection was left open after the cancel");
}

QTEST_GUILESS_MAIN(FtpFetchTest)
#include "ftpfetchtest.moc"
