/*
 * Tests for a program's self-update: deriving file paths from the executable, planning a swap from
 * facts about a download, running that swap with rollback, clearing leftovers, checking ELF and PE
 * headers, installing with a start confirmation, and turning FTP and disk failures into Turkish
 * messages. Most tests follow the same path as the updater: updatePaths, then inspectDownload,
 * then planSwap, then runSwap or install. The filesystem tests work on an InstalledProgram folder
 * whose program reports "version 1". probeBytes(true) gives bytes that report "version 2", so each
 * test can tell which program ended up installed. Failures arrive as thrown Error values, and the
 * helpers below turn them into strings that the tests compare.
 */
#include "common/error.h"
#include "transfer/executablecheck.h"
#include "transfer/ftpfetch.h"
#include "transfer/updateplan.h"
#include "updatetestsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>

using namespace ruduzav;
using namespace ruduzav::update;
using ruduzav::test::fixtureBytes;
using ruduzav::test::InstalledProgram;
using ruduzav::test::probeBytes;
using ruduzav::test::ProgramName;
using ruduzav::test::readAll;
using ruduzav::test::Unconfirmed;
using ruduzav::test::unconfirmedProbeBytes;

// QTest::addColumn and QFETCH only accept types known to the meta-type system, so these two
// declarations let the plan table carry facts and step lists as columns.
Q_DECLARE_METATYPE(ruduzav::update::DownloadFacts)
Q_DECLARE_METATYPE(QList<ruduzav::update::SwapStep>)

namespace {

// Paths built from a fixed path and used only to build and compare plans; the plan tests create no
// files under it.
const UpdatePaths Paths = updatePaths(QStringLiteral("/opt/ov/RUduzav.exe"));

// Plants a download, a stale aside file or a leftover, and fails the current test if the file
// cannot be opened or fewer bytes are written than given.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

// Turns the Error thrown by runSwap into its message; an empty string means nothing was thrown, so
// a single QCOMPARE covers both success and an expected failure text.
QString swapError(const SwapPlan& plan, const UpdatePaths& paths)
{
    try {
        runSwap(plan, paths);
    } catch (const Error& error) {
        return error.message();
    }
    return {};
}

// Same as swapError, for install with its start-confirmation timeout in milliseconds.
QString installError(const SwapPlan& plan, const UpdatePaths& paths, int timeoutMs)
{
    try {
        install(plan, paths, timeoutMs);
    } catch (const Error& error) {
        return error.message();
    }
    return {};
}

/// The message of a failed update: the step, the reason and what became of the old program.
QString failed(const QString& step, const QString& reason,
               const QString& old = QStringLiteral("Eski program yerinde "
                                                   "duruyor"))
{
    // Every expected failure text in these tests is built here, so a change to the sentence around
    // step and reason needs one edit. The default third part says the old program is still in
    // place; rollback cases pass the text saying it was put back.
    return QStringLiteral("Güncelleme yapılamadı, %1 adımında hata: %2. %3, çalışmaya devam edebilirsiniz!")
        .arg(step, reason, old);
}

// The bytes are taken by value, so the fixture stays intact and each row gets its own copy; e.g.
// patched(program, 18, le16(183)) overwrites bytes 18 and 19 only.
QByteArray patched(QByteArray bytes, int offset, const QByteArray& with)
{
    bytes.replace(offset, with.size(), with);
    return bytes;
}

QByteArray le16(quint16 value)
{
    // ELF and PE header fields are little-endian: le16(0xAA64) gives the bytes 0x64, 0xAA.
    QByteArray bytes(2, '\0');
    bytes[0] = char(value & 0xFF);
    bytes[1] = char(value >> 8);
    return bytes;
}

QByteArray le32(quint32 value)
{
    // Low half first: le32(0x00012345) is le16(0x2345) + le16(0x0001), giving the bytes 45 23 01
    // 00.
    return le16(quint16(value & 0xFFFF)) + le16(quint16(value >> 16));
}

quint32 peOffset(const QByteArray& image)
{
    // Reads the PE header offset from the DOS header field at 0x3C, taking only its two low bytes;
    // the bytes 0x80 0x00 give 128.
    return quint8(image[0x3C]) | quint32(quint8(image[0x3D])) << 8;
}

} // namespace

// Each slot with a _data partner runs once per row of that table, fetching the row's columns by
// name.
class TestUpdatePlan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void paths_data();
    void paths();
    void plan_data();
    void plan();
    void swapInstallsDownload_data();
    void swapInstallsDownload();
    void failedStepRestoresExecutable_data();
    void failedStepRestoresExecutable();
    void refusedPlanTouchesNothing();
    void prepareClearsLeftovers();
    void prepareRefusesReadOnlyFolder();
    void elfCheck_data();
    void elfCheck();
    void peCheck_data();
    void peCheck();
    void downloadCheckOnThisPlatform_data();
    void downloadCheckOnThisPlatform();
    void installConfirmsOrRollsBack_data();
    void installConfirmsOrRollsBack();
    void realProgramConfirmsWithoutDisplay();
    void fetchFailureSpeaksTurkish_data();
    void fetchFailureSpeaksTurkish();
};

