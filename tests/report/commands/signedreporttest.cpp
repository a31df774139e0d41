/*
 * Tests the signed-report command: first the pure naming functions (remote folder, remote file
 * name, local file name) through data-driven rows, then whole downloads against a local FTP test
 * server. Harness builds each SignedReportCommand around one shared client, with callbacks that
 * count address reads and record the paths opened and the waits requested. Download tests serve
 * RAPOR/2016/06/06/10452.pdf, which matches signedRow's date and key. They then check the returned
 * path, the working folder's files, the recorded callbacks and the server's command log. Failures
 * surface as ruduzav::Error messages: one for an unsigned report, another for any failed download.
 */
#include "report/signedreport.h"
#include "common/error.h"
#include "common/filenames.h"
#include "tests/support/ftptestserver.h"
#include "transfer/ftpfetch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <optional>

// Registering the metatype is required before QTest::addColumn and QFETCH can carry
// std::optional<double> values.
Q_DECLARE_METATYPE(std::optional<double>)

using ruduzav::FtpClient;
using ruduzav::SignedReportCommand;
using ruduzav::SignedReportRow;
using ruduzav::test::FtpTestServer;
namespace signedreport = ruduzav::signedreport;

namespace {

// A tiny PDF-like payload; downloads are compared with it byte for byte.
const QByteArray Pdf = "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\n%%EOF\n";
// Error messages are compared whole. The full-disk case expects DownloadFailed's text followed by
// a space and the system's reason.
const QString NotSigned = QStringLiteral("Rapor E-İmza Onaylı Değil!");
const QString DownloadFailed = QStringLiteral("Dosya İndiriminde Hata!!!");

// A row that passes the signature check with exactly "A". Its date and key lead to
// RAPOR/2016/06/06/ and 10452.pdf, and its names give the local name AYŞE_KAYA_10452.pdf. The
// 14:35 time does not change the folder.
SignedReportRow signedRow()
{
    SignedReportRow row;
    row.IMZADURUMU = QStringLiteral("A");
    row.TARIH = QDateTime(QDate(2016, 6, 6), QTime(14, 35));
    row.RAPORKODU = 10452;
    row.ADI = QStringLiteral("AYŞE");
    row.SOYADI = QStringLiteral("KAYA");
    return row;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // The "<missing>" marker makes a comparison with expected bytes fail with a visible value when
    // the file cannot be opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

/// A command wired to the test server, recording what it opens and how long it waits.
struct Harness
{
    // Both timeouts are set to 2 on the shared client. ip starts as the server's host, and a test
    // may change ip or port before calling run.
    explicit Harness(FtpTestServer& server) : server(server)
    {
        client.setReplyTimeout(2);
        client.setStallTimeout(2);
        ip = server.host();
    }

    SignedReportCommand command()
    {
        // A new command is built on every call, but the client is the same one, so tests can check
        // that a client reused after a failure still downloads.
        return SignedReportCommand(
            client,
            [this] {
                // The address is fetched through this callback at call time, so changing ip
                // between runs takes effect and ipReads counts every fetch.
                ++ipReads;
                return ip;
            },
            port ? port : server.port(), work.path(),
            [this](const QString& path) {
                // Records the opened path and reports success without launching anything.
                opened << path;
                return true;
            },
            [this](int ms) { waits << ms; });
    }

    /// Runs the command; returns the message of the error it raised, empty when it raised none.
    QString run(const SignedReportRow& row)
    {
        // Only ruduzav::Error is caught; any other exception escapes and fails the test.
        try {
            command().run(row);
            return {};
        } catch (const ruduzav::Error& e) {
            return e.message();
        }
    }

    // Hidden files are listed too, so a leftover dot-named or temporary file would be counted.
    QStringList files() const { return QDir(work.path()).entryList(QDir::Files | QDir::Hidden); }

    FtpTestServer& server;
    FtpClient client;
    QTemporaryDir work;
    QString ip;
    // 0 selects server.port() in command().
    int port = 0;
    int ipReads = 0;
    QStringList opened;
    QList<int> waits;
};

} // namespace

// Each slot with a _data twin runs once per row that the twin adds.
class SignedReportTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void remoteFolder_data();
    void remoteFolder();
    void keyText_data();
    void keyText();
    void localFileName_data();
    void localFileName();
    void downloadsAndOpens();
    void longNameDownloads();
    void fullDiskShowsTheReason();
    void refusesUnsignedReports_data();
    void refusesUnsignedReports();
    void failedDownloads_data();
    void failedDownloads();
    void readsTheAddressAtEveryDownload();
    void secondDownloadOverwritesTheFirst();
    void hostileNamesStayInTheWorkingFolder();
};

