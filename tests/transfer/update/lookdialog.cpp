// Shows the update dialog on the real display during a slow download and takes screenshots of the screen
// (with ImageMagick's import) at the start, during the download and while the new program is started.
// Run under Xvfb by hand: xvfb-run -s "-screen 0 1024x768x24" update_lookdialog <folder for the pictures>
#include "common/dialogs.h"
#include "tests/support/ftptestserver.h"
#include "transfer/Ufrmonline.h"
#include "updatetestsupport.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>

#include <cstdio>

using namespace ruduzav;

namespace {

void screenshot(const QString& folder, const QString& name)
{
    QCoreApplication::processEvents();
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                 QDir(folder).filePath(name + QStringLiteral(".png"))});
    std::printf("%s\n", qPrintable(name));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The first argument is the folder for the pictures and for restart.txt; without one, the
    // current folder is used.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    // A second argument of exactly "nosize" makes the server withhold the file size, so the
    // download runs with an unknown maximum and the gauge can be photographed in that state.
    const bool noSize = argc > 2 && QByteArray(argv[2]) == "nosize";
    Dialogs::setRecording(true);

    test::InstalledProgram program;
    test::FtpTestServer server;
    // The published file is the new program plus 600 KiB of padding. At 150 KiB per second the
    // transfer takes a little over four seconds, which leaves time for the mid-download pictures.
    QByteArray published = test::probeBytes(true);
    published.append(QByteArray(600 * 1024, 'x'));
    server.addFile(QStringLiteral("www/indir/arsiv/RUduzav"), published);
    test::FtpTestServer::Faults slow;
    slow.bytesPerSecond = 150 * 1024;
    slow.noSize = noSize;
    if (!server.start(slow)) {
        std::fprintf(stderr, "%s\n", qPrintable(server.errorString()));
        return 1;
    }
    // The restarted program writes its report next to the pictures, so a run leaves every result
    // in one folder.
    qputenv("UPDATE_PROBE_OUT", QFile::encodeName(QDir(folder).filePath(QStringLiteral("restart.txt"))));

    // A window behind the dialog shows its outline.
    QMainWindow behind;
    behind.setWindowTitle(QStringLiteral("OV Yazılım-Rapor Programı"));
    behind.resize(700, 500);
    behind.move(162, 134);
    behind.show();

    update::UpdateServer settings;
    settings.host = server.host();
    settings.port = server.port();
    settings.user = QString::fromLatin1(test::FtpTestServer::User);
    settings.password = QString::fromLatin1(test::FtpTestServer::Password);
    Tfrmonline dialog(&behind, settings, program.executable());

    int events = 0;
    // Counts the client's progress events. The third and twelfth each trigger a picture, so the
    // gauge is caught early and then well into the transfer.
    QObject::connect(&dialog.IdFTP1, &FtpClient::work, &dialog, [&](qint64 bytes) {
        ++events;
        std::printf("work %d: %lld of %lld\n", events, bytes, RemoteFileSize());
        if (events == 3 || events == 12) {
            screenshot(folder, QStringLiteral("download-%1").arg(events));
        }
    });
    QObject::connect(&dialog, &Tfrmonline::statusChanged, &dialog, [&](const QString& text) {
        // Once the restart status appears, the picture waits 600 ms so the notice is fully painted
        // before it is taken.
        if (text.startsWith(QStringLiteral("Sistem Yeniden"))) {
            QTimer::singleShot(600, &dialog, [&] { screenshot(folder, QStringLiteral("restart")); });
        }
    });
    // This timer is queued before exec(), so it fires inside the dialog's own loop. It photographs
    // the untouched dialog and then starts the update by clicking "Güncelle".
    QTimer::singleShot(800, &dialog, [&] {
        screenshot(folder, QStringLiteral("idle"));
        dialog.RzBitBtn2->click();
    });
    dialog.exec();
    // Prints every error message the dialog recorded, joined by " | ", so a silent failure still
    // shows in the console.
    std::printf("errors: %s\n", qPrintable(Dialogs::shownErrors().join(QStringLiteral(" | "))));
    return 0;
}