void TestUpdatePlan::paths_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("exeName");
    QTest::addColumn<QString>("download");
    QTest::addColumn<QString>("aside");

    // The download gets the .BAK name and the moved-aside program gets .TMP; the tests elsewhere
    // use these two names as they stand.
    QTest::newRow("windows name") << "/opt/ov/RUduzav.exe"
                                  << "RUduzav.exe"
                                  << "/opt/ov/RUduzav.BAK"
                                  << "/opt/ov/RUduzav.TMP";
    QTest::newRow("no extension") << "/opt/ov/RUduzav"
                                  << "RUduzav"
                                  << "/opt/ov/RUduzav.BAK"
                                  << "/opt/ov/RUduzav.TMP";
    // A dot in a folder name must not be taken for the program's extension.
    QTest::newRow("dot in the folder") << "/opt/ov-2.1/RUduzav"
                                       << "RUduzav"
                                       << "/opt/ov-2.1/RUduzav.BAK"
                                       << "/opt/ov-2.1/RUduzav.TMP";
    // The download name drops only the last extension (RUduzav.v2.BAK), while the aside name is
    // expected as RUduzav.TMP.
    QTest::newRow("only the last extension") << "/opt/ov/RUduzav.v2.exe"
                                             << "RUduzav.v2.exe"
                                             << "/opt/ov/RUduzav.v2.BAK"
                                             << "/opt/ov/RUduzav.TMP";
    // A bare name resolves against the current directory, which is why the expected values are
    // built with QDir::current().
    QTest::newRow("relative path is made absolute")
        << "RUduzav"
        << "RUduzav" << QDir::current().filePath("RUduzav.BAK") << QDir::current().filePath("RUduzav.TMP");
}

void TestUpdatePlan::paths()
{
    QFETCH(QString, executable);
    const UpdatePaths paths = updatePaths(executable);
    QTEST(paths.exeName, "exeName");
    // On Windows a path from the root is on the current drive.
    QFETCH(QString, download);
    QFETCH(QString, aside);
    // Both sides go through absoluteFilePath, so what is compared is the same normalised form on
    // every platform; folder is the executable's absolute directory.
    QCOMPARE(paths.download, QFileInfo(download).absoluteFilePath());
    QCOMPARE(paths.aside, QFileInfo(aside).absoluteFilePath());
    QCOMPARE(paths.executable, QFileInfo(executable).absoluteFilePath());
    QCOMPARE(paths.folder, QFileInfo(executable).absolutePath());
}

void TestUpdatePlan::plan_data()
{
    // By position, DownloadFacts holds whether the download exists, its size on disk, the size the
    // server reported (-1 when unknown) and whether an aside file already exists, as the rows
    // below bear out.
    QTest::addColumn<DownloadFacts>("facts");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QList<SwapStep>>("steps");

    using A = SwapStep::Action;
    // The running program is renamed aside (Windows cannot overwrite it but can rename it), the download
    // takes its name; the aside file stays until the new program has confirmed.
    const QList<SwapStep> swap{
        {A::Rename, Paths.executable, Paths.aside},
        {A::Rename, Paths.download, Paths.executable},
        {A::CopyPermissions, Paths.aside, Paths.executable},
    };
    // A stale aside file gets a Remove step ahead of the swap, because a rename onto an existing
    // name fails, as the breakStep 0 case shows.
    QList<SwapStep> clearingFirst{{A::Remove, Paths.aside, {}}};
    clearingFirst += swap;

    // An accepted plan has an empty refusal and lists exactly the three swap steps.
    QTest::newRow("complete download") << DownloadFacts{true, 5000, 5000, false} << QString() << swap;
    QTest::newRow("size unknown, not empty") << DownloadFacts{true, 5000, -1, false} << QString() << swap;
    QTest::newRow("stale TMP is removed first") << DownloadFacts{true, 5000, 5000, true} << QString() << clearingFirst;
    // A refused plan carries its reason as the refusal and has no steps at all.
    QTest::newRow("nothing downloaded") << DownloadFacts{false, 0, 5000, false}
                                        << "indirilen dosya program klasöründe yok" << QList<SwapStep>();
    QTest::newRow("empty download") << DownloadFacts{true, 0, 0, false} << "sunucudaki güncelleme dosyası boş"
                                    << QList<SwapStep>();
    // Emptiness wins over a stale aside: with the fourth field true the plan still refuses and
    // lists no Remove step.
    QTest::newRow("empty, size unknown") << DownloadFacts{true, 0, -1, true} << "sunucudaki güncelleme dosyası boş"
                                         << QList<SwapStep>();
    // Any mismatch between the reported and the received size refuses, whether shorter or longer,
    // and the text carries both counts: 5000 reported, 4999 received.
    QTest::newRow("shorter than reported")
        << DownloadFacts{true, 4999, 5000, false} << "dosya eksik indirildi, sunucu 5000 bayt bildirdi, 4999 bayt geldi"
        << QList<SwapStep>();
    QTest::newRow("longer than reported")
        << DownloadFacts{true, 5001, 5000, false} << "dosya eksik indirildi, sunucu 5000 bayt bildirdi, 5001 bayt geldi"
        << QList<SwapStep>();
    // 5,000,000,000 is above 2^32 (4,294,967,296), so the sizes must be compared without 32-bit
    // truncation.
    QTest::newRow("beyond 4 GiB") << DownloadFacts{true, 5'000'000'000LL, 5'000'000'000LL, false} << QString() << swap;
}