// The folder is RAPOR/yyyy/MM/dd/ built from the date alone: 23:59:59 and midnight do not move it.
// A null date maps to 1899/12/30.
void SignedReportTest::remoteFolder_data()
{
    QTest::addColumn<QDateTime>("tarih");
    QTest::addColumn<QString>("folder");
    QTest::newRow("example") << QDateTime(QDate(2016, 6, 6), QTime(9, 0)) << "RAPOR/2016/06/06/";
    QTest::newRow("last day of a year") << QDateTime(QDate(2015, 12, 31), QTime(23, 59, 59)) << "RAPOR/2015/12/31/";
    QTest::newRow("midnight") << QDateTime(QDate(2020, 2, 29), QTime(0, 0)) << "RAPOR/2020/02/29/";
    QTest::newRow("null date") << QDateTime() << "RAPOR/1899/12/30/";
}

void SignedReportTest::remoteFolder()
{
    QFETCH(QDateTime, tarih);
    QFETCH(QString, folder);
    QCOMPARE(signedreport::remoteFolder(tarih), folder);
}

// Whole keys print without a fraction (10452 gives "10452.pdf"), 10452.5 keeps its ".5", 1e20
// prints as "1E20", and a null key leaves just ".pdf".
void SignedReportTest::keyText_data()
{
    QTest::addColumn<std::optional<double>>("key");
    QTest::addColumn<QString>("file");
    QTest::newRow("small") << std::optional<double>(7) << "7.pdf";
    QTest::newRow("example") << std::optional<double>(10452) << "10452.pdf";
    QTest::newRow("zero") << std::optional<double>(0) << "0.pdf";
    QTest::newRow("twelve digits") << std::optional<double>(123456789012.0) << "123456789012.pdf";
    QTest::newRow("fraction") << std::optional<double>(10452.5) << "10452.5.pdf";
    QTest::newRow("huge") << std::optional<double>(1e20) << "1E20.pdf";
    QTest::newRow("null") << std::optional<double>() << ".pdf";
}

void SignedReportTest::keyText()
{
    QFETCH(std::optional<double>, key);
    QFETCH(QString, file);
    QCOMPARE(signedreport::remoteFileName(key), file);
}

// The local name is adi + "_" + soyadi + "_" + key + ".pdf". Separators, reserved characters and
// control characters become "_", and so do leading dots. For example, "../../etc" and "a\\b" give
// "___.._etc_a_b_1.pdf": the two leading dots and each slash become "_", while the inner ".."
// stays.
void SignedReportTest::localFileName_data()
{
    QTest::addColumn<QString>("adi");
    QTest::addColumn<QString>("soyadi");
    QTest::addColumn<std::optional<double>>("key");
    QTest::addColumn<QString>("name");
    QTest::newRow("example") << "AYŞE"
                             << "KAYA" << std::optional<double>(10452) << "AYŞE_KAYA_10452.pdf";
    QTest::newRow("Turkish letters kept") << "ĞÜLİZ ÇİÇEK"
                                          << "ÖZIŞIK" << std::optional<double>(7) << "ĞÜLİZ ÇİÇEK_ÖZIŞIK_7.pdf";
    QTest::newRow("null key") << "ALİ"
                              << "VELİ" << std::optional<double>() << "ALİ_VELİ_.pdf";
    QTest::newRow("empty row") << ""
                               << "" << std::optional<double>() << "__.pdf";
    QTest::newRow("path separators") << "../../etc"
                                     << "a\\b" << std::optional<double>(1) << "___.._etc_a_b_1.pdf";
    // A name beginning with a dot would be a hidden file: leading dots become "_".
    QTest::newRow("leading dots") << ".."
                                  << "../..." << std::optional<double>(10415) << "___.._..._10415.pdf";
    QTest::newRow("one leading dot") << ".ALİ"
                                     << "VELİ" << std::optional<double>(8) << "_ALİ_VELİ_8.pdf";
    QTest::newRow("absolute path") << "/tmp/x"
                                   << "C:\\Windows" << std::optional<double>(2) << "_tmp_x_C__Windows_2.pdf";
    QTest::newRow("reserved characters") << "a*b?c"
                                         << "<d>|\"e\"" << std::optional<double>(3) << "a_b_c__d___e__3.pdf";
    // Newline and tab each become "_", giving "x_y_z". The NUL in soyadi becomes "_", giving "_q".
    QTest::newRow("control characters") << QString("x\ny\tz") << QString(QChar(0)) + "q" << std::optional<double>(4)
                                        << "x_y_z__q_4.pdf";
    // 255 bytes at most (less the temporary file's suffix on Windows): the patient's part is cut, the key and
    // ".pdf" stay.
    const int room = ruduzav::MaxFileNameBytes;
    // 120 + 1 + (room − 135) + 14 bytes for "_123456789.pdf" equals room exactly, so nothing is
    // cut.
    QTest::newRow("just fits") << QString(120, u'A') << QString(room - 135, u'B') << std::optional<double>(123456789)
                               << QString(120, u'A') + "_" + QString(room - 135, u'B') + "_123456789.pdf";
    // 200 + 1 + (room − 211) + 10 bytes for "_10452.pdf" equals room: the surname is cut, the
    // given name kept whole.
    QTest::newRow("too long, ASCII") << QString(200, u'A') << QString(200, u'B') << std::optional<double>(10452)
                                     << QString(200, u'A') + "_" + QString(room - 211, u'B') + "_10452.pdf";
    // "Ş" takes two bytes; a letter is never split.
    QTest::newRow("too long, Turkish letters") << QString(200, u'Ş') << "KAYA" << std::optional<double>(7)
                                               << QString((room - 6) / 2, u'Ş') + "_7.pdf";
    // Letters outside the Turkish code page do not survive it: each UTF-16 unit becomes "?", then "_".
    QTest::newRow("letters outside the code page") << "Жанна Łucja"
                                                   << "Dvořák€" << std::optional<double>(5)
                                                   << "_____ _ucja_Dvo_ák€_5.pdf";
    // Each emoji is two UTF-16 units, so 100 of them give 200 "_".
    QTest::newRow("characters beyond the BMP") << QString::fromUtf8("😀").repeated(100) << "A"
                                               << std::optional<double>(1) << QString(200, u'_') + "_A_1.pdf";
}

