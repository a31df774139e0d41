/*
 * Qt Test suite for the update dialog Tfrmonline: its drawn layout, the gauge's percent rounding,
 * closing and dragging, and whole update runs against a local FtpTestServer that can be given
 * faults. Each update test sets up an InstalledProgram in a temporary folder and publishes bytes
 * under RemoteFolder. It then presses "Güncelle", which returns only after the update has finished
 * or failed, and inspects the recorded error boxes, the status texts, the program folder and the
 * restart report. init and cleanup run around every test and data row: they turn on error
 * recording and point UPDATE_PROBE_OUT at a fresh report file for that row.
 */
#include "common/dialogs.h"
#include "tests/support/ftptestserver.h"
#include "transfer/Ufrmonline.h"
#include "transfer/updategauge.h"
#include "transfer/updatelabel.h"
#include "updatetestsupport.h"

#include <QApplication>
#include <QBitmap>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRandomGenerator>
#include <QtTest>

using namespace ruduzav;
using ruduzav::test::fixtureBytes;
using ruduzav::test::FtpTestServer;
using ruduzav::test::InstalledProgram;
using ruduzav::test::probeBytes;
using ruduzav::test::ProgramName;
using ruduzav::test::readAll;
using ruduzav::test::Unconfirmed;
using ruduzav::test::unconfirmedProbeBytes;

// Registering the type lets failedUpdateKeepsProgram_data use a Faults value as a data column and
// lets QFETCH read it back.
Q_DECLARE_METATYPE(ruduzav::test::FtpTestServer::Faults)

namespace {

// The folder is relative to the server root. The expected messages name it as "/www/indir/arsiv/",
// with a leading slash.
const QString RemoteFolder = QStringLiteral("www/indir/arsiv/");

// Used in the expected "log-on refused" message, which quotes the account name the dialog sent.
QString settingsUser()
{
    return QString::fromLatin1(FtpTestServer::User);
}

// Connection settings for the test server's host, port and account. No public key is set here;
// signedUpdate adds one itself.
update::UpdateServer serverSettings(const FtpTestServer& server)
{
    update::UpdateServer settings;
    settings.host = server.host();
    settings.port = server.port();
    settings.user = QString::fromLatin1(FtpTestServer::User);
    settings.password = QString::fromLatin1(FtpTestServer::Password);
    return settings;
}

// The fixed seed 7 gives the same bytes for the same size on every run, so downloads and
// comparisons repeat exactly. bounded(256) yields values 0 to 255, covering every byte value.
QByteArray noise(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char& byte : bytes) {
        byte = char(generator.bounded(256));
    }
    return bytes;
}

/// The new program padded to size bytes: it still runs, and the download takes a while on a slow server.
QByteArray paddedNewProgram(int size)
{
    QByteArray bytes = probeBytes(true);
    // Pads with noise up to size bytes. qMax keeps the pad at zero when size is smaller than the
    // program, so the result is never shorter than the program itself. For example, size 245760
    // gives the program followed by 245760 minus its length in noise.
    return bytes + noise(qMax(0, size - int(bytes.size())));
}

/// What the dialog showed at one progress event.
struct Seen
{
    // The status label's text at the moment of the event.
    QString status;
    qint64 progress = 0;
    qint64 maximum = 0;
    // True when the gauge shows an activity bar instead of a fraction, which is the case when the
    // size is unknown.
    bool busy = false;
    // The gauge's own percentDone(); progressDuringDownload checks it against progress * 100 /
    // size.
    int percent = 0;
    // False at the end of a download; the gauge is hidden once the client closes the session.
    bool gaugeVisible = false;
};

/// The message of a failed update: the step, the reason and what became of the old program.
QString failed(const QString& step, const QString& reason,
               const QString& old = QStringLiteral("Eski program yerinde duruyor"))
{
    // Builds the exact text a failure box must show. Failures at the start step pass "Eski program
    // geri kondu" instead of the default, since the old program is put back rather than left in
    // place.
    return QStringLiteral("Güncelleme yapılamadı, %1 adımında hata: %2. %3, çalışmaya devam edebilirsiniz!")
        .arg(step, reason, old);
}

// Only neighbouring duplicates are dropped, so {A, A, B, A} becomes {A, B, A}. A status repeated
// for every progress event then counts once, while a status that really comes back is kept.
QStringList withoutRepeats(const QStringList& texts)
{
    QStringList result;
    for (const QString& text : texts) {
        if (result.isEmpty() || result.last() != text) {
            result << text;
        }
    }
    return result;
}

} // namespace

// One instance runs all the private slots in order. Every slot is a test, except init and cleanup,
// which Qt Test calls around each test and each data row.
class TestFrmonline : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void looksAsDesigned();
    void gauge_data();
    void gauge();
    void closesWhenIdle();
    void dragMovesWindow();

    void updateReplacesAndRestarts_data();
    void updateReplacesAndRestarts();
    void programEndsAfterRestart();
    void progressDuringDownload();
    void busyGaugeWithoutSize();
    void failedUpdateKeepsProgram_data();
    void failedUpdateKeepsProgram();
    void signedUpdate_data();
    void signedUpdate();

