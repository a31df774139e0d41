#include "common/error.h"
#include "transfer/updateplan.h"
#include "updatetestsupport.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace ruduzav;
using namespace ruduzav::update;
using ruduzav::test::InstalledProgram;
using ruduzav::test::probeBytes;
using ruduzav::test::readAll;

Q_DECLARE_METATYPE(ruduzav::update::DownloadFacts)
Q_DECLARE_METATYPE(QList<ruduzav::update::SwapStep>)

namespace {

const UpdatePaths Paths = updatePaths(QStringLiteral("/opt/ov/RUduzav.exe"));

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

QString swapError(const SwapPlan& plan, const UpdatePaths& paths)
{
    try {
        runSwap(plan, paths);
    } catch (const Error& error) {
        return error.message();
    }
    return {};
}

} // namespace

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
};

void TestUpdatePlan::paths_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("exeName");
    QTest::addColumn<QString>("download");
    QTest::addColumn<QString>("aside");

    QTest::newRow("windows name") << "/opt/ov/RUduzav.exe"
                                  << "RUduzav.exe"
                                  << "/opt/ov/RUduzav.BAK"
                                  << "/opt/ov/RUduzav.TMP";
    QTest::newRow("no extension") << "/opt/ov/RUduzav"
                                  << "RUduzav"
                                  << "/opt/ov/RUduzav.BAK"
                                  << "/opt/ov/RUduzav.TMP";
    QTest::newRow("dot in the folder") << "/opt/ov-2.1/RUduzav"
                                       << "RUduzav"
                                       << "/opt/ov-2.1/RUduzav.BAK"
                                       << "/opt/ov-2.1/RUduzav.TMP";
    QTest::newRow("only the last extension") << "/opt/ov/RUduzav.v2.exe"
                                             << "RUduzav.v2.exe"
                                             << "/opt/ov/RUduzav.v2.BAK"
                                             << "/opt/ov/RUduzav.TMP";
    QTest::newRow("relative path is made absolute")
        << "RUduzav"
        << "RUduzav" << QDir::current().filePath("RUduzav.BAK") << QDir::current().filePath("RUduzav.TMP");
}

void TestUpdatePlan::paths()
{
    QFETCH(QString, executable);
    const UpdatePaths paths = updatePaths(executable);
    QTEST(paths.exeName, "exeName");
    QTEST(paths.download, "download");
    QTEST(paths.aside, "aside");
    QCOMPARE(paths.executable, QFileInfo(executable).absoluteFilePath());
    QCOMPARE(paths.folder, QFileInfo(executable).absolutePath());
}

void TestUpdatePlan::plan_data()
{
    QTest::addColumn<DownloadFacts>("facts");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QList<SwapStep>>("steps");

    using A = SwapStep::Action;
    const QList<SwapStep> swap{
        {A::Rename, Paths.executable, Paths.aside},
        {A::Copy, Paths.download, Paths.executable},
        {A::CopyPermissions, Paths.aside, Paths.executable},
        {A::TryRemove, Paths.download, {}},
        {A::TryRemove, Paths.aside, {}},
    };
    QList<SwapStep> clearingFirst{{A::Remove, Paths.aside, {}}};
    clearingFirst += swap;

    QTest::newRow("complete download") << DownloadFacts{true, 5000, 5000, false} << QString() << swap;
    QTest::newRow("size unknown, not empty") << DownloadFacts{true, 5000, -1, false} << QString() << swap;
    QTest::newRow("stale TMP is removed first") << DownloadFacts{true, 5000, 5000, true} << QString() << clearingFirst;
    QTest::newRow("nothing downloaded") << DownloadFacts{false, 0, 5000, false}
                                        << "Güncelleme dosyası indirilemedi, program değiştirilmedi!"
                                        << QList<SwapStep>();
    QTest::newRow("empty download") << DownloadFacts{true, 0, 0, false}
                                    << "İndirilen güncelleme dosyası boş, program değiştirilmedi!" << QList<SwapStep>();
    QTest::newRow("empty, size unknown") << DownloadFacts{true, 0, -1, true}
                                         << "İndirilen güncelleme dosyası boş, program değiştirilmedi!"
                                         << QList<SwapStep>();
    QTest::newRow("shorter than reported")
        << DownloadFacts{true, 4999, 5000, false} << "Güncelleme dosyası eksik indirildi, program değiştirilmedi!"
        << QList<SwapStep>();
    QTest::newRow("longer than reported")
        << DownloadFacts{true, 5001, 5000, false} << "Güncelleme dosyası eksik indirildi, program değiştirilmedi!"
        << QList<SwapStep>();
    QTest::newRow("beyond 4 GiB") << DownloadFacts{true, 5'000'000'000LL, 5'000'000'000LL, false} << QString() << swap;
}