void SignedReportTest::localFileName()
{
    QFETCH(QString, adi);
    QFETCH(QString, soyadi);
    QFETCH(std::optional<double>, key);
    QFETCH(QString, name);
    QCOMPARE(signedreport::localFileName(adi, soyadi, key), name);
}

// A successful run returns the local path, writes exactly the served bytes, opens that path once
// and asks for a single 3000 ms wait.
void SignedReportTest::downloadsAndOpens()
{
    FtpTestServer server;
    server.addFile(QStringLiteral("RAPOR/2016/06/06/10452.pdf"), Pdf);
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    Harness h(server);

    const QString path = h.command().run(signedRow());

    const QString expected = QDir(h.work.path()).filePath(QStringLiteral("AYŞE_KAYA_10452.pdf"));
    QCOMPARE(path, expected);
    QCOMPARE(readAll(expected), Pdf);
    QCOMPARE(h.files(), QStringList{QStringLiteral("AYŞE_KAYA_10452.pdf")});
    QCOMPARE(h.opened, QStringList{expected});
    QCOMPARE(h.waits, QList<int>{3000});
    // The session log is read only after the session has closed, so the QUIT line is already
    // recorded.
    QVERIFY(server.waitForSessionsClosed(1));
    const QStringList session = server.sessions().value(0);
    QVERIFY2(session.contains(QStringLiteral("USER OV")), qPrintable(session.join(QLatin1Char('|'))));
    QVERIFY(session.contains(QStringLiteral("CWD RAPOR/2016/06/06/")));
    QVERIFY(session.contains(QStringLiteral("RETR 10452.pdf")));
    QVERIFY(session.contains(QStringLiteral("QUIT")));
}

// Both names together are 300 two-byte letters, 600 bytes, so the name must be cut and still
// download and open.
void SignedReportTest::longNameDownloads()
{
    FtpTestServer server;
    server.addFile(QStringLiteral("RAPOR/2016/06/06/10452.pdf"), Pdf);
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    Harness h(server);
    SignedReportRow row = signedRow();
    row.ADI = QString(150, u'Ç');
    row.SOYADI = QString(150, u'Ö');

    QString path;
    try {
        path = h.command().run(row);
    } catch (const ruduzav::Error& e) {
        QFAIL(qPrintable(e.message()));
    }
    const QString name = QFileInfo(path).fileName();
    QVERIFY(name.endsWith(QLatin1String("_10452.pdf")));
    // QFile::encodeName gives the bytes of the name in the local 8-bit encoding, and the limit
    // applies to those bytes.
    QVERIFY(QFile::encodeName(name).size() <= 255);
#ifdef Q_OS_WIN
    // Windows could neither write nor open a longer path (the temporary file beside it included).
    QVERIFY(QDir::toNativeSeparators(path).size() + ruduzav::TemporarySuffixLength <= ruduzav::MaxShellPathLength);
#endif
    // 110 Ç are 220 bytes: at least that much of the given name must survive the cut.
    QVERIFY(name.startsWith(QString(110, u'Ç')));
    QCOMPARE(readAll(path), Pdf);
    QCOMPARE(h.opened, QStringList{path});
}

