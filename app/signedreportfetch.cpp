#include "app/signedreportfetch.h"

#include "app/backgroundwork.h"
#include "app/reportlistmodel.h"
#include "common/dialogs.h"
#include "common/error.h"
#include "db/reportquery.h"
#include "db/reportrow.h"
#include "report/pdfmerge.h"
#include "report/signedreport.h"
#include "transfer/ftpfetch.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QUrl>

namespace ruduzav {

SignedReportFetch::SignedReportFetch(QWidget* window, FtpClient& client, Server server, QString workingFolder,
                                     Desktop desktop, std::function<void(const QString&)> tell)
    : m_window(window), m_client(client), m_server(std::move(server)), m_workingFolder(std::move(workingFolder)),
      m_desktop(std::move(desktop)), m_tell(std::move(tell))
{
}

void SignedReportFetch::tell(const QString& text) const
{
    if (m_tell) {
        m_tell(text);
    }
}

bool SignedReportFetch::open(const QString& path) const
{
    return m_desktop.open ? m_desktop.open(path) : QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void SignedReportFetch::run(const ReportQuery& query, const std::vector<int>& rows)
{
    m_outcome = Outcome();
    if (rows.size() > 1) {
        fetchSeveral(query, rows);
    } else {
        fetchOne(query);
    }
}

void SignedReportFetch::fetchOne(const ReportQuery& query)
{
    SignedReportCommand command(m_client, m_server.readIp, m_server.port, m_workingFolder, m_desktop.open,
                                m_desktop.wait);
    const ReportRow* row = query.currentRow();
    const QString path = command.run(row ? SignedReportRow::from(*row) : SignedReportRow());
    m_outcome.saved << path;
    tell(QStringLiteral("E-imzalı rapor indirildi: %1").arg(QFileInfo(path).fileName()));
    if (!command.opened()) {
        offerFolder(path);
    }
}

void SignedReportFetch::offerFolder(const QString& path)
{
    // Without a PDF viewer nothing opens; the clerk still learns where the file is.
    const QString folder = QFileInfo(path).absolutePath();
    if (Dialogs::ask(m_window,
                     QStringLiteral("E-imzalı rapor kaydedildi:\n%1\n\nBu bilgisayarda PDF dosyasını açacak bir "
                                    "program bulunamadı. Dosyanın klasörü açılsın mı?")
                         .arg(Dialogs::wrappablePath(path)))) {
        if (m_desktop.openFolder) {
            m_desktop.openFolder(folder);
        } else {
            QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        }
    }
}

void SignedReportFetch::fetchSeveral(const ReportQuery& query, const std::vector<int>& rows)
{
    // What the downloads need is taken from the rows here, on the window's thread: the list may take in
    // rows of a search still reading while the downloads run.
    struct Item
    {
        SignedReportRow row;
        QString name;
    };
    std::vector<Item> items;
    QSet<double> seen;
    for (const int r : rows) {
        const ReportRow& row = query.row(r);
        if (row.RAPORKODU && seen.contains(*row.RAPORKODU)) {
            continue;
        }
        if (row.RAPORKODU) {
            seen.insert(*row.RAPORKODU);
        }
        const QString name =
            QStringLiteral("%1 (%2)").arg(row.ADISOYADI.trimmed(), signedreport::keyText(row.RAPORKODU));
        if (!ReportListModel::isSigned(row)) {
            m_outcome.unsignedRows << name;
            continue;
        }
        items.push_back({SignedReportRow::from(row), name});
    }

    // The server's address is read once for the whole selection.
    const QString ip = m_server.readIp ? m_server.readIp() : QString();
    const int replyTimeout = m_client.replyTimeout();
    const int stallTimeout = m_client.stallTimeout();
    QStringList saved;
    QStringList failed;
    int handled = 0;
    const bool finished = runInBackground(
        m_window, QStringLiteral("E-imzalı raporlar indiriliyor:"), qint64(items.size()),
        [&](WorkProgress& progress) {
            // A client of this thread's own: its signals and its cancel belong to the downloads here.
            FtpClient client;
            client.setReplyTimeout(replyTimeout);
            client.setStallTimeout(stallTimeout);
            client.setCancelCheck([&progress] { return progress.cancelled(); });
            SignedReportCommand command(
                client, [ip] { return ip; }, m_server.port, m_workingFolder);
            for (const Item& item : items) {
                if (progress.cancelled()) {
                    throw WorkCancelled();
                }
                try {
                    saved << command.download(item.row);
                } catch (const Failure& failure) {
                    // A download stopped by the cancel is no failure of the server: it is left as not done.
                    if (progress.cancelled()) {
                        throw WorkCancelled();
                    }
                    failed << item.name + QStringLiteral(": ") + failure.message();
                }
                progress.set(++handled);
            }
        },
        m_progressDelayMs);
    m_outcome.saved = saved;
    m_outcome.failed = failed;
    m_outcome.cancelled = !finished;
    m_outcome.notDone = int(items.size()) - handled;

    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    QString summary = QStringLiteral("%1 e-imzalı rapor indirildi: %2")
                          .arg(turkish.toString(saved.size()), Dialogs::wrappablePath(m_workingFolder));
    if (!m_outcome.unsignedRows.isEmpty()) {
        summary += QStringLiteral("\n\nE-imzalı olmadığı için atlanan %1 rapor:\n")
                       .arg(turkish.toString(m_outcome.unsignedRows.size())) +
                   m_outcome.unsignedRows.join(u'\n');
    }
    if (!failed.isEmpty()) {
        summary +=
            QStringLiteral("\n\nİndirilemeyen %1 rapor:\n").arg(turkish.toString(failed.size())) + failed.join(u'\n');
    }
    QString status = QStringLiteral("%1 e-imzalı rapor indirildi").arg(turkish.toString(saved.size()));
    if (m_outcome.cancelled) {
        // What was downloaded before the cancel stays; the file in progress was not kept.
        summary +=
            QStringLiteral("\n\nİptal edildiği için indirilmeyen %1 rapor.").arg(turkish.toString(m_outcome.notDone));
        status += QStringLiteral(", %1 işlenmedi (iptal)").arg(turkish.toString(m_outcome.notDone));
        tell(status);
        Dialogs::showInformation(m_window, summary);
        return;
    }
    tell(status);
    if (saved.size() < 2) {
        Dialogs::showInformation(m_window, summary);
        return;
    }
    offerMerge(summary);
}

void SignedReportFetch::offerMerge(const QString& summary)
{
    const QStringList& saved = m_outcome.saved;
    if (!Dialogs::ask(m_window,
                      summary + QStringLiteral("\n\nİndirilen raporlar tek bir PDF dosyasında birleştirilsin mi?"))) {
        return;
    }
    const QString suggested =
        QDir(m_workingFolder)
            .filePath(QStringLiteral("E-Imzali_Raporlar_%1.pdf")
                          .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"))));
    const QString target = Dialogs::saveFileName(m_window, QStringLiteral("Birleştirilmiş PDF"), suggested,
                                                 QStringLiteral("PDF dosyası (*.pdf)"));
    if (target.isEmpty()) {
        return;
    }
    // Reading many PDFs takes a while: on a thread of its own, with progress; a cancel leaves no file.
    const bool merged = runInBackground(
        m_window,
        std::vector<WorkStage>{{QStringLiteral("PDF dosyaları okunuyor:"), qint64(saved.size())},
                               {QStringLiteral("Birleştirilmiş PDF yazılıyor..."), 0}},
        [&saved, &target](WorkProgress& progress) {
            mergePdfFiles(saved, target, [&](int filesRead) {
                if (progress.cancelled()) {
                    throw WorkCancelled();
                }
                progress.set(filesRead);
                if (filesRead == saved.size()) {
                    progress.nextStage();
                }
            });
        },
        m_progressDelayMs);
    if (!merged) {
        tell(QStringLiteral("Birleştirme iptal edildi"));
        return;
    }
    m_outcome.merged = target;
    tell(QStringLiteral("%1 e-imzalı rapor birleştirildi: %2").arg(saved.size()).arg(QFileInfo(target).fileName()));
    if (!open(target)) {
        offerFolder(target);
    }
}

} // namespace ruduzav