void TestUpdatePlan::plan()
{
    QFETCH(DownloadFacts, facts);
    QFETCH(QString, refusal);
    QFETCH(QList<SwapStep>, steps);
    // The plan is built from the facts alone; nothing exists on disk under these paths.
    const SwapPlan plan = planSwap(Paths, facts);
    QCOMPARE(plan.refusal, refusal);
    QCOMPARE(plan.steps, steps);
}

void TestUpdatePlan::swapInstallsDownload_data()
{
    QTest::addColumn<bool>("staleAside");
    QTest::newRow("clean folder") << false;
    QTest::newRow("stale TMP") << true;
}

void TestUpdatePlan::swapInstallsDownload()
{
    QFETCH(bool, staleAside);
    InstalledProgram program;
    QVERIFY(program.isValid());
    const UpdatePaths paths = updatePaths(program.executable());
    // Version-2 bytes are placed under the download name, beside the installed version-1 program.
    writeFile(paths.download, probeBytes(true));
    if (staleAside) {
        writeFile(paths.aside, "an old program");
    }

    // The reported size passed equals the bytes written, so the size check passes and only the
    // stale aside can change the plan.
    const SwapPlan plan = planSwap(paths, inspectDownload(paths, probeBytes(true).size()));
    QVERIFY(plan.refusal.isEmpty());
    QCOMPARE(swapError(plan, paths), QString());

    QCOMPARE(readAll(program.executable()), probeBytes(true));
    // The download was written as a plain file, so this shows that the CopyPermissions step put
    // the old program's execute permission on it.
    QVERIFY(program.isExecutable());
    QCOMPARE(program.runReportedVersion(), QStringLiteral("version 2"));
    // The download took the program's name; the old program waits aside until the new one has confirmed.
    QCOMPARE(program.entries(), (QStringList{ProgramName, QStringLiteral("RUduzav.TMP")}));
    QCOMPARE(readAll(paths.aside), probeBytes(false));
}

void TestUpdatePlan::failedStepRestoresExecutable_data()
{
    // breakStep is the index of the plan step made to fail; -1 stands for the Remove step that a
    // stale aside adds.
    QTest::addColumn<int>("breakStep");
    QTest::addColumn<QString>("message");

    // The step of the plan that is made to fail, and what the user reads.
    const QString swapStep = QStringLiteral("programı değiştirme");
    // Steps 1 and 2 fail after the program has been moved aside, so the message says it was put
    // back; steps 0 and -1 fail before it moved and keep the default text.
    QTest::newRow("renaming the download")
        << 1
        << failed(swapStep, QStringLiteral("RUduzav.BAK dosyası %1 adına taşınamadı").arg(ProgramName),
                  QStringLiteral("Eski program geri kondu"));
    QTest::newRow("permissions of the new file")
        << 2
        << failed(swapStep, QStringLiteral("%1 dosyasına çalıştırma izni verilemedi").arg(ProgramName),
                  QStringLiteral("Eski program geri kondu"));
    QTest::newRow("moving the program aside")
        << 0 << failed(swapStep, QStringLiteral("%1 dosyası RUduzav.TMP adına taşınamadı").arg(ProgramName));
    QTest::newRow("stale TMP that will not go") << -1 << failed(swapStep, QStringLiteral("RUduzav.TMP silinemedi"));
}

