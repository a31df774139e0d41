// The signed PDF as a clerk's Windows desktop handles it: downloaded under a name the file system keeps and
// handed to the viewer the user's file associations name, through the shell. Runs in the test's own Wine
// prefix, whose .pdf association it points at a probe for the duration of the suite.
#include "common/filenames.h"
#include "report/signedreport.h"
#include "tests/support/ftptestserver.h"
#include "transfer/ftpfetch.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using ruduzav::FtpClient;
using ruduzav::SignedReportCommand;
using ruduzav::SignedReportRow;
using ruduzav::test::FtpTestServer;

namespace {

const QByteArray Pdf = "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\n%%EOF\n";
// Wine reads associations from the machine's classes; the prefix is the test's own.
const QString Classes = QStringLiteral("HKEY_CLASSES_ROOT");
const QString ProbeClass = QStringLiteral("RUduzavTest.Pdf");

QString waitForLine(const QString& path, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray text = file.readAll();
            if (text.endsWith('\n')) {
                return QString::fromUtf8(text.chopped(1));
            }
        }
        QThread::msleep(100);
    }
    return QStringLiteral("<the viewer was not started>");
}

} // namespace

class ShellTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void signedPdfOpensThroughTheShell_data();
    void signedPdfOpensThroughTheShell();

private:
    QTemporaryDir m_work;
    QString m_previousPdfClass;
};

void ShellTest::initTestCase()
{
    QVERIFY(m_work.isValid());
    QSettings classes(Classes, QSettings::NativeFormat);
    m_previousPdfClass = classes.value(QStringLiteral(".pdf/."), QString()).toString();
    classes.setValue(QStringLiteral(".pdf/."), ProbeClass);
    classes.setValue(ProbeClass + QStringLiteral("/shell/open/command/."),
                     QStringLiteral("\"%1\" \"%2\"")
                         .arg(QDir::toNativeSeparators(QStringLiteral(SHELL_OPEN_PROBE)), QStringLiteral("%1")));
    classes.sync();
    QCOMPARE(classes.status(), QSettings::NoError);
}

void ShellTest::cleanupTestCase()
{
    QSettings classes(Classes, QSettings::NativeFormat);
    classes.remove(ProbeClass);
    if (m_previousPdfClass.isEmpty()) {
        classes.remove(QStringLiteral(".pdf"));
    } else {
        classes.setValue(QStringLiteral(".pdf/."), m_previousPdfClass);
    }
}

void ShellTest::signedPdfOpensThroughTheShell_data()
{
    QTest::addColumn<QString>("adi");
    QTest::addColumn<QString>("soyadi");
    QTest::addColumn<int>("folderDepth");
    QTest::newRow("Turkish name") << QStringLiteral("ŞÜKRÜ İĞDE") << QStringLiteral("ÇAĞLAR") << 0;
    // The whole path would pass the shell's 260 characters: the patient's part is cut.
    QTest::newRow("long name in a deep folder") << QString(120, u'İ') << QString(120, u'Ş') << 8;
    // A name Windows keeps for a device: without the leading "_" the report would go to the null device.
    QTest::newRow("device name") << QStringLiteral("NUL.") << QStringLiteral("X") << 0;
}

void ShellTest::signedPdfOpensThroughTheShell()
{
    QFETCH(QString, adi);
    QFETCH(QString, soyadi);
    QFETCH(int, folderDepth);

    FtpTestServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    server.addFile(QStringLiteral("RAPOR/2016/06/06/10452.pdf"), Pdf);

    QString folder = m_work.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
    for (int i = 0; i < folderDepth; ++i) {
        folder += QStringLiteral("/Çalışma_Klasörü");
    }
    QVERIFY(QDir().mkpath(folder));
    const QString log = m_work.filePath(QStringLiteral("opened-%1.log").arg(QTest::currentDataTag()));
    qputenv("RUDUZAV_SHELL_PROBE_LOG", QDir::toNativeSeparators(log).toUtf8());

    FtpClient client;
    client.setReplyTimeout(5);
    SignedReportRow row;
    row.IMZADURUMU = QStringLiteral("A");
    row.TARIH = QDateTime(QDate(2016, 6, 6), QTime(14, 35));
    row.RAPORKODU = 10452;
    row.ADI = adi;
    row.SOYADI = soyadi;
    // The real opener, the desktop's: only the wait before it is left out.
    SignedReportCommand command(
        client, [&server] { return server.host(); }, server.port(), folder, {}, [](int) {});
    const QString path = command.run(row);

    QVERIFY(command.opened());
    const QString native = QDir::toNativeSeparators(path);
    QVERIFY2(native.size() + ruduzav::TemporarySuffixLength <= ruduzav::MaxShellPathLength, qPrintable(native));
    QVERIFY(path.endsWith(QStringLiteral("_10452.pdf")));
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), Pdf);
    // The viewer got exactly this file, Turkish letters and all.
    QCOMPARE(waitForLine(log, 20000), native);
}

QTEST_MAIN(ShellTest)
#include "shelltest.moc"
