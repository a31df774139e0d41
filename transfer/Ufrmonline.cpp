/*
 * Builds a frameless online-update window whose outline comes from its background picture, and
 * runs the update when its Güncelle button is pressed. Guncelle prepares the folder, fetches the
 * executable and, when a public key is set, its signature. It then plans and checks the swap,
 * installs it within the confirm timeout and starts the new program. The FTP client's
 * workBegin/work/workEnd signals drive the gauge and the status line during the blocking download,
 * and processEvents there lets button presses arrive. m_updating stops a second update from
 * starting and delays closing, and execute ends the application once m_restartStarted is set.
 */
#include "transfer/Ufrmonline.h"

#include "common/dialogs.h"
#include "common/error.h"
#include "transfer/updategauge.h"
#include "transfer/updatelabel.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>

// The pictures live in a static library: their resource must be registered by name.
static void initUpdateResources()
{
    // This function sits outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
    Q_INIT_RESOURCE(update);
}

namespace ruduzav {

namespace {

// The window's fixed size. The background picture is scaled to it, so the mask matches pixel for
// pixel.
constexpr int ClientWidth = 346;
constexpr int ClientHeight = 201;

const QString ButtonStyle = QStringLiteral(
    "QPushButton { border: 1px solid rgb(0, 60, 116); border-radius: 2px; background: rgb(244, 244, 240);"
    " padding: 2px 6px; }"
    "QPushButton:hover { background: rgb(226, 236, 246); }"
    "QPushButton:pressed { background: rgb(204, 220, 236); }"
    "QPushButton:focus { border: 2px solid rgb(0, 60, 116); }"
    "QPushButton:disabled { color: gray; }");

QFont arialBlack(int pixelSize, bool italic)
{
    QFont font(QStringLiteral("Arial Black"));
    font.setPixelSize(pixelSize);
    font.setBold(true);
    font.setItalic(italic);
    return font;
}

/// The picture's pixels that differ from its corner colour (the background that is cut away).
QBitmap outline(const QImage& picture)
{
    QImage shape(picture.size(), QImage::Format_MonoLSB);
    shape.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)}); // white: cut away, black: kept
    // Every bit starts as cut away (index 0). Only the pixels that differ are then marked as kept.
    shape.fill(0);
    // Every pixel equal to the top-left pixel is cut away, including pixels inside the picture and
    // not only at its border.
    const QRgb cutAway = picture.pixel(0, 0);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y) != cutAway) {
                shape.setPixel(x, y, 1);
            }
        }
    }
    return QBitmap::fromImage(shape);
}

EffectLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, const QRect& geometry,
                       const QFont& font, EffectLabel::TextStyle style)
{
    auto* label = new EffectLabel(text, parent);
    label->setObjectName(name);
    label->setFont(font);
    label->setTextStyle(style);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(geometry);
    return label;
}

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& text, QStyle::StandardPixmap glyph,
                        const QRect& geometry)
{
    // The glyph comes from the parent's style, so it follows the platform's theme.
    auto* button = new QPushButton(parent->style()->standardIcon(glyph), text, parent);
    button->setObjectName(name);
    button->setStyleSheet(ButtonStyle);
    button->setCursor(Qt::PointingHandCursor);
    button->setGeometry(geometry);
    return button;
}

} // namespace