void TestUpdatePlan::failedStepRestoresExecutable()
{
    QFETCH(int, breakStep);
    QFETCH(QString, message);
    InstalledProgram program;
    QVERIFY(program.isValid());
    const UpdatePaths paths = updatePaths(program.executable());
    writeFile(paths.download, probeBytes(true));
    // A reported size of -1 means unknown, so the download only has to be non-empty.
    SwapPlan plan = planSwap(paths, inspectDownload(paths, -1));
    // No aside file exists yet, so the plan has just the rename, rename and CopyPermissions steps.
    QCOMPARE(plan.steps.size(), 3);

    const QString elsewhere = QDir(program.folder()).filePath(QStringLiteral("missing/none"));
    if (breakStep == -1) {
        // A non-empty folder under the TMP name cannot be removed by a file delete.
        QVERIFY(QDir().mkpath(QDir(paths.aside).filePath(QStringLiteral("inner"))));
        // Replanned because the aside name now exists: the plan gains a leading Remove step, which
        // then fails because a file delete cannot remove a non-empty directory.
        plan = planSwap(paths, inspectDownload(paths, -1));
        QCOMPARE(plan.steps.first().action, SwapStep::Action::Remove);
    } else if (breakStep == 0) {
        writeFile(paths.aside, "appeared after planning"); // a rename does not replace a file
    } else if (breakStep == 1) {
        QVERIFY(QFile::remove(paths.download)); // gone between planning and renaming
    } else {
        // Only breakStep 2 reaches here: CopyPermissions is pointed at a path that does not exist,
        // so it fails after both renames have taken place.
        plan.steps[breakStep].source = elsewhere;
    }

    QCOMPARE(swapError(plan, paths), message);
    // Whatever step broke, the original version-1 bytes are back under the executable name, still
    // executable and still starting.
    QCOMPARE(readAll(program.executable()), probeBytes(false));
    QVERIFY(program.isExecutable());
    QCOMPARE(program.runReportedVersion(), QStringLiteral("version 1"));
    // The aside name survives only when breakStep <= 0: at -1 it is the blocking directory, at 0
    // the planted file; at 1 and 2 the rollback moved it back to the executable name.
    QCOMPARE(QFileInfo::exists(paths.aside), breakStep <= 0);
}

void TestUpdatePlan::refusedPlanTouchesNothing()
{
    InstalledProgram program;
    QVERIFY(program.isValid());
    const UpdatePaths paths = updatePaths(program.executable());
    writeFile(paths.download, QByteArray());
    // An empty download with a reported size of 0 is refused during planning.
    const SwapPlan plan = planSwap(paths, inspectDownload(paths, 0));
    QVERIFY(!plan.refusal.isEmpty());
    // runSwap still throws for a refused plan, under the check step and with the plan's own
    // reason.
    QCOMPARE(swapError(plan, paths), failed(QStringLiteral("denetleme"), plan.refusal));
    QCOMPARE(readAll(program.executable()), probeBytes(false));
    // Nothing was removed either: the empty download is still listed beside the program.
    QCOMPARE(program.entries(), (QStringList{ProgramName, QStringLiteral("RUduzav.BAK")}));
}

void TestUpdatePlan::prepareClearsLeftovers()
{
    InstalledProgram program;
    QVERIFY(program.isValid());
    const UpdatePaths paths = updatePaths(program.executable());
    writeFile(paths.download, "half a download");
    writeFile(paths.aside, "the program of an earlier update");
    writeFile(paths.signature, "the signature of an earlier update");
    // prepareFolder removes the partial download, the old aside program and the old signature, and
    // leaves the installed program working.
    prepareFolder(paths);
    QCOMPARE(program.entries(), QStringList{ProgramName});
    QCOMPARE(program.runReportedVersion(), QStringLiteral("version 1"));
}

void TestUpdatePlan::prepareRefusesReadOnlyFolder()
{
    InstalledProgram program;
    QVERIFY(program.isValid());
    const UpdatePaths paths = updatePaths(program.executable());
    writeFile(paths.download, "half a download");
    QString message;
    {
        // The guard lives in its own block, so it leaves scope before the assertions below and
        // before InstalledProgram is destroyed.
        test::ReadOnlyFolder readOnly(program.folder());
        if (!readOnly.isActive()) {
            QSKIP("this system cannot make a folder read-only for this user");
        }
        try {
            prepareFolder(paths);
        } catch (const Error& error) {
            message = error.message();
        }
    }
    // The system's own error text follows the colon, so only the start and the end of the message
    // are checked; the folder appears with native separators.
    QVERIFY2(
        message.startsWith(QStringLiteral("Güncelleme yapılamadı, diske yazma adımında hata: program klasörüne (%1) "
                                          "yazılamıyor: ")
                               .arg(QDir::toNativeSeparators(program.folder()))),
        qPrintable(message));
    QVERIFY(message.endsWith(QStringLiteral("Eski program yerinde duruyor, çalışmaya devam edebilirsiniz!")));
    // A refused preparation deletes nothing: the partial download is still there.
    QCOMPARE(program.entries(), (QStringList{ProgramName, QStringLiteral("RUduzav.BAK")}));
}

