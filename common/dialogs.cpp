#include "common/dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

namespace ruduzav {

bool Dialogs::s_recording = false;
QStringList Dialogs::s_shownErrors;
std::deque<QString> Dialogs::s_nextFileNames;
std::deque<bool> Dialogs::s_nextAnswers;
QStringList Dialogs::s_shownQuestions;
QStringList Dialogs::s_shownInformation;
QString Dialogs::s_lastFolder;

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
    box.setTextFormat(Qt::PlainText); // messages carry names and texts from files
    box.exec();
}

QString Dialogs::wrappablePath(const QString& path)
{
    const QString native = QDir::toNativeSeparators(path);
    QString shown;
    shown.reserve(native.size() * 2);
    for (const QChar c : native) {
        shown += c;
        if (c == u'/' || c == u'\\' || c == u'_' || c == u'-') {
            shown += QChar(0x200B);
        }
    }
    return shown;
}

bool Dialogs::ask(QWidget* parent, const QString& question)
{
    if (s_recording || !s_nextAnswers.empty()) {
        s_shownQuestions << question;
        if (s_nextAnswers.empty()) {
            return false;
        }
        const bool answer = s_nextAnswers.front();
        s_nextAnswers.pop_front();
        return answer;
    }
    QMessageBox box(QMessageBox::Question, QStringLiteral("RE RUVEVID"), question, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setTextFormat(Qt::PlainText); // messages carry names and texts from files
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Evet"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&Hayır"));
    return box.exec() == QMessageBox::Yes;
}

void Dialogs::showInformation(QWidget* parent, const QString& message)
{
    if (s_recording) {
        s_shownInformation << message;
        return;
    }
    QMessageBox box(QMessageBox::Information, QStringLiteral("RE RUVEVID"), message, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText); // messages carry names and texts from files
    box.exec();
}

QString Dialogs::placedSuggestion(const QString& suggested)
{
    if (!suggested.isEmpty() && QFileInfo(suggested).isAbsolute()) {
        return suggested;
    }
    QString folder = s_lastFolder;
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = QDir::homePath();
    }
    return suggested.isEmpty() ? folder : QDir(folder).filePath(suggested);
}

QString Dialogs::saveFileName(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter)
{
    QString answer;
    if (!s_nextFileNames.empty()) {
        answer = s_nextFileNames.front();
        s_nextFileNames.pop_front();
    } else if (!s_recording) {
        answer = QFileDialog::getSaveFileName(parent, caption, placedSuggestion(suggested), filter);
    }
    if (!answer.isEmpty()) {
        s_lastFolder = QFileInfo(answer).absolutePath();
    }
    return answer;
}

QString Dialogs::openFileName(QWidget* parent, const QString& caption, const QString& filter)
{
    QString answer;
    if (!s_nextFileNames.empty()) {
        answer = s_nextFileNames.front();
        s_nextFileNames.pop_front();
    } else if (!s_recording) {
        answer = QFileDialog::getOpenFileName(parent, caption, placedSuggestion(QString()), filter);
    }
    if (!answer.isEmpty()) {
        s_lastFolder = QFileInfo(answer).absolutePath();
    }
    return answer;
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
    s_shownQuestions.clear();
    s_shownInformation.clear();
    s_nextAnswers.clear();
}

void Dialogs::setNextAnswer(bool yes)
{
    s_nextAnswers.push_back(yes);
}

QStringList Dialogs::shownQuestions()
{
    return s_shownQuestions;
}

QStringList Dialogs::shownInformation()
{
    return s_shownInformation;
}

void Dialogs::setNextFileName(const QString& fileName)
{
    s_nextFileNames.push_back(fileName);
}

} // namespace ruduzav