private:
    /// Clicks "Güncelle" and returns once the command has returned.
    static void pressUpdate(Tfrmonline& dialog) { QTest::mouseClick(dialog.RzBitBtn2, Qt::LeftButton); }

    // A single temporary folder lives for the whole run; each data row writes its own report file
    // inside it.
    QTemporaryDir m_restartDir;
    // The path the restarted program writes its version to; tests poll it to see that a restart
    // happened.
    QString m_restartReport;
};

void TestFrmonline::init()
{
    Dialogs::setRecording(true);
    // Errors recorded by an earlier test must not count against this one.
    Dialogs::clearShown();
    // The restarted program reports here (it gets no arguments).
    m_restartReport = m_restartDir.filePath(QStringLiteral("restart-%1.txt").arg(QTest::currentDataTag()));
    // A report left over from an earlier run of the same row would otherwise pass as a fresh
    // restart.
    QFile::remove(m_restartReport);
    qputenv("UPDATE_PROBE_OUT", QFile::encodeName(m_restartReport));
}

void TestFrmonline::cleanup()
{
    // Unsetting the variable keeps later tests, and programs they start, from writing into this
    // row's report.
    qunsetenv("UPDATE_PROBE_OUT");
}

void TestFrmonline::looksAsDesigned()
{
    Tfrmonline dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.size(), QSize(346, 201));
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(dialog.isModal());

    // The outline follows the picture: the body is there, the corners and the notch at the top right are cut.
    const QRegion mask = dialog.mask();
    QVERIFY(!mask.isEmpty());
    // The four mask probes: (173, 100) is the middle of the body, (20, 2) is the top edge near the
    // left, (0, 0) and (345, 200) are the cut corners, and (340, 4) lies in the notch at the top
    // right.
    QVERIFY(mask.contains(QPoint(173, 100)));
    QVERIFY(mask.contains(QPoint(20, 2)));
    QVERIFY(!mask.contains(QPoint(0, 0)));
    QVERIFY(!mask.contains(QPoint(345, 200)));
    QVERIFY(!mask.contains(QPoint(340, 4)));
    QVERIFY(!dialog.RzFormShape1->pixmap().isNull());

    QCOMPARE(dialog.ProgramIcon->geometry(), QRect(9, 9, 89, 78));
    QVERIFY(!dialog.ProgramIcon->pixmap().isNull());

    struct Expected
    {
        EffectLabel* label;
        QString text;
        QPoint at;
        int pixelSize;
        bool italic;
        EffectLabel::TextStyle style;
    };
    const QList<Expected> labels{
        {dialog.RzLabel4, QStringLiteral("TUVRA Yazılım"), {100, 9}, 19, true, EffectLabel::TextStyle::Shadow},
        {dialog.RzLabel5, QStringLiteral("Kortalis"), {179, 32}, 12, false, EffectLabel::TextStyle::Raised},
        {dialog.RzLabel1,
         QStringLiteral("Online Güncelleme Sistemi"),
         {72, 89},
         12,
         false,
         EffectLabel::TextStyle::Raised},
    };
    for (const Expected& expected : labels) {
        QCOMPARE(expected.label->text(), expected.text);
        QCOMPARE(expected.label->pos(), expected.at);
        // Every label uses the same bold Arial Black; only the size, the italic flag and the drawn
        // effect differ per row.
        QCOMPARE(expected.label->font().family(), QStringLiteral("Arial Black"));
        QCOMPARE(expected.label->font().pixelSize(), expected.pixelSize);
        QVERIFY(expected.label->font().bold());
        QCOMPARE(expected.label->font().italic(), expected.italic);
        QCOMPARE(expected.label->textStyle(), expected.style);
        // The whole text fits its label, shadow included.
        QVERIFY(QFontMetrics(expected.label->font()).horizontalAdvance(expected.text) + 2 <= expected.label->width());
    }
    // The status label starts empty; later tests expect it to return to empty after a failed
    // update.
    QVERIFY(dialog.lbbilgi->text().isEmpty());

    QCOMPARE(dialog.Gauge1->geometry(), QRect(9, 131, 307, 23));
    QVERIFY(dialog.Gauge1->isVisible());
    // An idle gauge reads "0%". failedUpdateKeepsProgram expects the same text after a failure.
    QCOMPARE(dialog.Gauge1->text(), QStringLiteral("0%"));

    QCOMPARE(dialog.RzBitBtn1->text(), QStringLiteral("Kapat"));
    QCOMPARE(dialog.RzBitBtn2->text(), QStringLiteral("Güncelle"));
    QCOMPARE(dialog.RzBitBtn1->pos(), QPoint(186, 163));
    QCOMPARE(dialog.RzBitBtn2->pos(), QPoint(74, 163));
    QCOMPARE(dialog.RzBitBtn1->width(), 83);
    // Tab order runs from "Kapat" to "Güncelle".
    QCOMPARE(dialog.RzBitBtn1->nextInFocusChain(), dialog.RzBitBtn2);
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // Focus arrives only after the window becomes active, so the check polls. The expected initial
    // focus is "Kapat", not "Güncelle".
    QTRY_COMPARE(QApplication::focusWidget(), dialog.RzBitBtn1);
}