Tfrmonline::Tfrmonline(QWidget* parent, const update::UpdateServer& server, const QString& executablePath)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_server(server), m_executablePath(executablePath)
{
    // Must run before the ":/update/..." pictures below are loaded.
    initUpdateResources();
    setObjectName(QStringLiteral("frmonline"));
    setWindowTitle(QStringLiteral("Online Güncelleme"));
    setModal(true);
    setFixedSize(ClientWidth, ClientHeight);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    setFont(tahoma);

    // The background picture gives the window its outline: every pixel of its corner colour is cut away.
    const QImage background = QImage(QStringLiteral(":/update/online_back.png"))
                                  .scaled(ClientWidth, ClientHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                                  .convertToFormat(QImage::Format_RGB32);
    RzFormShape1 = new QLabel(this);
    RzFormShape1->setObjectName(QStringLiteral("RzFormShape1"));
    RzFormShape1->setGeometry(0, 0, ClientWidth, ClientHeight);
    RzFormShape1->setPixmap(QPixmap::fromImage(background));
    // A missing picture leaves the window rectangular instead of cutting everything away.
    if (!background.isNull()) {
        setMask(outline(background));
    }

    ProgramIcon = new QLabel(this);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setGeometry(9, 9, 89, 78);
    ProgramIcon->setPixmap(QPixmap(QStringLiteral(":/update/program.png"))
                               .scaled(89, 78, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));

    using Style = EffectLabel::TextStyle;
    RzLabel4 = makeLabel(this, QStringLiteral("RzLabel4"), QStringLiteral("TUVRA Yazılım"), {100, 9, 240, 30},
                         arialBlack(19, true), Style::Shadow);
    RzLabel5 = makeLabel(this, QStringLiteral("RzLabel5"), QStringLiteral("Kortalis"), {179, 32, 120, 20},
                         arialBlack(12, false), Style::Raised);
    RzLabel1 = makeLabel(this, QStringLiteral("RzLabel1"), QStringLiteral("Online Güncelleme Sistemi"),
                         {72, 89, 260, 20}, arialBlack(12, false), Style::Raised);
    lbbilgi = makeLabel(this, QStringLiteral("lbbilgi"), QString(), {8, 103, 320, 16}, tahoma, Style::Plain);

    Gauge1 = new UpdateGauge(this);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setGeometry(9, 131, 307, 23);
    Gauge1->setRange(0, 100);

    RzBitBtn1 = makeButton(this, QStringLiteral("RzBitBtn1"), QStringLiteral("Kapat"), QStyle::SP_DialogCloseButton,
                           {186, 163, 83, 27});
    RzBitBtn2 = makeButton(this, QStringLiteral("RzBitBtn2"), QStringLiteral("Güncelle"), QStyle::SP_BrowserReload,
                           {74, 163, 83, 27});
    // Kapat comes first in the tab order and holds the focus at start, so a key press does not
    // start an update by accident.
    setTabOrder(RzBitBtn1, RzBitBtn2);
    RzBitBtn1->setFocus();

    connect(RzBitBtn1, &QPushButton::clicked, this, [this] { RzBitBtn1Click(); });
    connect(RzBitBtn2, &QPushButton::clicked, this, [this] { RzBitBtn2Click(); });
    // These signals arrive while FetchFile blocks inside Guncelle, and they keep the gauge and
    // status current.
    connect(&IdFTP1, &FtpClient::workBegin, this, [this] { IdFTP1WorkBegin(); });
    connect(&IdFTP1, &FtpClient::work, this, [this](qint64 bytes) { IdFTP1Work(bytes); });
    connect(&IdFTP1, &FtpClient::workEnd, this, [this] { IdFTP1WorkEnd(); });

    // Centres the window on the parent's screen, or on the primary screen. With no screen, the
    // position is left as is.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

Tfrmonline::~Tfrmonline() = default;

bool Tfrmonline::execute(QWidget* parent, const update::UpdateServer& server, const QString& executablePath)
{
    // The dialog lives on the stack: restartStarted is read after exec has returned and before the
    // dialog is destroyed.
    Tfrmonline dialog(parent, server, executablePath);
    dialog.exec();
    if (dialog.restartStarted()) {
        // The new program is starting: this one ends as soon as the current command returns.
        QCoreApplication::exit(0);
        return true;
    }
    return false;
}

void Tfrmonline::reject()
{
    if (m_updating) {
        // Escape or Kapat during the download (which can arrive through processEvents) only
        // records the request. RzBitBtn2Click closes once Guncelle has returned.
        m_closeRequested = true;
        return;
    }
    QDialog::reject();
}

void Tfrmonline::RzBitBtn1Click()
{
    reject();
}

void Tfrmonline::RzBitBtn2Click()
{
    if (m_updating) {
        return; // the press came in while the download runs
    }
    try {
        Guncelle();
    } catch (const Failure& error) {
        showIdle();
        Dialogs::showError(this, error.message());
    } catch (const std::exception& error) {
        showIdle();
        Dialogs::showError(this, QString::fromUtf8(error.what()));
    }
    // Closing happens after a successful restart and also after a close request, whether the
    // update succeeded or failed.
    if (m_restartStarted || m_closeRequested) {
        reject();
    }
}

void Tfrmonline::showIdle()
{
    // No status of a step that did not finish stays behind.
    lbbilgi->setBlinking(false);
    setStatus(QString());
    Gauge1->setRange(0, 100);
    Gauge1->setProgress(0);
    Gauge1->setVisible(true);
}

void Tfrmonline::fetch(const QString& remoteFile, const QString& localPath)
{
    try {
        FetchFile(IdFTP1, remoteFile, localPath, m_server.host, m_server.folder, m_server.user, m_server.password,
                  m_server.port);
    } catch (const FtpError& error) {
        // Each kind of failure becomes an UpdateFailure naming its step: server errors through
        // fetchFailure, and local write errors with the target folder and the system error.
        throw update::fetchFailure(error, m_server, remoteFile);
    } catch (const LocalFileError& error) {
        throw update::writeFailure(error.message(), QFileInfo(localPath).absolutePath(), error.systemError());
    } catch (const LayerError& error) {
        // The transfer library itself could not be loaded.
        throw update::UpdateFailure(update::UpdateStep::Connect, error.message());
    }
}

void Tfrmonline::Guncelle()
{
    if (m_updating) {
        return;
    }
    m_updating = true;
    // The guard clears m_updating on every exit, including exceptions. Destructors run in reverse
    // order, so the download is removed before the flag drops.
    struct Done
    {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_updating};

    // An empty m_executablePath means the running program's own file.
    const update::UpdatePaths paths =
        update::updatePaths(m_executablePath.isEmpty() ? QCoreApplication::applicationFilePath() : m_executablePath);
    // The Cleanup guard exists only after prepareFolder has returned.
    update::prepareFolder(paths);
    // Whatever ends the update, nothing of the download stays in the folder.
    struct Cleanup
    {
        const update::UpdatePaths& paths;
        ~Cleanup() { update::removeDownload(paths); }
    } cleanup{paths};

    fetch(paths.exeName, paths.download);
    // Read right after the executable's fetch and before the signature fetch. inspectDownload
    // compares the download against it.
    const qint64 reportedSize = RemoteFileSize();
    // With no public key configured, no signature is fetched.
    if (!m_server.publicKey.isEmpty()) {
        try {
            fetch(paths.signatureName, paths.signature);
        } catch (const update::UpdateFailure& failure) {
            // A missing signature is judged with the download below; any other failure ends the update here.
            if (failure.step() != update::UpdateStep::Find) {
                throw;
            }
        }
    }

    setStatus(QStringLiteral("Güncellemeler Uygulanıyor..."));
    const update::SwapPlan plan = update::planSwap(paths, update::inspectDownload(paths, reportedSize));
    // The signature and content check runs only when the plan has no refusal. A refused plan goes
    // to install as it is.
    if (plan.refusal.isEmpty()) {
        const QString problem = update::downloadProblem(paths, m_server.publicKey);
        if (!problem.isEmpty()) {
            throw update::UpdateFailure(update::UpdateStep::Check, problem);
        }
    }
    update::install(plan, paths, m_confirmTimeoutMs);

    lbbilgi->setBlinking(true);
    setStatus(QStringLiteral("Sistem Yeniden Başlatılıyor..."));
    // Gives the blinking restart message one second on screen before the new program starts.
    waitShowing(1000);
    // The new program runs detached, in its own folder. If it cannot start, the throw leaves
    // m_restartStarted false and the program keeps running.
    if (!QProcess::startDetached(paths.executable, {}, paths.folder)) {
        throw Error(QStringLiteral("Yeni sürüm kuruldu ve denetlendi ama başlatılamadı, programı kapatıp yeniden "
                                   "açınız!"));
    }
    // Set only after a successful start. RzBitBtn2Click then closes the dialog and execute ends
    // the application.
    m_restartStarted = true;
}

void Tfrmonline::IdFTP1WorkBegin()
{
    setStatus(QStringLiteral("Online Sisteme Bağlanıyor....."));
    // An unknown size (-1) makes the gauge a busy one.
    Gauge1->setRange(0, RemoteFileSize());
    // Each transfer starts the gauge from zero, because the file sizes differ.
    Gauge1->setProgress(0);
    Gauge1->setVisible(true);
}

void Tfrmonline::IdFTP1Work(qint64 bytes)
{
    Gauge1->setProgress(bytes);
    setStatus(QStringLiteral("Güncelleme İndiriliyor....."));
    // The download blocks this thread: let the window repaint and its buttons answer.
    QCoreApplication::processEvents();
}

void Tfrmonline::IdFTP1WorkEnd()
{
    setStatus(QStringLiteral("Online Sistem Kapatılıyor....."));
    Gauge1->setProgress(0);
    // The gauge stays hidden between transfers until the next workBegin or showIdle shows it
    // again.
    Gauge1->setVisible(false);
}

void Tfrmonline::setStatus(const QString& text)
{
    lbbilgi->setText(text);
    if (isVisible()) {
        // Paints at once because the thread is blocked. While hidden (for example in tests), only
        // the text and the signal change.
        lbbilgi->repaint();
    }
    Q_EMIT statusChanged(text);
}

void Tfrmonline::waitShowing(int milliseconds)
{
    // Only painting and timers (the blinking) run meanwhile; no input reaches the window.
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    // User input events are held back until the loop ends, so clicks cannot start anything during
    // the wait.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void Tfrmonline::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        // Keeps the cursor's place inside the window. Example: a press at (500,300) with the
        // window at (400,250) gives the offset (100,50), so moving the cursor to (520,310) moves
        // the window to (420,260).
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void Tfrmonline::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - m_dragOffset);
        event->accept();
        return;
    }
    QDialog::mouseMoveEvent(event);
}

void Tfrmonline::mouseReleaseEvent(QMouseEvent* event)
{
    // Any button's release ends the drag.
    m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}

} // namespace ruduzav
