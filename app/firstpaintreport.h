#pragma once

// Header only: the start-up benchmark's bare Qt window reports its first paint with the same code.

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <ctime>
#include <functional>
#include <utility>

namespace ruduzav {

/// Marks the end of a window's first paint for profilers (valgrind's --dump-after=*firstPaintDone*); never inlined.
Q_NEVER_INLINE inline void firstPaintDone(qint64 monotonicNs, qint64 cpuNs)
{
    const QByteArray line = "first-paint " + QByteArray::number(monotonicNs) + ' ' + QByteArray::number(cpuNs) + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
}

/// Notes the moment a window has been painted and handed to the screen for the first time: the system's
/// monotonic clock (the one QDeadlineTimer reads, comparable across processes) and the process's CPU time
/// so far, as one line on standard output ("first-paint <ns> <cpu ns>"), then runs a step. For the
/// start-up benchmark only: it filters every event of the application until then.
class FirstPaintReport : public QObject
{
public:
    FirstPaintReport(QWidget& window, std::function<void()> then)
        : QObject(&window), m_window(window), m_then(std::move(then))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_window && event->type() == QEvent::Paint) {
            m_painted = true;
            return false;
        }
        // The window's contents are painted and flushed inside one expose or update request: handle it here
        // to see when it is over.
        const bool ours = watched == &m_window || watched == m_window.windowHandle();
        if (!ours || m_handling || (event->type() != QEvent::Expose && event->type() != QEvent::UpdateRequest)) {
            return false;
        }
        m_handling = true;
        static_cast<QObject*>(watched)->event(event);
        m_handling = false;
        if (m_painted) {
            QCoreApplication::instance()->removeEventFilter(this);
            firstPaintDone(QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs(),
                           static_cast<qint64>(std::clock()) * (1000000000 / CLOCKS_PER_SEC));
            if (m_then) {
                m_then();
            }
        }
        return true;
    }

private:
    QWidget& m_window;
    std::function<void()> m_then;
    bool m_painted = false;
    bool m_handling = false;
};

} // namespace ruduzav
