#include "common/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace ruduzav {

bool Dialogs::s_recording = false;
QStringList Dialogs::s_shownErrors;
std::deque<QString> Dialogs::s_nextFileNames;

QString Dialogs::errorBoxText(const QString& message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.') {
        return message + u'.';
    }
    return message;
}

void Dialogs::showError(QWidget* parent, const QString& message)
{
    const QString text = errorBoxText(message);
    if (s_recording) {
        s_shownErrors << text;
        return;
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("RE RUVEVID"), text, QMessageBox::Ok, parent);
    box.exec();
}

QString Dialogs::saveFileName(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter)
{
    if (!s_nextFileNames.empty()) {
        QString answer = s_nextFileNames.front();
        s_nextFileNames.pop_front();
        return answer;
    }
    if (s_recording) {
        return {};
    }
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
}

void Dialogs::setRecording(bool on)
{
    s_recording = on;
}

QStringList Dialogs::shownErrors()
{
    return s_shownErrors;
}

void Dialogs::clearShown()
{
    s_shownErrors.clear();
}

void Dialogs::setNextFileName(const QString& fileName)
{
    s_nextFileNames.push_back(fileName);
}

} // namespace ruduzav
