#pragma once

#include <QObject>
#include <functional>

class QWidget;
class QWindow;

namespace ruduzav {

/// Runs a window's activate step each time the window takes the focus back from another window, once armed
/// (after the window is shown and its first activate step ran). The focus coming back from a modal window of
/// the program (a message box, a progress window, a dialog, the preview) is no activate step: the settings
/// are not read again after every message.
class ActivateTrigger : public QObject
{
    Q_OBJECT

public:
    ActivateTrigger(QWidget& window, std::function<void()> step);

    void arm() { m_armed = true; }
    bool isArmed() const { return m_armed; }

    /// Shows a modal window of the program: the window getting the focus back when it closes runs no step.
    void runModal(const std::function<void()>& show);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Follows which window has the focus, so the focus coming back from a modal window is told apart.
    void noteFocusWindow(QWindow* focus);

    QWidget& m_window;
    std::function<void()> m_step;
    bool m_armed = false;
    /// Whether the window was the active one at its last activation change.
    bool m_active = false;
    /// Set while a modal window of the program runs.
    int m_modalDepth = 0;
    /// Whether the window that last had the focus, other than this one, was a modal window.
    bool m_lastWindowWasModal = false;
};

} // namespace ruduzav
