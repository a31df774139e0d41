#include "app/settings.h"
#include "common/textcodec.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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
