#include "app/settings.h"
#include "common/textcodec.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace ruduzav;

class SettingsTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString write(const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("ov.ini"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            qFatal("cannot write ov.ini");
        }
        file.write(bytes);
        return path;
    }

private Q_SLOTS:
    void readsLikeTheWindowsProfileReader_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        QTest::newRow("plain") << QByteArray("[ov]\r\nIP=10.0.0.5\r\nPORT=1521\r\n") << "PORT"
                               << "1521";
        QTest::newRow("another section") << QByteArray("[ovx]\nIP=10.0.0.5\n") << "IP"
                                         << "";
        QTest::newRow("section after another") << QByteArray("[db]\nIP=1.1.1.1\n[ov]\nIP=2.2.2.2\n") << "IP"
                                               << "2.2.2.2";
        QTest::newRow("key of a later section") << QByteArray("[ov]\nSID=XE\n[db]\nIP=1.1.1.1\n") << "IP"
                                                << "";
        QTest::newRow("case of section and key") << QByteArray("[OV]\nip=10.0.0.5\n") << "Ip"
                                                 << "10.0.0.5";
        QTest::newRow("blanks around") << QByteArray("  [ ov ]  \n  IP   =   10.0.0.5  \t\n") << "IP"
                                       << "10.0.0.5";
        QTest::newRow("blanks inside kept") << QByteArray("[ov]\nUSER= a b \n") << "USER"
                                            << "a b";
        QTest::newRow("one pair of double quotes") << QByteArray("[ov]\nPASSWORD=\" x y \"\n") << "PASSWORD"
                                                   << " x y ";
        QTest::newRow("one pair of single quotes") << QByteArray("[ov]\nPASSWORD='abc'\n") << "PASSWORD"
                                                   << "abc";
        QTest::newRow("only one pair removed") << QByteArray("[ov]\nPASSWORD=\"\"abc\"\"\n") << "PASSWORD"
                                               << "\"abc\"";
        QTest::newRow("unbalanced quote kept") << QByteArray("[ov]\nPASSWORD=\"abc\n") << "PASSWORD"
                                               << "\"abc";
        QTest::newRow("equals in value") << QByteArray("[ov]\nPASSWORD=a=b\n") << "PASSWORD"
                                         << "a=b";
        QTest::newRow("duplicate key, first wins") << QByteArray("[ov]\nIP=first\nIP=second\n") << "IP"
                                                   << "first";
        QTest::newRow("missing key") << QByteArray("[ov]\nIP=1\n") << "SID"
                                     << "";
        QTest::newRow("empty value") << QByteArray("[ov]\nUSER=\n") << "USER"
                                     << "";
        QTest::newRow("utf-8 with bom") << QByteArray("\xEF\xBB\xBF[ov]\nUSER=\xC3\x87\xC4\xB1nar\n") << "USER"
                                        << QString::fromUtf8("Çınar");
        QTest::newRow("utf-8 without bom")
            << QByteArray("[ov]\nUSER=\xC5\x9F\xC4\x9F\xC4\xB0\n") << "USER" << QString::fromUtf8("şğİ");
        QTest::newRow("windows-1254") << QByteArray("[ov]\nUSER=\xDE\xFE\xD0\xF0\xDD\xFD\n") << "USER"
                                      << QString::fromUtf8("ŞşĞğİı");
        QTest::newRow("utf-16 with bom") << QByteArray("\xFF\xFE[\0o\0v\0]\0\n\0I\0P\0=\0\x31\0\n\0", 22) << "IP"
                                         << "1";
        QTest::newRow("windows-1254 cut like a utf-8 lead") << QByteArray("[ov]\nUSER=\xC7"
                                                                          "ay\xC3\n")
                                                            << "USER" << QString::fromUtf8("ÇayÃ");
        QTest::newRow("empty file") << QByteArray() << "IP"
                                    << "";
        QTest::newRow("binary file") << QByteArray("\x00\x01\xFF\xFE\x00[ov\x00]\x00IP=\x00", 16) << "IP"
                                     << "";
        QTest::newRow("comment line is no key") << QByteArray("[ov]\n;IP=1\nIP=2\n") << "IP"
                                                << "2";
    }

    void readsLikeTheWindowsProfileReader()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QCOMPARE(ReadSetting(write(file), QStringLiteral("ov"), key), expected);
    }

    void utf8Check_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::newRow("ascii") << QByteArray("abc") << true;
        QTest::newRow("turkish utf-8") << QByteArray("\xC5\x9F\xC4\xB0") << true;
        QTest::newRow("windows-1254 letter") << QByteArray("\xDEimdi") << false;
        QTest::newRow("cut sequence at the end") << QByteArray("ab\xC3") << false;
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << false;
    }

    void utf8Check()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QCOMPARE(TextCodec::isValidUtf8(bytes.constData(), bytes.size()), valid);
    }

    void valueCutAt2047Characters()
    {
        const QByteArray longValue(5000, 'x');
        const QString path = write("[ov]\nUSER=" + longValue + "\n");
        QCOMPARE(ReadSetting(path, QStringLiteral("ov"), QStringLiteral("USER")).size(), 2047);
    }

    void missingFileGivesEmptyValues()
    {
        setSettingsFilePathForTesting(m_dir.filePath(QStringLiteral("absent.ini")));
        const Settings settings = Settings::read();
        for (const QString& value : {settings.IP, settings.PORT, settings.SID, settings.USER, settings.PASSWORD,
                                     settings.DBFILE, settings.FTPPORT}) {
            QVERIFY(value.isEmpty());
        }
        QCOMPARE(settings.ftpPort(), 21);
        QVERIFY(settings.databaseFile().isEmpty());
    }

    void changeSeenAtNextRead()
    {
        const QString path = write("[ov]\nIP=10.0.0.5\n");
        setSettingsFilePathForTesting(path);
        QCOMPARE(ReadSetting(QStringLiteral("IP")), QStringLiteral("10.0.0.5"));
        write("[ov]\nIP=10.0.0.6\n");
        QCOMPARE(ReadSetting(QStringLiteral("IP")), QStringLiteral("10.0.0.6"));
        QFile::remove(path);
        QCOMPARE(ReadSetting(QStringLiteral("IP")), QString());
    }

    void optionalKeys()
    {
        setSettingsFilePathForTesting(write("[ov]\nDBFILE=data/demo.db\nFTPPORT=2121\n"));
        Settings settings = Settings::read();
        QCOMPARE(settings.databaseFile(), m_dir.filePath(QStringLiteral("data/demo.db")));
        QCOMPARE(settings.ftpPort(), 2121);
        for (const char* bad : {"abc", "0", "70000", "-5"}) {
            settings.FTPPORT = QString::fromLatin1(bad);
            QCOMPARE(settings.ftpPort(), 21);
        }
    }

    // What the start-up says when ov.ini cannot tell where the database is: it names ov.ini and what is
    // wrong, never the Oracle driver.
    void connectionSettingsProblems_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("expected"); // a part of the message; empty: no problem

        QTest::newRow("empty file") << QByteArray() << "ov.ini boş";
        QTest::newRow("only blanks and a BOM") << QByteArray("\xEF\xBB\xBF \r\n\t\n") << "ov.ini boş";
        QTest::newRow("binary") << QByteArray("\x00\x01\x02[ov]\nIP=1\n\x00", 14) << "ov.ini metin değil";
        QTest::newRow("no section ov") << QByteArray("[db]\nIP=10.0.0.5\nSID=XE\n") << "[ov] bölümü yok";
        QTest::newRow("neither IP nor SID") << QByteArray("[ov]\nPORT=1521\n") << "IP ve SID yok, DBFILE de yok";
        QTest::newRow("no SID") << QByteArray("[ov]\nIP=10.0.0.5\nPORT=1521\n") << "SID yok, DBFILE de yok";
        QTest::newRow("no IP") << QByteArray("[ov]\nSID=XE\n") << ": IP yok, DBFILE de yok";
        QTest::newRow("empty values") << QByteArray("[ov]\nIP=\nSID=\nDBFILE=\n") << "IP ve SID yok";
        QTest::newRow("server address") << QByteArray("[ov]\nIP=10.0.0.5\nPORT=1521\nSID=XE\n") << "";
        QTest::newRow("server without port") << QByteArray("[ov]\nIP=10.0.0.5\nSID=XE\n") << "";
        QTest::newRow("embedded file only") << QByteArray("[ov]\nDBFILE=demo.db\n") << "";
        QTest::newRow("windows-1254 text") << QByteArray("[ov]\nUSER=\xDE\xFE\nDBFILE=a.db\n") << "";
    }

    void connectionSettingsProblems()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, expected);
        const QString path = write(file);
        const QString problem = connectionSettingsProblem(path);
        if (expected.isEmpty()) {
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
            return;
        }
        QVERIFY2(problem.contains(expected), qPrintable(problem));
        QVERIFY2(problem.contains(QLatin1String("ov.ini")) && problem.contains(QDir::toNativeSeparators(path)),
                 qPrintable(problem));
        QVERIFY(problem.endsWith(u'!'));
        QVERIFY(!problem.contains(QLatin1String("QOCI")) && !problem.contains(QStringLiteral("sürücü")));
    }

    // A folder, a pipe or a device named ov.ini is no settings file: read as missing, at once.
    void notARegularFileCountsAsMissing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("folder") << "folder";
