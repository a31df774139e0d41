#include "app/deliverycommand.h"

#include "app/backgroundwork.h"
#include "app/reportgrid.h"
#include "app/reportlistmodel.h"
#include "app/searchfeed.h"
#include "common/dialogs.h"
#include "db/delivery.h"
#include "db/reportquery.h"

#include <QApplication>
#include <QCursor>
#include <QLocale>
#include <QProgressDialog>
#include <limits>

namespace ruduzav {

DeliveryCommand::DeliveryCommand(QWidget* window, ReportQuery& query, ReportGrid& grid, const SearchFeed* search,
                                 std::function<void(const QString&)> tell)
    : m_window(window), m_query(query), m_grid(grid), m_search(search), m_tell(std::move(tell))
{
}

void DeliveryCommand::tell(const QString& text) const
{
    if (m_tell) {
        m_tell(text);
    }
}

void DeliveryCommand::run(Tdm& dm)
{
    // The embedded engine lets no one write a file while a read of it is open: a search still reading
    // ahead ends first, with the window answering, then the reports are marked.
    if (m_search && m_search->readsAhead() && !finishReadBeforeWriting()) {
        return;
    }
    const std::vector<int> rows = m_grid.selectedQueryRows();
    if (rows.size() > 1) {
        deliverRows(dm, rows);
        return;
    }
    markDelivered(dm, m_query);
    tell(QStringLiteral("1 rapor teslim alındı"));
    // The clerk works down the waiting reports.
    moveToNextWaiting();
}

bool DeliveryCommand::finishReadBeforeWriting()
{
    // The row the viewer shows is the one to mark, whatever rows arrive before it; chosen rows stay chosen
    // as the list takes the rest in (the clerk's input waits meanwhile).
    m_query.keepCurrent();
    const bool waited = waitWithProgress(
        m_window, [this] { return !m_search->isReading(); },
        [this] {
            return WaitView{QStringLiteral("Teslim almadan önce aramanın kalan kayıtları okunuyor:"),
                            m_query.rowCount(), 0};
        },
        m_finishReadShowAfterMs);
    if (!waited) {
        tell(QStringLiteral("Teslim alma iptal edildi"));
        return false;
    }
    // A read that failed said so and left the list closed: nothing to mark.
    return m_query.isOpen();
}

void DeliveryCommand::deliverRows(Tdm& dm, const std::vector<int>& rows)
{
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    DeliveryRun run(dm, m_query, rows);
    if (run.toMark() == 0) {
        const QString text = QStringLiteral("Seçilen %1 raporun hepsi zaten teslim alınmış; teslim tarihleri "
                                            "değiştirilmedi.")
                                 .arg(turkish.toString(run.alreadyReceived()));
        tell(QStringLiteral("Teslim alınacak rapor yok"));
        Dialogs::showInformation(m_window, text);
        return;
    }
    QString question = QStringLiteral("Seçilen %1 rapor teslim alınacak.").arg(turkish.toString(run.toMark()));
    if (run.alreadyReceived() > 0) {
        question += (run.alreadyReceived() == 1
                         ? QStringLiteral("\n1 rapor zaten teslim alınmış; teslim tarihi değiştirilmeyecek.")
                         : QStringLiteral("\n%1 rapor zaten teslim alınmış; teslim tarihleri değiştirilmeyecek.")
                               .arg(turkish.toString(run.alreadyReceived())));
    }
    question += QStringLiteral("\n\nDevam edilsin mi?");
    if (!Dialogs::ask(m_window, question)) {
        tell(QStringLiteral("Teslim alma iptal edildi"));
        return;
    }
    if (run.toMark() < m_progressRows) {
        const QCursor busy(Qt::WaitCursor);
        QApplication::setOverrideCursor(busy);
        run.step(std::numeric_limits<int>::max());
        QApplication::restoreOverrideCursor();
    } else {
        // Many rows: a few at a time between the window's events, with progress and a cancel.
        QProgressDialog progress(QStringLiteral("Raporlar teslim alınıyor..."), QStringLiteral("İptal"), 0,
                                 run.toMark(), m_window);
        progress.setObjectName(QStringLiteral("teslimIlerleme"));
        progress.setWindowTitle(QStringLiteral("Teslim Al"));
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(0);
        progress.setAutoClose(false);
        progress.setAutoReset(false);
        progress.setValue(0);
        while (!run.finished()) {
            if (progress.wasCanceled()) {
                run.cancel();
                break;
            }
            run.step(m_stepMs);
            progress.setLabelText(QStringLiteral("Raporlar teslim alınıyor: %1 / %2")
                                      .arg(turkish.toString(run.done()), turkish.toString(run.toMark())));
            progress.setValue(run.done());
            QCoreApplication::processEvents();
        }
    }
    const DeliveryOutcome outcome = run.outcome();
    QString status = QStringLiteral("%1 rapor teslim alındı").arg(turkish.toString(outcome.delivered));
    if (outcome.skipped > 0) {
        status += QStringLiteral(", %1 zaten alınmıştı").arg(turkish.toString(outcome.skipped));
    }
    if (outcome.notDone > 0) {
        status += QStringLiteral(", %1 işlenmedi (iptal)").arg(turkish.toString(outcome.notDone));
    }
    if (!outcome.failures.isEmpty()) {
        status += QStringLiteral(", %1 hata").arg(turkish.toString(outcome.failures.size()));
    }
    tell(status);
    Dialogs::showInformation(m_window, outcome.summary());
}

void DeliveryCommand::moveToNextWaiting()
{
    const ReportListModel* model = m_grid.listModel();
    const int from = model->viewRow(m_query.currentIndex());
    const int n = model->rowCount();
    for (int step = 1; step < n; ++step) {
        const int r = model->queryRow((from + step) % n);
        if (m_query.row(r).TESLIMDURUMU.isEmpty()) {
            m_query.setCurrent(r);
            m_grid.scrollTo(m_grid.currentIndex());
            return;
        }
    }
}

} // namespace ruduzav