void TestUpdatePlan::elfCheck_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("problem"); // empty: a program; otherwise what the reason starts with

    // A static x86-64 program of a few kilobytes, its section table at the end of the file.
    const QByteArray program = fixtureBytes(QStringLiteral("tiny-linux-x86_64"));
    // A size check so that a missing or empty fixture fails here, rather than making the
    // truncation rows meaningless.
    QVERIFY(program.size() > 1000);
    const QString cut = QStringLiteral("indirilen program eksik ya da bozuk: ");

    QTest::newRow("complete program") << program << QString();
    QTest::newRow("with bytes after its end") << program + QByteArray(100, 'x') << QString();
    // The fixture's section table lies at the end of the file, so dropping one byte trips the
    // section-table check, whose text includes the shortened size.
    QTest::newRow("one byte short")
        << program.left(program.size() - 1)
        << cut + QStringLiteral("bölüm tablosu dosyanın sonunu aşıyor (dosya %1 bayt)").arg(program.size() - 1);
    // Only the common prefix is expected, because which table runs past the end first depends on
    // where the cut falls.
    QTest::newRow("cut in half") << program.left(program.size() / 2) << cut;
    // 64 bytes is the ELF64 file header alone, so the program header table it points to already
    // lies past the end.
    QTest::newRow("header only") << program.left(64)
                                 << cut + QStringLiteral("program başlıkları dosyanın sonunu aşıyor (dosya 64 bayt)");
    // Offset 18 is e_machine; 183 is the ELF code for AArch64, which the message names ARM64.
    QTest::newRow("for another processor")
        << patched(program, 18, le16(183))
        << QStringLiteral("indirilen program başka bir işlemci için (ARM64), bu bilgisayar x86-64 program ister");
    // Offset 4 is EI_CLASS, where 1 marks a 32-bit file.
    QTest::newRow("32-bit") << patched(program, 4, QByteArray(1, char(1)))
                            << QStringLiteral("indirilen program 32 bitlik, bu bilgisayarda 64 bitlik program gerekir");
    // Offset 16 is e_type: 3 is a shared object and 1 a relocatable object, whose type number the
    // message shows.
    QTest::newRow("shared library") << patched(program, 16, le16(3))
                                    << QStringLiteral("indirilen dosya bir kitaplık, program değil");
    QTest::newRow("object file") << patched(program, 16, le16(1))
                                 << QStringLiteral("indirilen dosya çalıştırılabilir bir program değil (ELF türü 1)");
    // Text, a PE image and unrecognised bytes each get their own wording, so the check tells them
    // apart before any ELF field is read.
    QTest::newRow("40-byte web page") << QByteArray("<html><body>Bakimda</body></html>\r\n\r\n\r\n")
                                      << QStringLiteral(
                                             "indirilen dosya bir program değil, bir metin ya da web sayfası");
    QTest::newRow("Windows program") << fixtureBytes(QStringLiteral("tiny-win64.exe"))
                                     << QStringLiteral(
                                            "indirilen dosya bir Windows programı, bu bilgisayarda çalışmaz");
    QTest::newRow("binary noise") << QByteArray("\x01\x02\x03\xff\x00\x10", 6)
                                  << QStringLiteral("indirilen dosya bir program değil");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("indirilen dosya boş");
}

void TestUpdatePlan::elfCheck()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);
    // ElfTarget{62, true} asks for x86-64 (ELF machine 62) in 64-bit form, so the expectations
    // hold on any host.
    const QString found =
        elfProblem(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(), ElfTarget{62, true});
    if (problem.isEmpty()) {
        QCOMPARE(found, QString());
    } else {
        // Rows give only the start of the reason; QVERIFY2 prints the full text when it does not
        // match.
        QVERIFY2(found.startsWith(problem), qPrintable(found));
    }
}

