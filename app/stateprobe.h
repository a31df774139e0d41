#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QTimer;

namespace ruduzav {

class Tfrmmain;

/// What the main window shows, written as JSON to a file a few times a second: where its controls are on
/// the screen, the list's rows, selection, sort and drop-down, the open message boxes and dialogs, the focus
/// and the clipboard's text. The end-to-end suite reads it to find where to click and to wait for what a
/// clerk would wait for; the clicks and keys themselves come from the X server. Only started when the
/// environment names the file (RUDUZAV_STATE_FILE); it reads, it never acts.
class StateProbe : public QObject
{
    Q_OBJECT

public:
    StateProbe(Tfrmmain* window, const QString& fileName);

    /// The current state as JSON.
    QByteArray state() const;

private:
    void write();

    Tfrmmain* m_window;
    QString m_fileName;
    QTimer* m_timer = nullptr;
    QByteArray m_last;
};

} // namespace ruduzav
