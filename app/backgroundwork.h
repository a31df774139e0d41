#pragma once

#include <QString>
#include <atomic>
#include <functional>

class QWidget;

namespace ruduzav {

/// How far a piece of work running on a thread of its own has come, and whether the clerk cancelled it.
/// Read and written from both threads.
class WorkProgress
{
public:
    void set(qint64 done) { m_done.store(done, std::memory_order_relaxed); }
    qint64 done() const { return m_done.load(std::memory_order_relaxed); }
    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool cancelled() const { return m_cancelled.load(std::memory_order_relaxed); }

private:
    std::atomic<qint64> m_done{0};
    std::atomic<bool> m_cancelled{false};
};

/// Thrown by work that saw its cancel: nothing of it is kept.
struct WorkCancelled
{
};

/// Runs work on a thread of its own while the window keeps answering its events. When it takes longer than
/// showAfterMs a progress window over parent shows label, the count (of total) and "İptal", which asks the
/// work to stop (it polls WorkProgress::cancelled() and throws WorkCancelled). Returns false when the work
/// was cancelled; an error the work throws is thrown again here, on the window's thread. The window is
/// blocked for input meanwhile (the progress window is modal to it).
bool runInBackground(QWidget* parent, const QString& label, qint64 total,
                     const std::function<void(WorkProgress&)>& work, int showAfterMs = 300);

} // namespace ruduzav
