#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

class QObject;
class QWidget;

namespace ruduzav {

/// How far a piece of work running on a thread of its own has come, and whether the clerk cancelled it.
/// Read and written from both threads.
class WorkProgress
{
public:
    void set(qint64 done)
    {
        m_done.store(done, std::memory_order_relaxed);
        if (const int pause = s_stepPauseUs.load(std::memory_order_relaxed); pause > 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(pause));
        }
        giveWindowItsTurn();
    }
    qint64 done() const { return m_done.load(std::memory_order_relaxed); }
    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool cancelled() const { return m_cancelled.load(std::memory_order_relaxed); }
    /// The work goes on to its next stage (the progress window shows that stage's label); the count starts
    /// again from 0.
    void nextStage()
    {
        m_done.store(0, std::memory_order_relaxed);
        m_stage.fetch_add(1, std::memory_order_relaxed);
    }
    int stage() const { return m_stage.load(std::memory_order_relaxed); }

    /// For tests: every count reported waits this long, so that each stage lasts long enough to be seen and
    /// cancelled however fast the machine is. 0 (the default) waits not at all.
    static void setStepPause(std::chrono::microseconds pause) { s_stepPauseUs.store(int(pause.count())); }

    /// The object on the window's thread whose event queue the work waits on in giveWindowItsTurn(); null
    /// (the default) waits on nothing. It must outlive the work.
    void setWindowSide(QObject* windowSide) { m_windowSide = windowSide; }

private:
    /// Work that uses fonts (laying out pages) takes Qt's font lock thousands of times a second; on Windows
    /// a window thread waiting for that lock to paint or to take a click barely gets it while the work runs.
    /// Every few milliseconds of work this waits (briefly, never for long) until the window's thread has
    /// handled what was pending, so the window paints and "İptal" is taken in while the work goes on.
    void giveWindowItsTurn();

    static inline std::atomic<int> s_stepPauseUs{0};

    QObject* m_windowSide = nullptr;
    std::chrono::steady_clock::time_point m_lastTurn = std::chrono::steady_clock::now();

    std::atomic<qint64> m_done{0};
    std::atomic<bool> m_cancelled{false};
    std::atomic<int> m_stage{0};
};

/// Thrown by work that saw its cancel: nothing of it is kept.
struct WorkCancelled
{
};

/// One stage of a piece of work as its progress window names it: "Satırlar okunuyor..." of 100.000 rows.
struct WorkStage
{
    QString label;
    /// What the count goes up to; 0 when the stage cannot say (the window then shows that it is busy).
    qint64 total = 0;
};

/// Runs work on a thread of its own while the window keeps answering its events (painting, timers). When it
/// takes longer than showAfterMs a progress window over parent shows the current stage's label, its count
/// (of total) and "İptal", which asks the work to stop (it polls WorkProgress::cancelled() and throws
/// WorkCancelled). The clerk's input to the program's windows is held back from the start (only the progress
/// window takes it), so nothing the work reads changes under it. Returns false when the work was cancelled;
/// an error the work throws is thrown again here, on the window's thread.
bool runInBackground(QWidget* parent, const std::vector<WorkStage>& stages,
                     const std::function<void(WorkProgress&)>& work, int showAfterMs = 300);
/// The same with one stage.
bool runInBackground(QWidget* parent, const QString& label, qint64 total,
                     const std::function<void(WorkProgress&)>& work, int showAfterMs = 300);

/// What a progress window shows while the window's own events do the work (waitWithProgress).
struct WaitView
{
    QString label;
    qint64 done = 0;
    qint64 total = 0;
};

/// Lets the window's events run (timers, painting) with the clerk's input held back until finished() is
/// true; after showAfterMs a progress window over parent shows what view() says and "İptal". Returns false
/// when the clerk cancelled the wait (the events' own work goes on).
bool waitWithProgress(QWidget* parent, const std::function<bool()>& finished, const std::function<WaitView()>& view,
                      int showAfterMs = 300);

} // namespace ruduzav
