// "E-Imzalı Raporu" over a selection, without the window: the real FTP server of the tests, the downloads on
// a thread of their own while the window's events go on, a server that breaks off, a cancel, the merge.

#include "app/signedreportfetch.h"
#include "common/dialogs.h"
#include "db/reportquery.h"
#include "db/reportrow.h"
#include "report/pdfmerge.h"
#include "tests/support/ftptestserver.h"
#include "tests/support/hostprogram.h"
#include "tests/support/pdfsample.h"
#include "transfer/ftpfetch.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace ruduzav;
using test::FtpTestServer;

using test::pdfWithPages;

namespace {

/// Bytes that stand for a large signed PDF.
QByteArray bulk(qint64 size, quint32 seed)
{
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char& c : data) {
        c = char(generator.generate() & 0xFF);
    }
    return QByteArray("%PDF-1.4\n") + data;
}

ReportRow row(int key, const QString& adi, const QString& soyadi, QDate day, bool isSigned = true)
{
    ReportRow r;
    r.KODU = 9000 + key;
    r.RAPORKODU = key;
    r.ADI = adi;
    r.SOYADI = soyadi;
    r.ADISOYADI = adi + QLatin1Char(' ') + soyadi;
    r.TARIH = QDateTime(day, QTime(10, 0));
    r.IMZADURUMU = isSigned ? QStringLiteral("A") : QString();
    return r;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

/// Text of a PDF as poppler reads it.
QString pdfText(const QString& path)
{
    return QString::fromUtf8(
        test::runHost(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")}).out);
}

int pdfPages(const QString& path)
{
    const QString info = QString::fromUtf8(test::runHost(QStringLiteral("pdfinfo"), {path}).out);
    for (const QString& line : info.split(u'\n')) {
        if (line.startsWith(QStringLiteral("Pages:"))) {
            return line.mid(6).trimmed().toInt();
        }
    }
    return -1;
}

/// The background progress window while it shows.
QProgressDialog* progressWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QProgressDialog*>(widget);
            dialog && dialog->objectName() == QLatin1String("arkaPlanIlerleme") && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

} // namespace

class SignedReportFetchTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<FtpClient> m_client;
    std::unique_ptr<QTemporaryDir> m_work;
    ReportQuery m_query;
    QStringList m_told;
    QStringList m_opened;

    std::unique_ptr<SignedReportFetch> fetchFrom(const FtpTestServer& server)
    {
        SignedReportFetch::Desktop desktop;
        desktop.open = [this](const QString& path) {
            m_opened << path;
            return true;
        };
        desktop.wait = [](int) {};
        desktop.openFolder = [](const QString&) { return true; };
        auto fetch = std::make_unique<SignedReportFetch>(
            m_window.get(), *m_client,
            SignedReportFetch::Server{[] { return QStringLiteral("127.0.0.1"); }, server.port()}, m_work->path(),
            std::move(desktop), [this](const QString& text) { m_told << text; });
        fetch->setProgressDelay(0);
        return fetch;
    }

    QString local(const QString& name) const { return m_work->filePath(name); }

private Q_SLOTS:
    void init()
    {
        Dialogs::setRecording(true);
        Dialogs::clearShown();
        m_window = std::make_unique<QWidget>();
        m_window->resize(400, 300);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_client = std::make_unique<FtpClient>();
        m_client->setReplyTimeout(5);
        m_client->setStallTimeout(5);
        m_work = std::make_unique<QTemporaryDir>();
        m_told.clear();
        m_opened.clear();
    }

    void cleanup()
    {
        m_query.close();
        m_window.reset();
    }

    void severalDownloadOffTheWindowThread()
    {
        // Three signed reports (one listed twice), one not signed; the downloads run while the window's
        // timers go on, the summary names what was skipped and asks about a merge.
        FtpTestServer server;
        server.addFile(QStringLiteral("RAPOR/2016/06/06/501.pdf"),
                       pdfWithPages(1, QStringLiteral("rapor bes yuz bir")));
        server.addFile(QStringLiteral("RAPOR/2016/06/11/502.pdf"),
                       pdfWithPages(2, QStringLiteral("rapor bes yuz iki")));
        server.addFile(QStringLiteral("RAPOR/2016/06/12/511.pdf"), bulk(600000, 7));
        FtpTestServer::Faults slow;
        slow.bytesPerSecond = 400000;
        QVERIFY2(server.start(slow), qPrintable(server.errorString()));
        m_query.open({row(501, QStringLiteral("Ali"), QStringLiteral("Veli"), QDate(2016, 6, 6)),
                      row(503, QStringLiteral("İsmail"), QStringLiteral("O'Brien"), QDate(2016, 6, 18), false),
                      row(502, QStringLiteral("Ayşe"), QStringLiteral("Işık"), QDate(2016, 6, 11)),
                      row(501, QStringLiteral("Ali"), QStringLiteral("Veli"), QDate(2016, 6, 6)),
                      row(511, QStringLiteral("Can"), QStringLiteral("Öztürk"), QDate(2016, 6, 12))});

        // The window's thread: its timer ticks and the progress window shows while the PDFs download.
        int ticks = 0;
        qint64 longestGap = 0;
        QElapsedTimer sinceTick;
        sinceTick.start();
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] {
            longestGap = qMax(longestGap, sinceTick.restart());
            ++ticks;
        });
        QString progressText;
        QTimer look;
        connect(&look, &QTimer::timeout, this, [&] {
            if (QProgressDialog* dialog = progressWindow()) {
                progressText = dialog->labelText();
            }
        });
        ticker.start(10);
        look.start(20);
        Dialogs::setNextAnswer(false);
        auto fetch = fetchFrom(server);
        QElapsedTimer took;
        took.start();
        sinceTick.restart();
        fetch->run(m_query, {0, 1, 2, 3, 4});
        ticker.stop();
        look.stop();
        QVERIFY2(Dialogs::shownErrors().isEmpty(), qPrintable(Dialogs::shownErrors().join(u'\n')));
        // About a second and a half of data at the server's pace; the window answered throughout.
        QVERIFY2(took.elapsed() > 1200, qPrintable(QString::number(took.elapsed())));
        QVERIFY2(ticks > 20 && longestGap < 500,
                 qPrintable(QStringLiteral("%1 ticks, %2 ms gap").arg(ticks).arg(longestGap)));
        QVERIFY2(progressText.startsWith(QStringLiteral("E-imzalı raporlar indiriliyor:")) &&
                     progressText.endsWith(QStringLiteral("/ 3")),
                 qPrintable(progressText));

        const SignedReportFetch::Outcome& outcome = fetch->outcome();
        QCOMPARE(outcome.saved,
                 QStringList({local(QStringLiteral("Ali_Veli_501.pdf")), local(QStringLiteral("Ayşe_Işık_502.pdf")),
                              local(QStringLiteral("Can_Öztürk_511.pdf"))}));
        QCOMPARE(readAll(outcome.saved[2]), bulk(600000, 7));
        QVERIFY(!outcome.cancelled);
        QCOMPARE(Dialogs::shownQuestions().size(), 1);
        const QString summary = Dialogs::shownQuestions().first();
        QVERIFY2(summary.startsWith(QStringLiteral("3 e-imzalı rapor indirildi")), qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("atlanan 1 rapor:\nİsmail O'Brien (503)")), qPrintable(summary));
        QVERIFY(!summary.contains(QStringLiteral("İndirilemeyen")));
        QVERIFY(summary.endsWith(QStringLiteral("birleştirilsin mi?")));
        QVERIFY(fetch->outcome().merged.isEmpty());
        QVERIFY(m_opened.isEmpty());
        QVERIFY(m_told.last().startsWith(QStringLiteral("3 e-imzalı rapor indirildi")));
    }

    void mergedFileHoldsEveryReportInOrder()
    {
        FtpTestServer server;
        server.addFile(QStringLiteral("RAPOR/2016/06/06/501.pdf"),
                       pdfWithPages(1, QStringLiteral("rapor bes yuz bir")));
        server.addFile(QStringLiteral("RAPOR/2016/06/11/502.pdf"),
                       pdfWithPages(2, QStringLiteral("rapor bes yuz iki")));
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        m_query.open({row(502, QStringLiteral("Ayşe"), QStringLiteral("Işık"), QDate(2016, 6, 11)),
                      row(501, QStringLiteral("Ali"), QStringLiteral("Veli"), QDate(2016, 6, 6))});
        const QString merged = local(QStringLiteral("birlesik.pdf"));
        Dialogs::setNextAnswer(true);
        Dialogs::setNextFileName(merged);
        auto fetch = fetchFrom(server);
        fetch->run(m_query, {0, 1});
        QVERIFY2(Dialogs::shownErrors().isEmpty(), qPrintable(Dialogs::shownErrors().join(u'\n')));
        QCOMPARE(fetch->outcome().merged, merged);
        // Read back by poppler: the selection's order, every page.
        QCOMPARE(pdfPages(merged), 3);
        const QString text = pdfText(merged);
        const qsizetype iki = text.indexOf(QStringLiteral("rapor bes yuz iki"));
        const qsizetype bir = text.indexOf(QStringLiteral("rapor bes yuz bir"));
        QVERIFY2(iki >= 0 && bir > iki, qPrintable(text));
        QCOMPARE(m_opened, QStringList{merged});
        QVERIFY(m_told.last().startsWith(QStringLiteral("2 e-imzalı rapor birleştirildi: birlesik.pdf")));
    }

    void stoppedMergeLeavesTheEarlierFile()
    {
        // The merge tells how many PDFs it has read; stopped after the second, it leaves the merged file of an
        // earlier run as it was and nothing beside it.
        QStringList inputs;
        for (int i = 1; i <= 3; ++i) {
            inputs << local(QStringLiteral("r%1.pdf").arg(i));
            QFile file(inputs.last());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(pdfWithPages(i, QStringLiteral("rapor %1").arg(i)));
        }
        const QString target = local(QStringLiteral("birlesik.pdf"));
        QList<int> told;
        mergePdfFiles(inputs, target, [&told](int filesRead) { told << filesRead; });
        QCOMPARE(told, QList<int>({1, 2, 3}));
        QCOMPARE(pdfPages(target), 6);
        const QByteArray earlier = readAll(target);

        told.clear();
        struct Stop
        {
        };
        bool stopped = false;
        try {
            mergePdfFiles({inputs[2], inputs[1], inputs[0]}, target, [&told](int filesRead) {
                told << filesRead;
                if (filesRead == 2) {
                    throw Stop();
                }
            });
        } catch (const Stop&) {
            stopped = true;
        }
        QVERIFY(stopped);
        QCOMPARE(told, QList<int>({1, 2}));
        QCOMPARE(readAll(target), earlier);
        QCOMPARE(entries(m_work->path()), QStringList({QStringLiteral("birlesik.pdf"), QStringLiteral("r1.pdf"),
                                                       QStringLiteral("r2.pdf"), QStringLiteral("r3.pdf")}));
    }

    void serverBreakingOffMidFileLeavesNoHalfFile()
    {
        // The server resets the connection after 100,000 bytes of any file: the small report arrives, the
        // large one fails and leaves neither a part of it nor harm to the copy fetched earlier.
        FtpTestServer server;
        server.addFile(QStringLiteral("RAPOR/2016/06/06/501.pdf"), pdfWithPages(1, QStringLiteral("rapor")));
        server.addFile(QStringLiteral("RAPOR/2016/06/11/502.pdf"), bulk(600000, 3));
        FtpTestServer::Faults faults;
        faults.dropAfterBytes = 100000;
        QVERIFY2(server.start(faults), qPrintable(server.errorString()));
        const QString earlier = local(QStringLiteral("Ayşe_Işık_502.pdf"));
        QFile old(earlier);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the copy of last week");
        old.close();
        m_query.open({row(501, QStringLiteral("Ali"), QStringLiteral("Veli"), QDate(2016, 6, 6)),
                      row(502, QStringLiteral("Ayşe"), QStringLiteral("Işık"), QDate(2016, 6, 11))});
        auto fetch = fetchFrom(server);
        fetch->run(m_query, {0, 1});
        QVERIFY2(Dialogs::shownErrors().isEmpty(), qPrintable(Dialogs::shownErrors().join(u'\n')));
        QCOMPARE(fetch->outcome().saved, QStringList{local(QStringLiteral("Ali_Veli_501.pdf"))});
        QCOMPARE(fetch->outcome().failed, QStringList{QStringLiteral("Ayşe Işık (502): Dosya İndiriminde Hata!!!")});
        QCOMPARE(readAll(earlier), QByteArray("the copy of last week"));
        QCOMPARE(entries(m_work->path()),
                 QStringList({QStringLiteral("Ali_Veli_501.pdf"), QStringLiteral("Ayşe_Işık_502.pdf")}));
        // One download: a summary, no merge question.
        QVERIFY(Dialogs::shownQuestions().isEmpty());
        QCOMPARE(Dialogs::shownInformation().size(), 1);
        QVERIFY2(Dialogs::shownInformation().first().contains(
                     QStringLiteral("İndirilemeyen 1 rapor:\nAyşe Işık (502): Dosya İndiriminde Hata!!!")),
                 qPrintable(Dialogs::shownInformation().first()));
        QVERIFY2(server.waitForSessionsClosed(2), "a connection was left open");
    }

    void cancelStopsTheFileInProgress()
    {
        // Three large reports at 100 kB/s would take half a minute; "İptal" during the first one ends the
        // command within a second or so, keeps nothing of the file in progress and asks no merge question.
        FtpTestServer server;
        for (const QString& day : {QStringLiteral("06"), QStringLiteral("07"), QStringLiteral("08")}) {
            server.addFile(QStringLiteral("RAPOR/2016/06/%1/5%1.pdf").arg(day), bulk(1000000, day.toUInt()));
        }
        FtpTestServer::Faults slow;
        slow.bytesPerSecond = 100000;
        QVERIFY2(server.start(slow), qPrintable(server.errorString()));
        m_query.open({row(506, QStringLiteral("Ali"), QStringLiteral("Veli"), QDate(2016, 6, 6)),
                      row(507, QStringLiteral("Ayşe"), QStringLiteral("Işık"), QDate(2016, 6, 7)),
                      row(508, QStringLiteral("Can"), QStringLiteral("Öztürk"), QDate(2016, 6, 8))});
        QElapsedTimer clock;
        clock.start();
        qint64 clickedAt = -1;
        QTimer clicker;
        connect(&clicker, &QTimer::timeout, this, [&] {
            QProgressDialog* dialog = progressWindow();
            if (!dialog || clock.elapsed() < 1500 || clickedAt >= 0) {
                return;
            }
            // A real click on the window's "İptal".
            auto* button = dialog->findChild<QPushButton*>();
            QVERIFY(button);
            QCOMPARE(button->text(), QStringLiteral("İptal"));
            clickedAt = clock.elapsed();
            QTest::mouseClick(button, Qt::LeftButton);
        });
        clicker.start(50);
        auto fetch = fetchFrom(server);
        fetch->run(m_query, {0, 1, 2});
        clicker.stop();
        QVERIFY(clickedAt >= 0);
        const qint64 afterClick = clock.elapsed() - clickedAt;
        // Well short of the 10 s the file in progress would still take (about 1 s here, 4 s under Wine).
        QVERIFY2(afterClick < 6000, qPrintable(QString::number(afterClick)));

        QVERIFY(fetch->outcome().cancelled);
        QVERIFY(fetch->outcome().saved.isEmpty());
        QVERIFY(fetch->outcome().failed.isEmpty());
        QCOMPARE(fetch->outcome().notDone, 3);
        QVERIFY2(entries(m_work->path()).isEmpty(), qPrintable(entries(m_work->path()).join(u',')));
        QVERIFY(Dialogs::shownErrors().isEmpty());
        QVERIFY(Dialogs::shownQuestions().isEmpty());
        QCOMPARE(Dialogs::shownInformation().size(), 1);
        QVERIFY2(Dialogs::shownInformation().first().startsWith(QStringLiteral("0 e-imzalı rapor indirildi")) &&
                     Dialogs::shownInformation().first().endsWith(
                         QStringLiteral("İptal edildiği için indirilmeyen 3 rapor.")),
                 qPrintable(Dialogs::shownInformation().first()));
        QCOMPARE(m_told.last(), QStringLiteral("0 e-imzalı rapor indirildi, 3 işlenmedi (iptal)"));
        QVERIFY2(server.waitForSessionsClosed(1), "the cancelled connection was left open");
    }
};

QTEST_MAIN(SignedReportFetchTest)
#include "signedreportfetch_test.moc"