void TestUpdatePlan::peCheck_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("problem"); // empty: a program; otherwise what the reason starts with

    // A Windows GUI program of 3.5 kB (PE32+, x86-64) built by MinGW-w64.
    const QByteArray program = fixtureBytes(QStringLiteral("tiny-win64.exe"));
    QVERIFY(program.size() > 1000);
    const quint32 pe = peOffset(program);
    // The optional header follows the 4-byte PE signature and the 20-byte COFF header; from pe,
    // machine is at +4, section count at +6 and characteristics at +22.
    const quint32 optional = pe + 24;
    const QString cut = QStringLiteral("indirilen program eksik ya da bozuk: ");
    // The current characteristics are read so that the DLL row can OR in 0x2000 and keep the other
    // flags.
    const quint16 characteristics = quint16(quint8(program[pe + 22]) | quint8(program[pe + 23]) << 8);

    QTest::newRow("complete program") << program << QString();
    QTest::newRow("one byte short") << program.left(program.size() - 1) << cut;
    // 0x400 keeps all headers but cuts the sections, while 0x100 cuts inside the headers, so only
    // the latter names the optional header.
    QTest::newRow("headers only") << program.left(0x400) << cut;
    QTest::newRow("cut inside the headers")
        << program.left(0x100) << cut + QStringLiteral("isteğe bağlı başlık dosyanın sonunu aşıyor");
    // The header offset is set to the file size, so it points just past the end.
    QTest::newRow("header pointer beyond the file")
        << patched(program, 0x3C, le32(quint32(program.size()))) << cut + QStringLiteral("PE başlığı");
    // Replacing the PE signature with NE marks an older executable format, reported as a DOS
    // program.
    QTest::newRow("DOS program") << patched(program, int(pe), QByteArray("NE\0\0", 4))
                                 << QStringLiteral(
                                        "indirilen dosya bir Windows programı değil (eski bir DOS programı)");
    // 0xAA64 is the ARM64 machine code; the message shows it in lowercase hex.
    QTest::newRow("for another processor") << patched(program, int(pe + 4), le16(0xAA64))
                                           << QStringLiteral("indirilen program başka bir işlemci için (Windows makine "
                                                             "kodu 0xaa64), x86-64 program gerekir");
    // 0x10B is the PE32 optional-header magic, which marks a 32-bit image.
    QTest::newRow("32-bit") << patched(program, int(optional), le16(0x10B))
                            << QStringLiteral("indirilen program 32 bitlik, bu bilgisayarda 64 bitlik program gerekir");
    QTest::newRow("DLL") << patched(program, int(pe + 22), le16(characteristics | 0x2000))
                         << QStringLiteral("indirilen dosya bir kitaplık (DLL), program değil");
    // In a PE32+ optional header the subsystem sits at +68, and 1 is the native subsystem.
    QTest::newRow("driver subsystem") << patched(program, int(optional + 68), le16(1))
                                      << QStringLiteral(
                                             "indirilen dosya masaüstünde çalışan bir program değil (alt sistem 1)");
    // Zero sections is called broken, while 30 sections make the table disagree with the header
    // size.
    QTest::newRow("no sections") << patched(program, int(pe + 6), le16(0))
                                 << QStringLiteral("indirilen programın bölüm tablosu bozuk");
    QTest::newRow("section table beyond the headers")
        << patched(program, int(pe + 6), le16(30))
        << QStringLiteral("indirilen programın bölüm tablosu başlıklarla uyuşmuyor");
    QTest::newRow("Linux program") << fixtureBytes(QStringLiteral("tiny-linux-x86_64"))
                                   << QStringLiteral("indirilen dosya bir Linux programı, bu bilgisayarda çalışmaz");
    QTest::newRow("web page") << QByteArray("<!DOCTYPE html>\n<title>404</title>\n")
                              << QStringLiteral("indirilen dosya bir program değil, bir metin ya da web sayfası");
}

void TestUpdatePlan::peCheck()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);
    const QString found = peProblem(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size());
    if (problem.isEmpty()) {
        QCOMPARE(found, QString());
    } else {
        QVERIFY2(found.startsWith(problem), qPrintable(found));
    }
}

void TestUpdatePlan::downloadCheckOnThisPlatform_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("problem"); // empty: installable; otherwise what the reason starts with

    // probeBytes(true) is built for this machine, so the platform check must accept it as
    // installable.
    const QByteArray program = probeBytes(true);
    QTest::newRow("the new program") << program << QString();
    QTest::newRow("the new program cut in half")
        << program.left(program.size() / 2) << QStringLiteral("indirilen program eksik ya da bozuk: ");
    QTest::newRow("the new program less its last byte")
        << program.left(program.size() - 1) << QStringLiteral("indirilen program eksik ya da bozuk: ");
    // The build supplies a shared library for this same machine, which must be refused as a
    // library, not as a foreign program.
    QTest::newRow("a library of the same machine")
        << readAll(QStringLiteral(UPDATE_SHARED_LIBRARY)) << QStringLiteral("indirilen dosya bir kitaplık");
    QTest::newRow("a web page") << QByteArray("<html><body>Sayfa bulunamadı</body></html>")
                                << QStringLiteral("indirilen dosya bir program değil, bir metin ya da web sayfası");
#ifdef Q_OS_WIN
    QTest::newRow("a program for the other platform")
        << fixtureBytes(QStringLiteral("tiny-linux-x86_64")) << QStringLiteral("indirilen dosya bir Linux programı");
#else
    QTest::newRow("a program for the other platform")
        << fixtureBytes(QStringLiteral("tiny-win64.exe")) << QStringLiteral("indirilen dosya bir Windows programı");
#endif
}

void TestUpdatePlan::downloadCheckOnThisPlatform()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);
    InstalledProgram program;
    QVERIFY(program.isValid());
    const UpdatePaths paths = updatePaths(program.executable());
    writeFile(paths.download, bytes);
    // The problem is read from the file at paths.download, just as install would see it.
    const QString found = downloadProblem(paths, {});
    if (problem.isEmpty()) {
        QCOMPARE(found, QString());
    } else {
        QVERIFY2(found.startsWith(problem), qPrintable(found));
    }
}