// A payload of about 600 KB is downloaded into a 128 KB tmpfs mounted over the working folder.
// Without root the mount fails and the test is skipped.
void SignedReportTest::fullDiskShowsTheReason()
{
    FtpTestServer server;
    server.addFile(QStringLiteral("RAPOR/2016/06/06/10452.pdf"), Pdf + QByteArray(600000, 'x'));
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    Harness h(server);
    QProcess mount;
    mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                          QStringLiteral("size=128k"), QStringLiteral("tmpfs"), h.work.path()});
    if (!mount.waitForFinished(10000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0) {
        QSKIP("mounting a small tmpfs needs root");
    }
    // Declared after h, so it is destroyed first: the tmpfs is unmounted before the temporary
    // folder is removed, even when a QCOMPARE returns early.
    struct Unmount
    {
        QString path;
        ~Unmount() { QProcess::execute(QStringLiteral("umount"), {path}); }
    } unmount{h.work.path()};

    // The system's reason in the system's language ("No space left on device", "Aygıt üzerinde boş yer yok").
    QCOMPARE(h.run(signedRow()),
             QStringLiteral("Dosya İndiriminde Hata!!! ") + QString::fromLocal8Bit(std::strerror(ENOSPC)));
    // After the failure nothing is opened and no partial file remains.
    QVERIFY(h.opened.isEmpty());
    QVERIFY(h.files().isEmpty());
}

// Only exactly "A" counts as signed: an empty flag, another letter, lower case and a trailing
// blank are all refused.
void SignedReportTest::refusesUnsignedReports_data()
{
    QTest::addColumn<QString>("imzaDurumu");
    QTest::newRow("empty (also no current row)") << "";
    QTest::newRow("other flag") << "B";
    QTest::newRow("lower case") << "a";
    QTest::newRow("with a blank") << "A ";
}

// The refusal must come before any work: no address read, no wait, no file and no server session.
void SignedReportTest::refusesUnsignedReports()
{
    QFETCH(QString, imzaDurumu);
    FtpTestServer server;
    server.addFile(QStringLiteral("RAPOR/2016/06/06/10452.pdf"), Pdf);
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    Harness h(server);
    SignedReportRow row = signedRow();
    row.IMZADURUMU = imzaDurumu;

    QCOMPARE(h.run(row), NotSigned);
    QVERIFY(h.opened.isEmpty());
    QVERIFY(h.waits.isEmpty());
    QVERIFY(h.files().isEmpty());
    QCOMPARE(h.ipReads, 0);
    QVERIFY(server.sessions().isEmpty());
    // A default-constructed row is refused the same way.
    QCOMPARE(h.run(SignedReportRow()), NotSigned);
}

void SignedReportTest::failedDownloads_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder of the date missing") << "date";
    QTest::newRow("PDF missing") << "key";
    QTest::newRow("null date") << "nulldate";
    QTest::newRow("log-in refused") << "login";
    QTest::newRow("retrieve refused with 450") << "450";
    QTest::newRow("transfer broken") << "drop";
    QTest::newRow("no server at the address") << "noserver";
    QTest::newRow("address setting empty") << "noip";
}

