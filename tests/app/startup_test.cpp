// The program as it starts on the demo database, to its connected and shown window: the libraries it loads on
// the way, as the dynamic loader itself reports them, and the first-paint report the start-up benchmark reads.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

class StartupTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsWithoutTheLibrariesOfLaterCommands()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QCOMPARE(QProcess::execute(QStringLiteral(DEMO_SEED_EXE), {QStringLiteral("--out"), dir.filePath("demo.db")}),
                 0);
        // The program reads ov.ini beside itself.
        const QString program = dir.filePath(QStringLiteral("RUduzav"));
        QVERIFY(QFile::copy(QStringLiteral(RUDUZAV_EXE), program));
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QFile ini(dir.filePath(QStringLiteral("ov.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[ov]\nIP=127.0.0.1\nPORT=1521\nSID=DEMO\nDBFILE=demo.db\n");
        ini.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("RUDUZAV_QUIT_WHEN_SHOWN"), QStringLiteral("1"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("profile")));
        env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
        env.insert(QStringLiteral("LD_DEBUG_OUTPUT"), dir.filePath(QStringLiteral("loader")));
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(dir.path());
        process.start(program, {});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        QVERIFY2(QRegularExpression(QStringLiteral("^first-paint \\d+ \\d+\\n$")).match(out).hasMatch(),
                 qPrintable(out));

        QStringList loaded;
        const QStringList reports = QDir(dir.path()).entryList({QStringLiteral("loader.*")}, QDir::Files);
        QCOMPARE(reports.size(), 1);
        QFile report(dir.filePath(reports.first()));
        QVERIFY(report.open(QIODevice::ReadOnly));
        const QRegularExpression file(QStringLiteral("file=(\\S+)"));
        for (const QByteArray& line : report.readAll().split('\n')) {
            const QRegularExpressionMatch match = file.match(QString::fromUtf8(line));
            if (match.hasMatch()) {
                loaded << match.captured(1);
            }
        }
        // The window's own libraries and the database driver: the account covers the whole start.
        const auto loads = [&](const QString& part) {
            return std::any_of(loaded.cbegin(), loaded.cend(),
                               [&](const QString& name) { return name.contains(part); });
        };
        QVERIFY2(loads(QStringLiteral("libQt6Widgets")), qPrintable(loaded.join(u'\n')));
        QVERIFY2(loads(QStringLiteral("libqsqlite")), qPrintable(loaded.join(u'\n')));
        // Each of these serves a later command only (download, merge, spreadsheet, barcode, signed update,
        // pictures); the style's pictures are drawn in code.
        for (const QString& later :
             {QStringLiteral("libcurl"), QStringLiteral("libqpdf"), QStringLiteral("libxlsxwriter"),
              QStringLiteral("libzint"), QStringLiteral("libsodium"), QStringLiteral("/imageformats/")}) {
            QVERIFY2(!loads(later), qPrintable(later + QStringLiteral(" loaded at start-up")));
        }
    }
};

QTEST_GUILESS_MAIN(StartupTest)
#include "startup_test.moc"