void TestUpdatePlan::installConfirmsOrRollsBack_data()
{
    QTest::addColumn<QByteArray>("published");
    QTest::addColumn<QString>("message"); // empty: installed
    QTest::addColumn<QString>("runs");    // what the program in the folder reports afterwards

    const QString start = QStringLiteral("yeni programı başlatma");
    const QString putBack = QStringLiteral("Eski program geri kondu");
    // The unconfirmed probes exit 0 without reporting, never finish, or crash; each one must lead
    // to a rollback.
    QTest::newRow("confirms") << probeBytes(true) << QString() << "version 2";
    QTest::newRow("ends without answering")
        << unconfirmedProbeBytes(Unconfirmed::Silent)
        << failed(start, QStringLiteral("yeni program çalıştığını bildirmedi (çıkış kodu 0)"), putBack) << "version 1";
    // Install gets a 1500 ms timeout below, and the expected text names 2 seconds.
    QTest::newRow("hangs") << unconfirmedProbeBytes(Unconfirmed::Hang)
                           << failed(start, QStringLiteral("yeni program 2 saniye içinde çalıştığını bildirmedi"),
                                     putBack)
                           << "version 1";
    QTest::newRow("crashes") << unconfirmedProbeBytes(Unconfirmed::Crash)
                             << failed(start, QStringLiteral("yeni program açılırken çöktü"), putBack) << "version 1";
}

void TestUpdatePlan::installConfirmsOrRollsBack()
{
    QFETCH(QByteArray, published);
    QFETCH(QString, message);
    QVERIFY(!published.isEmpty());
    InstalledProgram program;
    QVERIFY(program.isValid());
    const UpdatePaths paths = updatePaths(program.executable());
    writeFile(paths.download, published);
    // Each published file passes the header check, so any failure comes from starting it, not from
    // its format.
    QCOMPARE(downloadProblem(paths, {}), QString());
    const SwapPlan plan = planSwap(paths, inspectDownload(paths, published.size()));

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(installError(plan, paths, 1500), message);
    // The bound covers starting the probe and rolling back, and fails if install waited on a hung
    // program without limit.
    QVERIFY(clock.elapsed() < 12000); // a program that hangs is not waited for

    // Either way the folder holds one program, which starts; nothing of the update is left.
    QTEST(program.runReportedVersion(), "runs");
    QVERIFY(program.isExecutable());
    QCOMPARE(program.entries(), QStringList{ProgramName});
    // On success the published bytes are installed; on failure the version-1 bytes are back, and
    // in both cases the download and aside names are gone.
    QCOMPARE(readAll(program.executable()), message.isEmpty() ? published : probeBytes(false));
}

void TestUpdatePlan::realProgramConfirmsWithoutDisplay()
{
    // The program itself, as the update starts it: no display, no settings file, no database beside it.
    QTemporaryDir folder;
#ifdef Q_OS_WIN
    // The libraries it needs lie beside it where it was built.
    const QString program = QStringLiteral(UPDATE_REAL_PROGRAM);
#else
    // Outside Windows the program is copied with its permission bits into an empty temporary
    // folder, so it runs and any file it writes would show up there.
    const QString program = folder.filePath(ProgramName);
    QVERIFY(QFile::copy(QStringLiteral(UPDATE_REAL_PROGRAM), program));
    QVERIFY(QFile::setPermissions(program, QFile::permissions(QStringLiteral(UPDATE_REAL_PROGRAM))));
#endif
    // The values are saved for restoring; DISPLAY is only put back if it was set.
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    // With both display variables unset and the xcb platform forced, a normal GUI start finds no
    // display, so the confirmation must work without one.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QElapsedTimer clock;
    clock.start();
    const QString problem = confirmStarts(program, 8000);
    // The limit passed is 8000 ms, but the assertion below asks for under 5000 ms, so a slow start
    // fails even when it confirms.
    const qint64 took = clock.elapsed();
    // The environment is restored before any comparison, because a failing QCOMPARE returns at
    // once and would leave later tests without a display.
    if (!display.isNull()) {
        qputenv("DISPLAY", display);
    }
    qputenv("QT_QPA_PLATFORM", platform);
    QCOMPARE(problem, QString());
    QVERIFY2(took < 5000, qPrintable(QString::number(took)));
#ifndef Q_OS_WIN
    // It wrote nothing into its folder (no settings, no database, no layout).
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{ProgramName});
#endif
}

