#include "app/activatetrigger.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace ruduzav {

ActivateTrigger::ActivateTrigger(QWidget& window, std::function<void()> step)
    : QObject(&window), m_window(window), m_step(std::move(step))
{
    window.installEventFilter(this);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &ActivateTrigger::noteFocusWindow);
}

bool ActivateTrigger::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_window && event->type() == QEvent::ActivationChange) {
        // The application's own record of the active window, not the window system's: on Windows the window
        // system already counts the window active while the messages that make it so are still queued, and a
        // deactivation handled late would otherwise read as a second activation.
        const bool active = QApplication::activeWindow() == &m_window;
        const bool becameActive = active && !m_active;
        m_active = active;
        if (becameActive) {
            const bool fromModal = m_lastWindowWasModal;
            m_lastWindowWasModal = false;
            if (m_armed && m_modalDepth == 0 && !fromModal && m_step) {
                m_step();
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void ActivateTrigger::noteFocusWindow(QWindow* focus)
{
    if (focus && focus != m_window.windowHandle()) {
        m_lastWindowWasModal = focus->modality() != Qt::NonModal;
    }
}

void ActivateTrigger::runModal(const std::function<void()>& show)
{
    // The activation arrives after the modal loop has returned, so the count drops only once pending events
    // are through.
    ++m_modalDepth;
    try {
        show();
    } catch (...) {
        QTimer::singleShot(0, this, [this] { --m_modalDepth; });
        throw;
    }
    QTimer::singleShot(0, this, [this] { --m_modalDepth; });
}

} // namespace ruduzav