#ifdef Q_OS_UNIX
        // Unix file kinds; Windows has no such names in a folder.
        QTest::newRow("pipe without a writer") << "pipe";
        QTest::newRow("device") << "device";
        QTest::newRow("dangling link") << "link";
#endif
    }

    void notARegularFileCountsAsMissing()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ov.ini"));
        const QByteArray native = QFile::encodeName(path);
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(path));
        } else if (kind == QLatin1String("pipe")) {
#ifdef Q_OS_UNIX
            QCOMPARE(::mkfifo(native.constData(), 0600), 0);
#endif
        } else if (kind == QLatin1String("device")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone.ini")), path));
        }
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(SettingsFile::read(path).state, SettingsFile::State::Missing);
        QCOMPARE(ReadSetting(path, QStringLiteral("ov"), QStringLiteral("IP")), QString());
        const QString problem = connectionSettingsProblem(path);
        QVERIFY2(problem.startsWith(QStringLiteral("Ayar dosyası ov.ini bulunamadı (")), qPrintable(problem));
        QVERIFY(clock.elapsed() < 2000);
    }

    // A file that exists but cannot be read says so with the system's reason.
    void unreadableFileNamesTheReason()
    {
#ifndef Q_OS_UNIX
        QSKIP("a file no one can read is made through /proc and Unix permissions");
#else
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ov.ini"));
        // Reading the process's own memory from its start fails for everyone, also for root.
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path));
        QCOMPARE(SettingsFile::read(path).state, SettingsFile::State::Unreadable);
        QString problem = connectionSettingsProblem(path);
        QVERIFY2(problem.startsWith(QStringLiteral("Ayar dosyası ov.ini okunamadı (")), qPrintable(problem));
        QVERIFY2(problem.contains(QLatin1String("): ")) && problem.endsWith(u'!'), qPrintable(problem));

        if (::geteuid() == 0) {
            return; // root reads a file without read permission
        }
        QFile::remove(path);
        const QString locked = write("[ov]\nIP=10.0.0.5\nSID=XE\n");
        QVERIFY(QFile::setPermissions(locked, QFileDevice::WriteOwner));
        problem = connectionSettingsProblem(locked);
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QVERIFY2(problem.contains(QLatin1String("Permission denied")), qPrintable(problem));
#endif
    }

    void updateServerFromTheSettings()
    {
        setSettingsFilePathForTesting(write("[ov]\nDBFILE=a.db\n"));
        update::UpdateServer server = Settings::read().updateServer();
        const update::UpdateServer builtIn;
        QCOMPARE(server.host, builtIn.host);
        QCOMPARE(server.port, 21);
        QCOMPARE(server.folder, QStringLiteral("/www/indir/arsiv/"));
        QCOMPARE(server.password, QStringLiteral("Qh3072"));

        setSettingsFilePathForTesting(
            write("[ov]\nUPDATEHOST=127.0.0.1\nUPDATEPORT=2121\nUPDATEFOLDER=/guncel/\nDBFILE=a.db\n"));
        server = Settings::read().updateServer();
        QCOMPARE(server.host, QStringLiteral("127.0.0.1"));
        QCOMPARE(server.port, 2121);
        QCOMPARE(server.folder, QStringLiteral("/guncel/"));
        QCOMPARE(server.user, builtIn.user);
        QCOMPARE(server.password, QStringLiteral("Qh3072"));

        setSettingsFilePathForTesting(write("[ov]\nUPDATEPORT=70000\n"));
        QCOMPARE(Settings::read().updateServer().port, 21);
    }

    void databaseAddressFromTheSettings()
    {
        setSettingsFilePathForTesting(
            write("[ov]\nIP=10.0.0.5\nPORT=2484\nSID=XE\nDRIVER=QODBC\nODBCDRIVER=Oracle 19\nPROTOCOL=TCPS\n"));
        const DatabaseAddress address = Settings::read().databaseAddress();
        QCOMPARE(address.ip, QStringLiteral("10.0.0.5"));
        QCOMPARE(address.driver, QStringLiteral("QODBC"));
        QCOMPARE(address.odbcDriver, QStringLiteral("Oracle 19"));
        QCOMPARE(address.protocol, QStringLiteral("TCPS"));
        QCOMPARE(
            route::oracleDescriptor(address.ip, address.port, address.sid, address.protocol),
            QStringLiteral("(DESCRIPTION=(ADDRESS=(PROTOCOL=TCPS)(HOST=10.0.0.5)(PORT=2484))(CONNECT_DATA=(SID=XE)))"));
    }

    void hugeFileDoesNotStopTheReader()
    {
        QByteArray huge("[ov]\nIP=1.2.3.4\n");
        huge.append(QByteArray(8 * 1024 * 1024, 'z'));
        const QString path = write(huge);
        QCOMPARE(ReadSetting(path, QStringLiteral("ov"), QStringLiteral("IP")), QStringLiteral("1.2.3.4"));
        QCOMPARE(ReadSetting(path, QStringLiteral("ov"), QStringLiteral("SID")), QString());
    }
};

QTEST_GUILESS_MAIN(SettingsTest)
#include "settings_test.moc"
