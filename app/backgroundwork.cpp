#include "app/backgroundwork.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QLocale>
#include <QPointer>
#include <QProgressDialog>
#include <QSemaphore>
#include <QTimer>
#include <QWindow>
#include <climits>
#include <exception>
#include <memory>
#include <thread>

namespace ruduzav {

namespace {

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

/// Holds the clerk's input to one window back while work reads what it shows: clicks, keys, shortcuts and
/// closing. Painting, timers and other windows (the progress window, a message box) go on.
class InputHold : public QObject
{
public:
    explicit InputHold(QWidget* parent) : m_window(parent ? parent->window() : nullptr)
    {
        if (m_window) {
            qApp->installEventFilter(this);
        }
    }
    ~InputHold() override
    {
        if (m_window) {
            qApp->removeEventFilter(this);
        }
    }
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_window || !isInput(event->type())) {
            return false;
        }
        bool held = false;
        if (watched->isWidgetType()) {
            held = static_cast<QWidget*>(watched)->window() == m_window;
        } else if (watched->isWindowType()) {
            held = watched == m_window->windowHandle();
        }
        if (!held) {
            return false;
        }
        // An accepted override keeps a shortcut from firing; a refused close keeps the window open.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
        } else {
            event->ignore();
        }
        return true;
    }

private:
    QPointer<QWidget> m_window;
};

QString countText(const WaitView& view)
{
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    if (view.total > 0) {
        return QStringLiteral("%1 %2 / %3").arg(view.label, turkish.toString(view.done), turkish.toString(view.total));
    }
    if (view.done > 0) {
        return QStringLiteral("%1 %2").arg(view.label, turkish.toString(view.done));
    }
    return view.label;
}

/// Runs the window's events with its input held until finished(); the progress window shows after
/// showAfterMs. On "İptal", cancel() is called; with waitAfterCancel the loop still waits for finished().
/// Returns false when cancelled.
bool progressLoop(QWidget* parent, const std::function<bool()>& finished, const std::function<WaitView()>& view,
                  int showAfterMs, const std::function<void()>& cancel, bool waitAfterCancel)
{
    if (finished()) {
        return true;
    }
    const InputHold hold(parent);
    QProgressDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("arkaPlanIlerleme"));
    dialog.setWindowTitle(QStringLiteral("RE RUVEVID"));
    dialog.setCancelButtonText(QStringLiteral("İptal"));
    dialog.setWindowModality(Qt::WindowModal);
    // Shown here, not by the dialog's own estimate.
    dialog.setMinimumDuration(INT_MAX);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    bool cancelled = false;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(30);
    auto update = [&] {
        if (finished()) {
            loop.quit();
            return;
        }
        if (!cancelled && dialog.wasCanceled()) {
            cancelled = true;
            cancel();
            if (!waitAfterCancel) {
                loop.quit();
                return;
            }
        }
        if (cancelled) {
            // Work that cannot stop at once ends its current step; the window says so meanwhile.
            if (!dialog.isVisible()) {
                dialog.show();
            }
            dialog.setLabelText(QStringLiteral("İptal ediliyor..."));
            dialog.setCancelButton(nullptr);
            return;
        }
        const WaitView now = view();
        const qint64 total = now.total > 0 && now.total < INT_MAX ? now.total : 0;
        if (dialog.maximum() != int(total)) {
            dialog.setRange(0, int(total));
        }
        dialog.setLabelText(countText(now));
        if (total > 0) {
            dialog.setValue(int(qBound<qint64>(0, now.done, total - 1)));
        }
        if (!dialog.isVisible() && clock.elapsed() >= showAfterMs) {
            dialog.show();
        }
    };
    QObject::connect(&poll, &QTimer::timeout, &loop, update);
    // "İptal" reaches the work at once, not at the next look: work that ends meanwhile sees it.
    QObject::connect(&dialog, &QProgressDialog::canceled, &loop, update);
    poll.start();
    QTimer::singleShot(showAfterMs, &loop, update);
    loop.exec();
    poll.stop();
    dialog.hide();
    return !cancelled;
}

} // namespace

void WorkProgress::giveWindowItsTurn()
{
    // About a frame of work between two turns; a window thread busy for longer is not waited for.
    constexpr auto kWorkBetweenTurns = std::chrono::milliseconds(12);
    constexpr int kLongestWaitMs = 40;
    if (!m_windowSide || std::chrono::steady_clock::now() - m_lastTurn < kWorkBetweenTurns) {
        return;
    }
    // Shared: a turn that came too late must not release a semaphore that is gone.
    const auto turn = std::make_shared<QSemaphore>();
    QMetaObject::invokeMethod(
        m_windowSide, [turn] { turn->release(); }, Qt::QueuedConnection);
    turn->tryAcquire(1, kLongestWaitMs);
    m_lastTurn = std::chrono::steady_clock::now();
}

bool runInBackground(QWidget* parent, const std::vector<WorkStage>& stages,
                     const std::function<void(WorkProgress&)>& work, int showAfterMs)
{
    // Lives on the window's thread until the work has ended.
    QObject windowSide;
    WorkProgress progress;
    progress.setWindowSide(&windowSide);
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
    try {
        progressLoop(
            parent, [&] { return finished.load(std::memory_order_acquire); },
            [&] {
                const size_t stage = std::min(size_t(progress.stage()), stages.empty() ? 0 : stages.size() - 1);
                WaitView view;
                if (!stages.empty()) {
                    view.label = stages[stage].label;
                    view.total = stages[stage].total;
                }
                view.done = progress.done();
                return view;
            },
            showAfterMs, [&] { progress.cancel(); }, true);
    } catch (...) {
        progress.cancel();
        worker.join();
        throw;
    }
    worker.join();
    if (failure) {
        std::rethrow_exception(failure);
    }
    return !cancelled;
}

bool runInBackground(QWidget* parent, const QString& label, qint64 total,
                     const std::function<void(WorkProgress&)>& work, int showAfterMs)
{
    return runInBackground(parent, std::vector<WorkStage>{{label, total}}, work, showAfterMs);
}

bool waitWithProgress(QWidget* parent, const std::function<bool()>& finished, const std::function<WaitView()>& view,
                      int showAfterMs)
{
    return progressLoop(
        parent, finished, view, showAfterMs, [] {}, false);
}

} // namespace ruduzav