void TestUpdatePlan::plan()
{
    QFETCH(DownloadFacts, facts);
    QFETCH(QString, refusal);
    QFETCH(QList<SwapStep>, steps);
    const SwapPlan plan = planSwap(Paths, facts);
    QCOMPARE(plan.refusal, refusal);
    QCOMPARE(plan.steps, steps);
    QVERIFY(refusal.isEmpty() || refusal.endsWith(QLatin1Char('!')));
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
    writeFile(paths.download, probeBytes(true));
    if (staleAside) {
        writeFile(paths.aside, "an old program");
    }

    const SwapPlan plan = planSwap(paths, inspectDownload(paths, probeBytes(true).size()));
    QVERIFY(plan.refusal.isEmpty());
    QCOMPARE(swapError(plan, paths), QString());

    QCOMPARE(readAll(program.executable()), probeBytes(true));
    QVERIFY(program.isExecutable());
    QCOMPARE(program.runReportedVersion(), QStringLiteral("version 2"));
    // The download is gone; the old program could be removed at once here (it does not run).
    QCOMPARE(program.entries(), QStringList{QStringLiteral("RUduzav")});
}

void TestUpdatePlan::failedStepRestoresExecutable_data()
{
    QTest::addColumn<int>("breakStep");
    QTest::addColumn<QString>("message");

    // The step of the plan that is made to fail, and what the user reads.
    QTest::newRow("copy of the download") << 1
                                          << "Güncelleme uygulanamadı: RUduzav.BAK dosyası RUduzav üzerine "
                                             "kopyalanamadı; eski program geri yüklendi!";
    QTest::newRow("permissions of the new file") << 2
                                                 << "Güncelleme uygulanamadı: RUduzav dosyasına çalıştırma izni "
                                                    "verilemedi; eski program geri yüklendi!";
    QTest::newRow("moving the program aside") << 0
                                              << "Güncelleme uygulanamadı: RUduzav dosyası RUduzav.TMP adına "
                                                 "taşınamadı; program değiştirilmedi!";
    QTest::newRow("stale TMP that will not go") << -1
                                                << "Güncelleme uygulanamadı: RUduzav.TMP silinemedi; program "
                                                   "değiştirilmedi!";
}

void TestUpdatePlan::failedStepRestoresExecutable()
{
    QFETCH(int, breakStep);
    QFETCH(QString, message);
    InstalledProgram program;
    QVERIFY(program.isValid());
    const UpdatePaths paths = updatePaths(program.executable());
    writeFile(paths.download, probeBytes(true));
    SwapPlan plan = planSwap(paths, inspectDownload(paths, -1));
    QCOMPARE(plan.steps.size(), 5);

    const QString elsewhere = QDir(program.folder()).filePath(QStringLiteral("missing/none"));
    if (breakStep == -1) {
        // A non-empty folder under the TMP name cannot be removed by a file delete.
        QVERIFY(QDir().mkpath(QDir(paths.aside).filePath(QStringLiteral("inner"))));
        plan = planSwap(paths, inspectDownload(paths, -1));
        QCOMPARE(plan.steps.first().action, SwapStep::Action::Remove);
    } else if (breakStep == 0) {
        writeFile(paths.aside, "appeared after planning"); // a rename does not replace a file
    } else if (breakStep == 1) {
        QVERIFY(QFile::remove(paths.download)); // gone between planning and copying
    } else {
        plan.steps[breakStep].source = elsewhere;
    }

    QCOMPARE(swapError(plan, paths), message);
    QCOMPARE(readAll(program.executable()), probeBytes(false));
    QVERIFY(program.isExecutable());
    QCOMPARE(program.runReportedVersion(), QStringLiteral("version 1"));
    QCOMPARE(QFileInfo::exists(paths.aside), breakStep <= 0);
}

void TestUpdatePlan::refusedPlanTouchesNothing()
{
    InstalledProgram program;
    QVERIFY(program.isValid());
    const UpdatePaths paths = updatePaths(program.executable());
    writeFile(paths.download, QByteArray());
    const SwapPlan plan = planSwap(paths, inspectDownload(paths, 0));
    QVERIFY(!plan.refusal.isEmpty());
    QCOMPARE(swapError(plan, paths), plan.refusal);
    QCOMPARE(readAll(program.executable()), probeBytes(false));
    QCOMPARE(program.entries(), (QStringList{QStringLiteral("RUduzav"), QStringLiteral("RUduzav.BAK")}));
}

void TestUpdatePlan::prepareClearsLeftovers()
{
    InstalledProgram program;
    QVERIFY(program.isValid());
    const UpdatePaths paths = updatePaths(program.executable());
    writeFile(paths.download, "half a download");
    writeFile(paths.aside, "the program of an earlier update");
    prepareFolder(paths);
    QCOMPARE(program.entries(), QStringList{QStringLiteral("RUduzav")});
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
    QCOMPARE(message, QStringLiteral("Program klasörüne yazılamıyor, güncelleme yapılamaz!"));
    QCOMPARE(program.entries(), (QStringList{QStringLiteral("RUduzav"), QStringLiteral("RUduzav.BAK")}));
}

QTEST_GUILESS_MAIN(TestUpdatePlan)
#include "tst_updateplan.moc"
