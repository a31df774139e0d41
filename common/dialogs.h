#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

class QWidget;

namespace ruduzav {

/// The one seam for message boxes and file dialogs. Tests queue answers and read what was shown;
/// without queued answers the real dialogs appear.
class Dialogs
{
public:
    /// The application's error box: caption "RE RUVEVID", error icon, OK.
    static void showError(QWidget* parent, const QString& message);
    /// Asks for a file name to save to; empty when the user cancels.
    static QString saveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                                const QString& filter);

    /// Text the error box shows for a message: a "." is added after a last character beyond ".".
    static QString errorBoxText(const QString& message);

    // Test hooks.
    static void setRecording(bool on);
    static QStringList shownErrors();
    static void clearShown();
    static void setNextFileName(const QString& fileName);

private:
    static bool s_recording;
    static QStringList s_shownErrors;
    static std::deque<QString> s_nextFileNames;
};

} // namespace ruduzav
