#include "app/backgroundwork.h"

#include <QApplication>
#include <QEventLoop>
#include <QLocale>
#include <QProgressDialog>
#include <QTimer>
#include <climits>
#include <exception>
#include <thread>

namespace ruduzav {

bool runInBackground(QWidget* parent, const QString& label, qint64 total,
                     const std::function<void(WorkProgress&)>& work, int showAfterMs)
{
    WorkProgress progress;
    std::atomic<bool> finished{false};
    std::exception_ptr failure;
    bool cancelled = false;
    std::thread worker([&] {
        try {
            work(progress);
        } catch (const WorkCancelled&) {
            cancelled = true;
        } catch (...) {
            failure = std::current_exception();
        }
        finished.store(true, std::memory_order_release);
    });

    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    QProgressDialog dialog(label, QStringLiteral("İptal"), 0, total > 0 && total < INT_MAX ? int(total) : 0, parent);
    dialog.setObjectName(QStringLiteral("arkaPlanIlerleme"));
    dialog.setWindowTitle(QStringLiteral("RE RUVEVID"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(showAfterMs);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setValue(0);
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(30);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (finished.load(std::memory_order_acquire)) {
            loop.quit();
            return;
        }
        if (dialog.wasCanceled()) {
            progress.cancel();
        }
        const qint64 done = progress.done();
        if (dialog.maximum() > 0 && done > 0 && done < dialog.maximum()) {
            dialog.setLabelText(
                QStringLiteral("%1 %2 / %3").arg(label, turkish.toString(done), turkish.toString(total)));
            dialog.setValue(int(done));
        }
    });
    poll.start();
    if (!finished.load(std::memory_order_acquire)) {
        loop.exec();
    }
    poll.stop();
    worker.join();
    dialog.reset();
    if (failure) {
        std::rethrow_exception(failure);
    }
    return !cancelled;
}

} // namespace ruduzav