// Rows pin the gauge's rules. The percent is truncated: 49 of 5000 is 0.98 percent and shows "0%",
// and 4999 shows "99%". Progress above the maximum is held at the maximum. Sizes above 2^31 must
// work, which the 3 and 5 GiB rows test. A maximum of -1 means the size is unknown: progress shows
// 0, the text is empty and the gauge is busy.
void TestFrmonline::gauge_data()
{
    QTest::addColumn<qint64>("maximum");
    QTest::addColumn<qint64>("progress");
    QTest::addColumn<qint64>("shown");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("busy");

    QTest::newRow("start") << qint64(5000) << qint64(0) << qint64(0) << "0%" << false;
    QTest::newRow("just short of one percent") << qint64(5000) << qint64(49) << qint64(49) << "0%" << false;
    QTest::newRow("one byte short of all") << qint64(5000) << qint64(4999) << qint64(4999) << "99%" << false;
    QTest::newRow("all") << qint64(5000) << qint64(5000) << qint64(5000) << "100%" << false;
    QTest::newRow("more than reported is held at the end")
        << qint64(5000) << qint64(9000) << qint64(5000) << "100%" << false;
    // Three GiB exceeds a 32-bit int, so both range and progress must be carried as 64-bit values;
    // half of it must read "50%".
    QTest::newRow("3 GiB file, half") << qint64(3) * 1024 * 1024 * 1024 << qint64(3) * 512 * 1024 * 1024
                                      << qint64(3) * 512 * 1024 * 1024 << "50%" << false;
    QTest::newRow("5 GiB file, a quarter") << qint64(5) * 1024 * 1024 * 1024 << qint64(5) * 256 * 1024 * 1024
                                           << qint64(5) * 256 * 1024 * 1024 << "25%" << false;
    QTest::newRow("unknown size") << qint64(-1) << qint64(1234) << qint64(0) << QString() << true;
}

void TestFrmonline::gauge()
{
    QFETCH(qint64, maximum);
    QFETCH(qint64, progress);
    UpdateGauge gauge;
    gauge.setRange(0, maximum);
    gauge.setProgress(progress);
    QTEST(gauge.progress(), "shown");
    QTEST(gauge.text(), "text");
    QTEST(gauge.isBusy(), "busy");
}

void TestFrmonline::closesWhenIdle()
{
    Tfrmonline dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // With no update running, "Kapat" closes the dialog at once as Rejected and starts nothing.
    QTest::mouseClick(dialog.RzBitBtn1, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.restartStarted());
}