void TestUpdatePlan::fetchFailureSpeaksTurkish_data()
{
    QTest::addColumn<int>("stage");
    QTest::addColumn<int>("reply");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    using Stage = FtpError::Stage;
    const QString connect = QStringLiteral("sunucuya bağlanma");
    const QString find = QStringLiteral("dosyayı bulma");
    const QString download = QStringLiteral("indirme");
    // Stage is stored as an int because only DownloadFacts and the step list are declared as
    // meta-types, and it is cast back when fetched.
    QTest::newRow("server down") << int(Stage::Connect) << 0
                                 << "Failed to connect to 127.0.0.1 port 2123 after 0 ms: Connection refused"
                                 << failed(connect,
                                           "güncelleme sunucusuna (127.0.0.1:2123) bağlanılamadı, sunucu kapalı "
                                           "ya da ağ bağlantısı yok");
    QTest::newRow("unknown host") << int(Stage::Connect) << 0 << "Could not resolve host: guncelleme.example"
                                  << failed(connect, "güncelleme sunucusunun adı (127.0.0.1) bulunamadı, ağ "
                                                     "bağlantısını denetleyiniz");
    QTest::newRow("silent server") << int(Stage::Connect) << 0 << "Connection timed out after 60001 milliseconds"
                                   << failed(connect, "güncelleme sunucusu (127.0.0.1:2123) yanıt vermedi");
    // Reply 530 gives the plain refusal; the next row shows that any other reply code gets the
    // server's reply appended.
    QTest::newRow("account refused") << int(Stage::LogOn) << 530 << "530 Authentication failed."
                                     << failed(connect, "güncelleme sunucusu programın hesabını (ruduzavguncel) kabul "
                                                        "etmedi");
    QTest::newRow("account refused, other reply")
        << int(Stage::LogOn) << 421 << "421 Too many connections."
        << failed(connect, "güncelleme sunucusu programın hesabını (ruduzavguncel) kabul etmedi (sunucunun yanıtı: 421 "
                           "Too many connections.)");
    // A 550 reply maps to a missing folder or a missing file according to the stage; a 450 reply
    // on the file tells the user to retry later.
    QTest::newRow("folder missing") << int(Stage::Folder) << 550 << "550 No such file or directory."
                                    << failed(find, "güncelleme klasörü (/guncel/) sunucuda bulunamadı");
    QTest::newRow("file missing") << int(Stage::File) << 550 << "550 /guncel/RUduzav is not retrievable."
                                  << failed(find, "güncelleme dosyası (RUduzav) sunucunun /guncel/ klasöründe yok ya "
                                                  "da okunamıyor");
    QTest::newRow("file busy") << int(Stage::File) << 450 << "450 File unavailable, try again later."
                               << failed(find, "sunucu güncelleme dosyasını (RUduzav) şu an vermiyor, biraz sonra "
                                               "yeniden deneyiniz");
    // The count of missing bytes, 1868029, is carried over from the transfer text into the
    // message.
    QTest::newRow("broken transfer") << int(Stage::Transfer) << 0
                                     << "transfer closed with 1868029 bytes remaining to read"
                                     << failed(download, "bağlantı indirme bitmeden kesildi, dosyanın 1868029 baytı "
                                                         "gelmedi");
    QTest::newRow("stalled transfer") << int(Stage::Transfer) << 0
                                      << "Transfer stalled: no data received for 60 seconds"
                                      << failed(download, "sunucudan 60 saniye boyunca veri gelmedi, indirme kesildi");
}

void TestUpdatePlan::fetchFailureSpeaksTurkish()
{
    QFETCH(int, stage);
    QFETCH(int, reply);
    QFETCH(QString, text);
    UpdateServer server;
    server.host = QStringLiteral("127.0.0.1");
    server.port = 2123;
    server.folder = QStringLiteral("/guncel/");
    const UpdateFailure failure =
        fetchFailure(FtpError(FtpError::Stage(stage), reply, text), server, QStringLiteral("RUduzav"));
    QTEST(failure.message(), "message");

    // A full disk names the folder and says what happened in Turkish, whatever language the system's own text
    // is in: by the error number where there is one.
    const QString full = failed(QStringLiteral("diske yazma"),
                                QStringLiteral("indirilen dosya program klasörüne (%1) yazılamadı, diskte yer kalmadı")
                                    .arg(QDir::toNativeSeparators(QStringLiteral("/opt/ov"))));
    // The same full-disk message is expected from English text with no error number, from Turkish
    // system text with ENOSPC, and from a Windows-style wording.
    QCOMPARE(writeFailure(QStringLiteral("No space left on device"), QStringLiteral("/opt/ov")).message(), full);
    QCOMPARE(writeFailure(QStringLiteral("Aygıt üzerinde boş yer yok"), QStringLiteral("/opt/ov"), ENOSPC).message(),
             full);
    QCOMPARE(
        writeFailure(QStringLiteral("There is not enough space on the disk."), QStringLiteral("/opt/ov")).message(),
        full);
}

// Runs the suite under a QCoreApplication, with no GUI application object.
QTEST_GUILESS_MAIN(TestUpdatePlan)
#include "tst_updateplan.moc"