// The served file is 200000 bytes larger than Pdf, so dropping the connection after 1000 bytes
// breaks the transfer partway through.
void SignedReportTest::failedDownloads()
{
    QFETCH(QString, kind);
    FtpTestServer server;
    server.addFile(QStringLiteral("RAPOR/2016/06/06/10452.pdf"), Pdf + QByteArray(200000, 'x'));
    FtpTestServer::Faults faults;
    faults.refuseLogin = kind == QLatin1String("login");
    faults.refuseRetrieve = kind == QLatin1String("450");
    // -1 means no drop.
    faults.dropAfterBytes = kind == QLatin1String("drop") ? 1000 : -1;
    QVERIFY2(server.start(faults), qPrintable(server.errorString()));
    Harness h(server);
    SignedReportRow row = signedRow();
    if (kind == QLatin1String("date")) {
        row.TARIH = QDateTime(QDate(2016, 6, 7), QTime(10, 0));
    } else if (kind == QLatin1String("key")) {
        row.RAPORKODU = 10453;
    } else if (kind == QLatin1String("nulldate")) {
        row.TARIH = QDateTime();
    } else if (kind == QLatin1String("noserver")) {
        // The port is pinned before the server stops, so the command connects where nothing
        // listens.
        h.port = server.port();
        server.stop();
    } else if (kind == QLatin1String("noip")) {
        h.ip.clear();
    }
    // A copy from an earlier download must survive the failure.
    const QString local = QDir(h.work.path()).filePath(signedreport::localFileName(row.ADI, row.SOYADI, row.RAPORKODU));
    QFile old(local);
    // The earlier copy is exactly 10 bytes, which the write check confirms.
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("older copy") == 10);
    old.close();

    QCOMPARE(h.run(row), DownloadFailed);
    QVERIFY(h.opened.isEmpty());
    QVERIFY(h.waits.isEmpty());
    QCOMPARE(readAll(local), QByteArray("older copy"));
    // Only the earlier copy remains; no temporary or partial file is left beside it.
    QCOMPARE(h.files().size(), 1);

    // The same window's client downloads a report that exists right after the failure.
    if (faults.refuseLogin || faults.refuseRetrieve || faults.dropAfterBytes >= 0 ||
        kind == QLatin1String("noserver")) {
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        // Resetting to 0 follows the restarted server's port.
        h.port = 0;
    }
    h.ip = server.host();
    // signedRow() is used rather than row, so the request matches the served file.
    QCOMPARE(h.run(signedRow()), QString());
    QCOMPARE(h.opened.size(), 1);
    QCOMPARE(readAll(h.opened.value(0)), Pdf + QByteArray(200000, 'x'));
}

// A failed run followed by a corrected address must succeed, which proves the address is read
// again on each run: two runs, two reads.
void SignedReportTest::readsTheAddressAtEveryDownload()
{
    FtpTestServer server;
    server.addFile(QStringLiteral("RAPOR/2016/06/06/10452.pdf"), Pdf);
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    Harness h(server);
    h.ip = QStringLiteral("127.0.0.2"); // nothing listens there
    QCOMPARE(h.run(signedRow()), DownloadFailed);
    h.ip = server.host(); // the user corrected the settings file
    QCOMPARE(h.run(signedRow()), QString());
    QCOMPARE(h.ipReads, 2);
    QCOMPARE(h.opened.size(), 1);
}

// Both runs return the same path, which ends up holding the second payload. One file remains, and
// the server saw two separate sessions.
void SignedReportTest::secondDownloadOverwritesTheFirst()
{
    FtpTestServer server;
    server.addFile(QStringLiteral("RAPOR/2016/06/06/10452.pdf"), Pdf);
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    Harness h(server);
    QCOMPARE(h.run(signedRow()), QString());
    const QByteArray resigned = Pdf + "% signed again\n";
    server.addFile(QStringLiteral("RAPOR/2016/06/06/10452.pdf"), resigned);
    QCOMPARE(h.run(signedRow()), QString());
    QCOMPARE(h.opened.size(), 2);
    QCOMPARE(h.opened.value(0), h.opened.value(1));
    QCOMPARE(readAll(h.opened.value(1)), resigned);
    QCOMPARE(h.files().size(), 1);
    QVERIFY(server.waitForSessionsClosed(2));
    QCOMPARE(server.sessions().size(), 2);
}

// "../../.." and "sub/evil" give "___.._.._sub_evil_10452.pdf": the leading ".." become "__", each
// slash becomes "_" and the inner ".." stay. The file lands directly in the working folder, and
// the sub folder stays empty.
void SignedReportTest::hostileNamesStayInTheWorkingFolder()
{
    FtpTestServer server;
    server.addFile(QStringLiteral("RAPOR/2016/06/06/10452.pdf"), Pdf);
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    Harness h(server);
    QDir(h.work.path()).mkdir(QStringLiteral("sub"));
    SignedReportRow row = signedRow();
    row.ADI = QStringLiteral("../../..");
    row.SOYADI = QStringLiteral("sub/evil");

    QCOMPARE(h.run(row), QString());
    QCOMPARE(h.opened.size(), 1);
    const QFileInfo opened(h.opened.value(0));
    QCOMPARE(opened.absolutePath(), QDir(h.work.path()).absolutePath());
    // Not hidden either: the leading dots became "_".
    QCOMPARE(opened.fileName(), QStringLiteral("___.._.._sub_evil_10452.pdf"));
    QCOMPARE(readAll(opened.filePath()), Pdf);
    QVERIFY(QDir(h.work.filePath(QStringLiteral("sub"))).isEmpty());
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(SignedReportTest)
#include "signedreporttest.moc"