void TestFrmonline::dragMovesWindow()
{
    Tfrmonline dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QPoint start = dialog.pos();
    // Pressed on the background picture, the drag reaches the window through it.
    QWidget* picture = dialog.RzFormShape1;
    const QPoint grab(200, 120);
    const QPointF global = picture->mapToGlobal(QPointF(grab));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(grab), global, Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(picture, &press);
    // A 40 by 25 pixel move while the left button is held must shift the window by exactly that
    // amount.
    const QPointF moved = global + QPointF(40, 25);
    QMouseEvent move(QEvent::MouseMove, picture->mapFromGlobal(moved), moved, Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(picture, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, picture->mapFromGlobal(moved), moved, Qt::LeftButton, Qt::NoButton,
                        {});
    QApplication::sendEvent(picture, &release);
    QCOMPARE(dialog.pos(), start + QPoint(40, 25));
}

void TestFrmonline::updateReplacesAndRestarts_data()
{
    // staleAside leaves an old RUduzav.TMP in the program folder; staleDownload leaves a
    // half-written RUduzav.BAK. Whatever is left over, the update must succeed and leave only the
    // program behind.
    QTest::addColumn<bool>("staleAside");
    QTest::addColumn<bool>("staleDownload");
    QTest::newRow("clean folder") << false << false;
    QTest::newRow("stale TMP") << true << false;
    QTest::newRow("stale BAK") << false << true;
    QTest::newRow("stale TMP and BAK") << true << true;
}

void TestFrmonline::updateReplacesAndRestarts()
{
    QFETCH(bool, staleAside);
    QFETCH(bool, staleDownload);
    InstalledProgram program;
    QVERIFY(program.isValid());
    if (staleAside) {
        QFile aside(program.filePath(QStringLiteral("RUduzav.TMP")));
        QVERIFY(aside.open(QIODevice::WriteOnly) && aside.write("the program before the last update") > 0);
    }
    if (staleDownload) {
        // An earlier download that broke off.
        QFile download(program.filePath(QStringLiteral("RUduzav.BAK")));
        QVERIFY(download.open(QIODevice::WriteOnly) && download.write(noise(100)) > 0);
    }
    FtpTestServer server;
    server.addFile(RemoteFolder + ProgramName, probeBytes(true));
    QVERIFY2(server.start(), qPrintable(server.errorString()));

    Tfrmonline dialog(nullptr, serverSettings(server), program.executable());
    QStringList statuses;
    connect(&dialog, &Tfrmonline::statusChanged, this, [&](const QString& text) { statuses << text; });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QElapsedTimer clock;
    clock.start();
    // pressUpdate returns only after the whole update has run, so everything below checks the
    // final state.
    pressUpdate(dialog);

    QCOMPARE(Dialogs::shownErrors(), QStringList());
    QVERIFY(dialog.restartStarted());
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // The restart notice keeps the dialog up for at least one second before it closes.
    QVERIFY(clock.elapsed() >= 1000); // the restart notice stays a second
    // The first three distinct statuses are the connect, download and close steps, which
    // progressDuringDownload checks. Here only the last two are compared.
    QCOMPARE(withoutRepeats(statuses).mid(3), (QStringList{QStringLiteral("Güncellemeler Uygulanıyor..."),
                                                           QStringLiteral("Sistem Yeniden Başlatılıyor...")}));
    // The status label is left blinking on the restart notice.
    QVERIFY(dialog.lbbilgi->isBlinking());

    // The new program runs: started by the dialog, and again by hand.
    QTRY_COMPARE(QString::fromUtf8(readAll(m_restartReport)).trimmed(), QStringLiteral("version 2"));
    QCOMPARE(readAll(program.executable()), probeBytes(true));
    QVERIFY(program.isExecutable());
    QCOMPARE(program.runReportedVersion(), QStringLiteral("version 2"));
    // Only the program remains: the new copy replaced it, and the stale TMP and BAK files were
    // removed.
    QCOMPARE(program.entries(), QStringList{ProgramName});
    // Nothing lands in the working folder.
    QVERIFY(!QFileInfo::exists(QStringLiteral("RUduzav.BAK")));
    QVERIFY(!QFileInfo::exists(QStringLiteral("RUduzav.TMP")));

    // One session, which asked for the executable's own name in the update folder.
    QVERIFY(server.waitForSessionsClosed(1));
    const QList<QStringList> sessions = server.sessions();
    QCOMPARE(sessions.size(), 1);
    // The RETR command must use the executable's own file name.
    QVERIFY(sessions.first().contains(QStringLiteral("RETR ") + ProgramName));
}

void TestFrmonline::programEndsAfterRestart()
{
    InstalledProgram program;
    QVERIFY(program.isValid());
    FtpTestServer server;
    server.addFile(RemoteFolder + ProgramName, probeBytes(true));
    QVERIFY2(server.start(), qPrintable(server.errorString()));

    // The loop stands for the program's message loop: it must be told to end once the dialog is closed.
    QEventLoop programLoop;
    bool dialogOpen = false;
    bool ended = false;
    // Zero delay makes execute run inside programLoop. Its return value is kept to check that the
    // update succeeded.
    QTimer::singleShot(0, this,
                       [&] { ended = Tfrmonline::execute(nullptr, serverSettings(server), program.executable()); });
    // By 50 ms the modal dialog that execute opened is found and its update started. dialogOpen
    // records that it was really shown.
    QTimer::singleShot(50, this, [&] {
        auto* dialog = qobject_cast<Tfrmonline*>(QApplication::activeModalWidget());
        dialogOpen = dialog && dialog->isVisible();
        if (dialog) {
            pressUpdate(*dialog);
        }
    });
    // A guard timer: if nothing else ends the loop within 20 s, it returns 1 and the comparison
    // fails instead of hanging.
    QTimer::singleShot(20000, &programLoop, [&] { programLoop.exit(1); });
    // A return of 0 means the loop was ended from outside, as the program's loop must be once the
    // dialog closes after a successful restart.
    QCOMPARE(programLoop.exec(), 0);
    QVERIFY(dialogOpen);
    QVERIFY(ended);
    // No modal window may remain once the loop has ended.
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(Dialogs::shownErrors(), QStringList());
    QTRY_COMPARE(QString::fromUtf8(readAll(m_restartReport)).trimmed(), QStringLiteral("version 2"));
}

void TestFrmonline::progressDuringDownload()
{
    InstalledProgram program;
    QVERIFY(program.isValid());
    // 240 KiB at 160 KiB per second takes about a second and a half, enough for several progress
    // events.
    const QByteArray published = paddedNewProgram(240 * 1024);
    FtpTestServer server;
    server.addFile(RemoteFolder + ProgramName, published);
    FtpTestServer::Faults slow;
    slow.bytesPerSecond = 160 * 1024;
    QVERIFY2(server.start(slow), qPrintable(server.errorString()));

    Tfrmonline dialog(nullptr, serverSettings(server), program.executable());
    QStringList statuses;
    connect(&dialog, &Tfrmonline::statusChanged, this, [&](const QString& text) { statuses << text; });
    QList<Seen> seen;
    auto look = [&] {
        seen << Seen{dialog.lbbilgi->text(),  dialog.Gauge1->progress(),    dialog.Gauge1->maximum(),
                     dialog.Gauge1->isBusy(), dialog.Gauge1->percentDone(), dialog.Gauge1->isVisible()};
    };
    // Connected after the dialog's own handlers, so each look sees what they did.
    connect(&dialog.IdFTP1, &FtpClient::workBegin, this, look);
    connect(&dialog.IdFTP1, &FtpClient::workEnd, this, look);
    bool timerRanDuringDownload = false;
    bool closedEarly = false;
    bool secondPressReturned = false;
    connect(&dialog.IdFTP1, &FtpClient::work, this, [&](qint64) {
        look();
        // seen[0] comes from workBegin, so a size of 2 means this is the first progress event; the
        // queued actions are set up only once.
        if (seen.size() != 2) {
            return;
        }
        // Input and timers queued now are handled by the download's own event processing.
        QTimer::singleShot(0, this, [&] { timerRanDuringDownload = dialog.IdFTP1.isBusy(); });
        // A second "Güncelle" press must return while the first download is still running, and a
        // "Kapat" click must not close the dialog mid-update.
        QTimer::singleShot(0, this, [&] {
            pressUpdate(dialog);
            secondPressReturned = dialog.IdFTP1.isBusy();
            QTest::mouseClick(dialog.RzBitBtn1, Qt::LeftButton);
            closedEarly = !dialog.isVisible();
        });
    });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    pressUpdate(dialog);

    QCOMPARE(Dialogs::shownErrors(), QStringList());
    QVERIFY(timerRanDuringDownload);
    QVERIFY(secondPressReturned);
    QVERIFY(!closedEarly); // "Kapat" waited for the running update
    QVERIFY(!dialog.isVisible());
    QCOMPARE(
        withoutRepeats(statuses),
        (QStringList{QStringLiteral("Online Sisteme Bağlanıyor....."), QStringLiteral("Güncelleme İndiriliyor....."),
                     QStringLiteral("Online Sistem Kapatılıyor....."), QStringLiteral("Güncellemeler Uygulanıyor..."),
                     QStringLiteral("Sistem Yeniden Başlatılıyor...")}));

    // seen holds workBegin first, workEnd last, and the progress events in between.
    QVERIFY2(seen.size() >= 4, "a throttled download gives several progress events");
    const Seen begin = seen.first();
    QCOMPARE(begin.status, QStringLiteral("Online Sisteme Bağlanıyor....."));
    QCOMPARE(begin.maximum, qint64(published.size()));
    QCOMPARE(begin.progress, 0);
    QVERIFY(begin.gaugeVisible && !begin.busy);
    qint64 previous = 0;
    // The middle entries must rise strictly. Each percent is truncated: for example, 122880 of
    // 245760 bytes gives 122880 * 100 / 245760 = 50.
    for (int i = 1; i + 1 < seen.size(); ++i) {
        QCOMPARE(seen[i].status, QStringLiteral("Güncelleme İndiriliyor....."));
        QVERIFY(seen[i].progress > previous);
        QCOMPARE(seen[i].percent, int(seen[i].progress * 100 / published.size()));
        previous = seen[i].progress;
    }
    // The last progress event reports the full size, and the one before workEnd shows 100 percent,
    // while the first progress event is still below it.
    QCOMPARE(previous, qint64(published.size()));
    QCOMPARE(seen[seen.size() - 2].percent, 100);
    QVERIFY(seen[1].percent < 100);
    const Seen end = seen.last();
    QCOMPARE(end.status, QStringLiteral("Online Sistem Kapatılıyor....."));
    // At workEnd the gauge is reset to 0 and hidden while the session closes.
    QCOMPARE(end.progress, 0);
    QVERIFY(!end.gaugeVisible);

    // The second press started nothing: one session, one download, and the update went through.
    QVERIFY(server.waitForSessionsClosed(1));
    // The second press opened no second session, so only one download ever took place.
    QCOMPARE(server.sessions().size(), 1);
    QCOMPARE(readAll(program.executable()), published);
    QTRY_COMPARE(QString::fromUtf8(readAll(m_restartReport)).trimmed(), QStringLiteral("version 2"));
}

void TestFrmonline::busyGaugeWithoutSize()
{
    InstalledProgram program;
    QVERIFY(program.isValid());
    FtpTestServer server;
    server.addFile(RemoteFolder + ProgramName, paddedNewProgram(64 * 1024));
    FtpTestServer::Faults faults;
    // With the size withheld the gauge has no maximum. Every progress event must find it busy,
    // with empty text.
    faults.noSize = true;
    faults.bytesPerSecond = 128 * 1024;
    QVERIFY2(server.start(faults), qPrintable(server.errorString()));

    Tfrmonline dialog(nullptr, serverSettings(server), program.executable());
    QList<bool> busy;
    QStringList texts;
    connect(&dialog.IdFTP1, &FtpClient::work, this, [&](qint64) {
        busy << dialog.Gauge1->isBusy();
        texts << dialog.Gauge1->text();
    });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    pressUpdate(dialog);

    QCOMPARE(Dialogs::shownErrors(), QStringList());
    QVERIFY(!busy.isEmpty());
    QVERIFY(!busy.contains(false));
    // The gauge shows no percent text when the size is unknown.
    QCOMPARE(texts.first(), QString());
    // A complete, non-empty download of unknown size is installed.
    QVERIFY(dialog.restartStarted());
    QCOMPARE(program.runReportedVersion(), QStringLiteral("version 2"));
}

void TestFrmonline::failedUpdateKeepsProgram_data()
{
    QTest::addColumn<FtpTestServer::Faults>("faults");
    // A null QByteArray means no file at all, while QByteArray("") is an empty but present file;
    // the test function relies on that difference through isNull().
    QTest::addColumn<QByteArray>("published"); // null: no file on the server
    QTest::addColumn<QString>("setting");      // "read-only folder", "server down", "small disk" or empty
    QTest::addColumn<QString>("message");      // the whole message (ending in "!") or how it starts

    const QByteArray program = paddedNewProgram(300 * 1024);
    FtpTestServer::Faults broken;
    broken.dropAfterBytes = 100 * 1024;
    FtpTestServer::Faults refused;
    refused.refuseRetrieve = true;
    FtpTestServer::Faults oversized;
    // The server claims 1000 bytes more than it sends, so the transfer ends early and must be
    // caught at the download step.
    oversized.reportedSizes.insert(ProgramName, program.size() + 1000);
    FtpTestServer::Faults badLogin;
    badLogin.refuseLogin = true;
    FtpTestServer::Faults noFolder;
    noFolder.cwdReply = QStringLiteral("550 No such file or directory.");

    // The step names that appear in the messages, in Turkish as the dialog shows them.
    const QString connect = QStringLiteral("sunucuya bağlanma");
    const QString find = QStringLiteral("dosyayı bulma");
    const QString download = QStringLiteral("indirme");
    const QString check = QStringLiteral("denetleme");
    const QString start = QStringLiteral("yeni programı başlatma");
    const QString lead = QStringLiteral("Güncelleme yapılamadı, %1 adımında hata: ");
    const FtpTestServer::Faults sound;

    // Only the start is compared, because the message goes on with the server's port, which
    // changes from run to run.
    QTest::newRow("server down") << sound << program << "server down"
                                 << lead.arg(connect) + QStringLiteral("güncelleme sunucusuna (127.0.0.1:");
    QTest::newRow("log-on refused") << badLogin << program << QString()
                                    << failed(connect, QStringLiteral("güncelleme sunucusu programın hesabını (%1) "
                                                                      "kabul etmedi")
                                                           .arg(settingsUser()));
    QTest::newRow("folder missing") << noFolder << program << QString()
                                    << failed(find, QStringLiteral("güncelleme klasörü (/www/indir/arsiv/) sunucuda "
                                                                   "bulunamadı"));
    QTest::newRow("file missing") << sound << QByteArray() << QString()
                                  << failed(find, QStringLiteral("güncelleme dosyası (%1) sunucunun /www/indir/arsiv/ "
                                                                 "klasöründe yok ya da okunamıyor")
                                                      .arg(ProgramName));
    QTest::newRow("retrieve refused with 450")
        << refused << program << QString()
        << failed(find, QStringLiteral("sunucu güncelleme dosyasını (%1) şu an vermiyor, biraz sonra yeniden deneyiniz")
                            .arg(ProgramName));
    // For a broken or short transfer only the step is fixed, so only the start of the message is
    // checked.
    QTest::newRow("broken transfer") << broken << program << QString() << lead.arg(download);
    QTest::newRow("shorter than the server said") << oversized << program << QString() << lead.arg(download);
    QTest::newRow("read-only folder") << sound << program << "read-only folder"
                                      << lead.arg(QStringLiteral("diske yazma")) + QStringLiteral("program klasörüne");
    // A 1 MiB program cannot fit on the 256 KiB disk that the "small disk" setting mounts.
    QTest::newRow("disk full") << sound << paddedNewProgram(1024 * 1024) << "small disk"
                               << lead.arg(QStringLiteral("diske yazma")) +
                                      QStringLiteral("indirilen dosya program klasörüne");
    // The file exists but holds zero bytes.
    QTest::newRow("empty file") << sound << QByteArray("") << QString()
                                << failed(check, QStringLiteral("sunucudaki güncelleme dosyası boş"));
    QTest::newRow("40-byte web page")
        << sound << QByteArray("<html><body>Bakımda</body></html>\r\n") << QString()
        << failed(check, QStringLiteral("indirilen dosya bir program değil, bir metin ya da web sayfası"));
    // Two thirds of the real program: the bytes are a program, but an incomplete one.
    QTest::newRow("truncated program") << sound << probeBytes(true).left(probeBytes(true).size() * 2 / 3) << QString()
                                       << lead.arg(check) + QStringLiteral("indirilen program eksik ya da bozuk: ");
#ifdef Q_OS_WIN
    QTest::newRow("program for another platform")
        << sound << fixtureBytes(QStringLiteral("tiny-linux-x86_64")) << QString()
        << failed(check, QStringLiteral("indirilen dosya bir Linux programı, bu bilgisayarda çalışmaz"));
#else
    QTest::newRow("program for another platform")
        << sound << fixtureBytes(QStringLiteral("tiny-win64.exe")) << QString()
        << failed(check, QStringLiteral("indirilen dosya bir Windows programı, bu bilgisayarda çalışmaz"));
#endif
    // Silent exits with code 0 without reporting; Hang never reports. In both cases the new
    // program fails the start check, and the old one must be put back.
    QTest::newRow("new program does not confirm")
        << sound << unconfirmedProbeBytes(Unconfirmed::Silent) << QString()
        << failed(start, QStringLiteral("yeni program çalıştığını bildirmedi (çıkış kodu 0)"),
                  QStringLiteral("Eski program geri kondu"));
    QTest::newRow("new program hangs") << sound << unconfirmedProbeBytes(Unconfirmed::Hang) << QString()
                                       << failed(start,
                                                 QStringLiteral("yeni program 2 saniye içinde çalıştığını bildirmedi"),
                                                 QStringLiteral("Eski program geri kondu"));
}

void TestFrmonline::failedUpdateKeepsProgram()
{
    QFETCH(FtpTestServer::Faults, faults);
    QFETCH(QByteArray, published);
    QFETCH(QString, setting);
    QFETCH(QString, message);

    InstalledProgram program;
    QVERIFY(program.isValid());
    // Declared before the server and dialog so that the small disk stays in place until the end of
    // the test.
    std::unique_ptr<test::SmallDisk> smallDisk;
    if (setting == QLatin1String("small disk")) {
        smallDisk = std::make_unique<test::SmallDisk>(program.folder(), 256 * 1024);
        if (!smallDisk->isActive()) {
            QSKIP("this system cannot mount a small file system here");
        }
        // After the small disk is set up at the program folder, the program is installed again.
        QVERIFY(program.reinstall());
    }
    FtpTestServer server;
    // The remote folder always exists, so the "file missing" row fails at the file and not at the
    // folder.
    QDir().mkpath(QDir(server.root()).filePath(RemoteFolder));
    if (!published.isNull()) {
        server.addFile(RemoteFolder + ProgramName, published);
    }
    QVERIFY2(server.start(faults), qPrintable(server.errorString()));
    // The settings are read while the server still runs, so they hold a real address. Stopping it
    // afterwards leaves nothing listening there.
    const update::UpdateServer settings = serverSettings(server);
    if (setting == QLatin1String("server down")) {
        server.stop();
    }

    Tfrmonline dialog(nullptr, settings, program.executable());
    // A shorter wait for the new program's report keeps the hanging-program row quick.
    dialog.setConfirmTimeout(1500);
    QStringList statuses;
    connect(&dialog, &Tfrmonline::statusChanged, this, [&](const QString& text) { statuses << text; });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    {
        // The read-only state lasts only for the press. The block ends before the checks, so the
        // folder is writable again afterwards.
        std::unique_ptr<test::ReadOnlyFolder> readOnly;
        if (setting == QLatin1String("read-only folder")) {
            readOnly = std::make_unique<test::ReadOnlyFolder>(program.folder());
            if (!readOnly->isActive()) {
                QSKIP("this system cannot make a folder read-only for this user");
            }
        }
        pressUpdate(dialog);
    }

    // The user was told, in one Turkish message naming the step and the reason.
    const QStringList shown = Dialogs::shownErrors();
    QCOMPARE(shown.size(), 1);
    // A message ending in "!" is complete and must match the error box exactly. Any other message
    // is a start, checked together with the fixed closing words.
    if (message.endsWith(QLatin1Char('!'))) {
        QCOMPARE(shown.first(), Dialogs::errorBoxText(message));
    } else {
        QVERIFY2(shown.first().startsWith(message), qPrintable(shown.first()));
        QVERIFY2(shown.first().endsWith(QStringLiteral("çalışmaya devam edebilirsiniz!")), qPrintable(shown.first()));
    }
    if (setting == QLatin1String("small disk")) {
        // Said in Turkish whatever language the system speaks.
        QCOMPARE(shown.first(), failed(QStringLiteral("diske yazma"),
                                       QStringLiteral("indirilen dosya program klasörüne (%1) yazılamadı, diskte yer "
                                                      "kalmadı")
                                           .arg(QDir::toNativeSeparators(program.folder()))));
    }
    // None of these English fragments may reach the user.
    for (const char* english : {"transfer closed", "Failed to connect", "No space left", "not retrievable", "No such",
                                "Authentication", "unavailable"}) {
        QVERIFY2(!shown.first().contains(QLatin1String(english)), qPrintable(shown.first()));
    }
    // The dialog stays for another try; nothing was started and no status of the broken update stays behind.
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.restartStarted());
    QVERIFY(!dialog.isUpdating());
    QVERIFY(!dialog.lbbilgi->isBlinking());
    QCOMPARE(dialog.lbbilgi->text(), QString());
    QVERIFY(dialog.Gauge1->isVisible());
    QCOMPARE(dialog.Gauge1->text(), QStringLiteral("0%"));
    // The installed program is untouched and runs; no download or partial file is left to block the next try.
    QCOMPARE(readAll(program.executable()), probeBytes(false));
    QVERIFY(program.isExecutable());
    QCOMPARE(program.runReportedVersion(), QStringLiteral("version 1"));
    QCOMPARE(program.entries(), QStringList{ProgramName});
    // Gives any wrongly started program time to write its report before the check that none
    // exists.
    QTest::qWait(100);
    QVERIFY(!QFileInfo::exists(m_restartReport));

    // Once the server is sound again, a later update goes through.
    if (setting.isEmpty() || setting == QLatin1String("server down")) {
        server.addFile(RemoteFolder + ProgramName, probeBytes(true));
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        Tfrmonline again(nullptr, serverSettings(server), program.executable());
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        pressUpdate(again);
        // The single error is still the one from the failed try; the successful retry added none.
        QCOMPARE(Dialogs::shownErrors().size(), 1);
        QVERIFY(again.restartStarted());
        QCOMPARE(program.runReportedVersion(), QStringLiteral("version 2"));
    }
}

