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
    /// Asks for a file name to save to, starting at placedSuggestion(suggested); empty when the user cancels.
    static QString saveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                                const QString& filter);
    /// Asks for an existing file to open, starting where a save would; empty when the user cancels. Answers
    /// come from the same queue.
    static QString openFileName(QWidget* parent, const QString& caption, const QString& filter);
    /// Where a file dialog starts for a suggested name: an absolute path as it is; a bare name in the folder
    /// of the last file chosen in a dialog of this run, else in the user's documents folder. The program's
    /// own folder, where its shortcut starts it, is no place to look for a clerk's files.
    static QString placedSuggestion(const QString& suggested);

    /// A yes/no question with the program's caption; true for "Evet".
    static bool ask(QWidget* parent, const QString& question);
    /// An information box with the program's caption.
    static void showInformation(QWidget* parent, const QString& message);

    /// Text the error box shows for a message: a "." is added after a last character beyond ".".
    static QString errorBoxText(const QString& message);
    /// A path as a message box shows it: native separators, and a break opportunity (an invisible zero-width
    /// space) after each separator, "_" and "-", so a long path wraps in the box instead of being cut off.
    static QString wrappablePath(const QString& path);

    // Test hooks.
    static void setRecording(bool on);
    static QStringList shownErrors();
    static void clearShown();
    static void setNextFileName(const QString& fileName);
    /// Queues the answer of the next question; a recorded question without one is answered "Hayır".
    static void setNextAnswer(bool yes);
    static QStringList shownQuestions();
    static QStringList shownInformation();

private:
    static bool s_recording;
    static QStringList s_shownErrors;
    static std::deque<QString> s_nextFileNames;
    static std::deque<bool> s_nextAnswers;
    static QStringList s_shownQuestions;
    static QStringList s_shownInformation;
    static QString s_lastFolder;
};

} // namespace ruduzav
