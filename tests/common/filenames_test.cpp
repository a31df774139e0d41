/*
 * Checks the file-name helpers against Windows naming rules and against real files. safeFileName
 * turns a base and a tail into one name: it escapes reserved device stems, replaces reserved
 * characters and leading or trailing dots and blanks, and cuts the base so the tail fits a byte
 * limit. safeFilePath puts that name in a folder, and the data-driven rows write real files to
 * prove the name on disk is the name returned. The path test also checks how a deep folder
 * shortens the name on Windows, while other systems keep the plain name.
 */
#include "common/filenames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using ruduzav::safeFileName;
using ruduzav::safeFilePath;

class FileNamesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowsRules_data();
    void windowsRules();
    void namesAreWrittenAsShown_data();
    void namesAreWrittenAsShown();
    void pathStaysOpenableByTheShell();
};

void FileNamesTest::windowsRules_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("tail");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "AYŞE_KAYA" << "_1.pdf" << "AYŞE_KAYA_1.pdf";
    // A device stem is escaped with a leading underscore, whatever its case, with or without an
    // extension.
    QTest::newRow("device name alone") << "CON" << "" << "_CON";
    QTest::newRow("device name, lower case") << "nul" << ".txt" << "_nul.txt";
    // A dot ends the device part even after blanks, so "AUX._KAYA" and "PRN  ._X" are escaped. A
    // longer stem such as CONSOLE, a separator other than a dot such as CON_1, or COM without a
    // digit stays as it is.
    QTest::newRow("device name before a dot") << "AUX._KAYA" << "_1.pdf" << "_AUX._KAYA_1.pdf";
    QTest::newRow("device name, blanks before the dot") << "PRN  ._X" << "_1.pdf" << "_PRN  ._X_1.pdf";
    QTest::newRow("numbered device") << "com7" << ".pdf" << "_com7.pdf";
    // A superscript digit after LPT counts as a device number here, just like an ASCII digit.
    QTest::newRow("numbered device, superscript") << "LPT\u00b9" << ".pdf" << "_LPT\u00b9.pdf";
    QTest::newRow("console device") << "CONOUT$" << ".pdf" << "_CONOUT$.pdf";
    QTest::newRow("device name inside a longer stem") << "CONSOLE" << ".pdf" << "CONSOLE.pdf";
    QTest::newRow("device name after a separator") << "CON" << "_1.pdf" << "CON_1.pdf";
    QTest::newRow("COM without a digit") << "COMX" << ".pdf" << "COMX.pdf";
    // Dots and blanks at the very end become underscores. A dot followed by the tail is no longer
    // at the end, so it stays and gives "Rapor..pdf".
    QTest::newRow("trailing dots and blanks") << "Rapor. ." << "" << "Rapor___";
    QTest::newRow("trailing dot before a tail") << "Rapor." << ".pdf" << "Rapor..pdf";
    // Leading dots are replaced one by one, so ".." becomes "__".
    QTest::newRow("leading dots") << "..x" << ".pdf" << "__x.pdf";
    QTest::newRow("reserved characters") << "a<b>c:d\"e|f?g*h\\i/j" << ".pdf" << "a_b_c_d_e_f_g_h_i_j.pdf";
    // Each Ş counts two bytes, so after the six bytes of "_9.pdf" the base keeps (MaxFileNameBytes
    // - 6) / 2 letters. Were the limit 255, that is 124 letters, with the odd byte unused.
    QTest::newRow("cut keeps the tail") << QString(300, u'Ş') << "_9.pdf"
                                        << QString((ruduzav::MaxFileNameBytes - 6) / 2, u'Ş') + "_9.pdf";
}

void FileNamesTest::windowsRules()
{
    QFETCH(QString, base);
    QFETCH(QString, tail);
    QFETCH(QString, name);
    QCOMPARE(safeFileName(base, tail), name);
}

void FileNamesTest::namesAreWrittenAsShown_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("tail");
    QTest::newRow("device name") << "NUL._ALİ" << "_5.pdf";
    QTest::newRow("device name with an extension") << "con" << ".pdf";
    QTest::newRow("numbered device") << "COM1" << "";
    QTest::newRow("trailing dots") << "VELİ.." << "";
    QTest::newRow("trailing blank") << "VELİ " << "";
}

// A name the file system would take for a device or silently rename would lose the report: the file written
// must be found in its folder under the name the program shows.
void FileNamesTest::namesAreWrittenAsShown()
{
    QFETCH(QString, base);
    QFETCH(QString, tail);
    QTemporaryDir folder;
    const QString path = safeFilePath(folder.path(), base, tail);
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    QCOMPARE(file.write("%PDF-1.4\n"), qint64(9));
    file.close();
    // QDir::Hidden is included so the listing is not filtered. Exactly one entry with the returned
    // name must exist, so a name the system maps to a device or trims shows up as a mismatch or an
    // empty folder.
    const QStringList files = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(files, QStringList{QFileInfo(path).fileName()});
    QFile back(path);
    QVERIFY(back.open(QIODevice::ReadOnly));
    QCOMPARE(back.readAll(), QByteArray("%PDF-1.4\n"));
}

void FileNamesTest::pathStaysOpenableByTheShell()
{
    QTemporaryDir root;
    // A folder deep enough that a full-length name would pass the shell's limit by far.
    QString folder = root.path();
    // Appending the segment until the folder passes 150 characters leaves too little room for a
    // 240-letter base under the shell's limit.
    while (folder.size() < 150) {
        folder += QStringLiteral("/Klasör_Çalışma");
    }
    QVERIFY(QDir().mkpath(folder));
    const QString base = QString(240, u'İ');
    const QString tail = QStringLiteral("_10452.pdf");
    const QString path = safeFilePath(folder, base, tail);
    // The cut falls on the base: the tail with the report number stays whole, and the file lands
    // directly in the folder given.
    QVERIFY(path.endsWith(tail));
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(folder).absoluteFilePath());
#ifdef Q_OS_WIN
    // On Windows the name is shortened so that the native path plus TemporarySuffixLength lands
    // exactly on MaxShellPathLength. Elsewhere no path limit applies and the name equals the
    // folder-free safeFileName.
    QCOMPARE(QDir::toNativeSeparators(path).size() + ruduzav::TemporarySuffixLength,
             qsizetype(ruduzav::MaxShellPathLength));
#else
    QCOMPARE(QFileInfo(path).fileName(), safeFileName(base, tail));
#endif
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    file.close();
    QVERIFY(QFileInfo::exists(path));

    // A folder that leaves no room keeps the tail whole rather than writing nothing.
    QString deep = root.path();
    while (deep.size() < 270) {
        deep += QStringLiteral("/abcdefghij");
    }
    // Past 270 characters the folder alone uses up the room, yet the name still ends in the whole
    // tail.
    QCOMPARE(QFileInfo(safeFilePath(deep, base, tail)).fileName().endsWith(tail), true);
}

QTEST_GUILESS_MAIN(FileNamesTest)
#include "filenames_test.moc"
