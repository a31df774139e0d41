#pragma once

#include "transfer/ftpfetch.h"
#include "transfer/updateplan.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace ruduzav {

class EffectLabel;
class UpdateGauge;

/// The update dialog: downloads the newest executable from the update server, swaps it in, starts it and
/// lets the program end. Frameless, shaped by its background picture, moved by dragging.
class Tfrmonline : public QDialog
{
    Q_OBJECT

public:
    /// executablePath empty: the running program.
    explicit Tfrmonline(QWidget* parent = nullptr, const update::UpdateServer& server = {},
                        const QString& executablePath = {});
    ~Tfrmonline() override;

    /// Shows the dialog modally; when the new program was started, asks this one to end once the dialog has
    /// closed (the event loops return) and returns true.
    static bool execute(QWidget* parent, const update::UpdateServer& server = {}, const QString& executablePath = {});

    /// True once the new executable has been started; the dialog then closes and the program should end.
    bool restartStarted() const { return m_restartStarted; }
    /// True while Guncelle runs.
    bool isUpdating() const { return m_updating; }
    /// Milliseconds the new program has to prove that it starts before the old one is put back.
    void setConfirmTimeout(int milliseconds) { m_confirmTimeoutMs = milliseconds; }

    void Guncelle();

    QLabel* RzFormShape1 = nullptr;
    QLabel* ProgramIcon = nullptr;
    EffectLabel* RzLabel4 = nullptr;
    EffectLabel* RzLabel5 = nullptr;
    EffectLabel* RzLabel1 = nullptr;
    EffectLabel* lbbilgi = nullptr;
    UpdateGauge* Gauge1 = nullptr;
    QPushButton* RzBitBtn1 = nullptr;
    QPushButton* RzBitBtn2 = nullptr;
    FtpClient IdFTP1;

public Q_SLOTS:
    /// While an update runs, closing waits until it has ended.
    void reject() override;

Q_SIGNALS:
    /// The status line changed to text (also when set again to the same text).
    void statusChanged(const QString& text);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void RzBitBtn1Click();
    void RzBitBtn2Click();
    void IdFTP1WorkBegin();
    void IdFTP1Work(qint64 bytes);
    void IdFTP1WorkEnd();

    void setStatus(const QString& text);
    void showIdle();
    /// FetchFile from the update server; a failure becomes an UpdateFailure naming the step and reason.
    void fetch(const QString& remoteFile, const QString& localPath);
    void waitShowing(int milliseconds);

    update::UpdateServer m_server;
    QString m_executablePath;
    int m_confirmTimeoutMs = update::DefaultConfirmSeconds * 1000;
    bool m_updating = false;
    bool m_closeRequested = false;
    bool m_restartStarted = false;
    bool m_dragging = false;
    QPoint m_dragOffset;
};

} // namespace ruduzav