void TestFrmonline::signedUpdate_data()
{
    QTest::addColumn<QString>("signature"); // how the signature on the server is made; empty: none there
    QTest::addColumn<QString>("message");   // empty: installed

    const QString check = QStringLiteral("denetleme");
    const QString notVerified = QStringLiteral("indirilen programın imzası üreticinin anahtarıyla doğrulanamadı");
    QTest::newRow("signed by the maker") << "maker" << QString();
    QTest::newRow("no signature on the server")
        << QString()
        << failed(check, QStringLiteral("sunucuda imza dosyası (RUduzav.sig) yok, bu program yalnız üreticinin "
                                        "imzaladığı güncellemeleri kurar"));
    QTest::newRow("signature of another release") << "another release" << failed(check, notVerified);
    QTest::newRow("signed with another key") << "another key" << failed(check, notVerified);
    // "imza degil" is 10 bytes, while a signature must be 64 bytes; the message quotes both
    // numbers.
    QTest::newRow("not a signature") << "text"
                                     << failed(check, QStringLiteral("imza dosyası bir imza değil (10 bayt, 64 bayt "
                                                                     "olmalı)"));
}

// Runs only when the build defines UPDATE_SIGN_TOOL.
void TestFrmonline::signedUpdate()
{
#ifndef UPDATE_SIGN_TOOL
    QSKIP("built without libsodium: no signed updates");
#else
    QFETCH(QString, signature);
    QFETCH(QString, message);
    QTemporaryDir keys;
    // A tool call succeeds only when it exits normally with code 0 within 20 seconds.
    auto tool = [](const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral(UPDATE_SIGN_TOOL), arguments);
        return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    };
    // The maker's steps: a key pair, the release signed with the secret key.
    QVERIFY(tool({QStringLiteral("anahtar"), keys.filePath("maker.secret"), keys.filePath("maker.public")}));
    QVERIFY(tool({QStringLiteral("anahtar"), keys.filePath("other.secret"), keys.filePath("other.public")}));
    const QString release = keys.filePath(QStringLiteral("RUduzav"));
    {
        QFile file(release);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(probeBytes(true)) == probeBytes(true).size());
    }
    const QString oldRelease = keys.filePath(QStringLiteral("RUduzav.old"));
    // A copy of the old program, used to make a valid signature for the wrong file.
    QVERIFY(QFile::copy(QStringLiteral(UPDATE_PROBE_OLD), oldRelease));
    const QString signatureFile = keys.filePath(QStringLiteral("RUduzav.sig"));
    if (signature == QLatin1String("maker")) {
        QVERIFY(tool({QStringLiteral("imzala"), keys.filePath("maker.secret"), release, signatureFile}));
        // The tool's own check confirms the maker's signature before the dialog is tested, so a
        // failure here would lie in the dialog.
        QVERIFY(tool({QStringLiteral("dogrula"), keys.filePath("maker.public"), release, signatureFile}));
    } else if (signature == QLatin1String("another release")) {
        QVERIFY(tool({QStringLiteral("imzala"), keys.filePath("maker.secret"), oldRelease, signatureFile}));
    } else if (signature == QLatin1String("another key")) {
        QVERIFY(tool({QStringLiteral("imzala"), keys.filePath("other.secret"), release, signatureFile}));
    }

    InstalledProgram program;
    QVERIFY(program.isValid());
    FtpTestServer server;
    server.addFile(RemoteFolder + ProgramName, readAll(release));
    // Rows without a signature put no RUduzav.sig on the server; the "text" row puts ten plain
    // bytes there instead.
    if (signature == QLatin1String("text")) {
        server.addFile(RemoteFolder + QStringLiteral("RUduzav.sig"), QByteArray("imza degil"));
    } else if (!signature.isEmpty()) {
        server.addFile(RemoteFolder + QStringLiteral("RUduzav.sig"), readAll(signatureFile));
    }
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    update::UpdateServer settings = serverSettings(server);
    // The public key file holds hex text. Once trimmed and decoded it must come to 32 bytes, the
    // key the dialog checks against.
    settings.publicKey = QByteArray::fromHex(readAll(keys.filePath("maker.public")).trimmed());
    QCOMPARE(settings.publicKey.size(), 32);

    Tfrmonline dialog(nullptr, settings, program.executable());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    pressUpdate(dialog);

    if (message.isEmpty()) {
        QCOMPARE(Dialogs::shownErrors(), QStringList());
        QVERIFY(dialog.restartStarted());
        QCOMPARE(program.runReportedVersion(), QStringLiteral("version 2"));
    } else {
        // A rejected signature leaves exactly one error box and the old version 1 running.
        QCOMPARE(Dialogs::shownErrors(), QStringList{Dialogs::errorBoxText(message)});
        QVERIFY(!dialog.restartStarted());
        QCOMPARE(program.runReportedVersion(), QStringLiteral("version 1"));
    }
    // Neither the download nor the signature stays in the folder.
    QCOMPARE(program.entries(), QStringList{ProgramName});
#endif
}

// Supplies main: it creates the application object and runs every private slot of TestFrmonline as
// a test.
QTEST_MAIN(TestFrmonline)
#include "tst_frmonline.moc"
