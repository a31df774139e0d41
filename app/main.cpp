#include "app/firstpaintreport.h"
#include "app/programstyle.h"
#include "app/stateprobe.h"
#include "app/ufrmmain.h"
#include "common/cnumeric.h"
#include "common/translations.h"
#include "db/udm.h"
#include "transfer/selfcheck.h"

#include <QApplication>
#include <QTimer>

#include <memory>

#ifdef RUDUZAV_DEMO_SIGNED
#include "demo_update_key.h"
#include "transfer/updatesignature.h"
#endif

int main(int argc, char** argv)
{
    // A just installed copy proves that it starts, before any window, display or database is needed.
    if (const int answered = ruduzav::update::answerSelfCheck(argc, argv); answered >= 0) {
        return answered;
    }
#ifdef RUDUZAV_DEMO_SIGNED
    // The demo's builds carry the demo key made at build time: the demo's update is a signed one.
    ruduzav::update::setMakerPublicKey(QByteArray::fromHex(RUDUZAV_DEMO_PUBLIC_KEY));
#endif
    QApplication app(argc, argv);
#ifndef Q_OS_WIN
    // Not on Windows: there Qt's style sheets treat the native style's widgets as pictures only when the
    // application's style is that style itself, and a few of the program's widgets carry style sheets.
    QApplication::setStyle(new ruduzav::ProgramStyle);
#endif
    // Qt took the user's locale for the C library too; numbers that libraries write into files keep their
    // formats' own syntax (a decimal point) on a Turkish machine. What the clerk reads goes through QLocale.
    ruduzav::useCNumericLocale();
    // The application's title: the caption of its error box.
    QApplication::setApplicationName(QStringLiteral("RE RUVEVID"));
    // Qt's own dialogs and buttons speak Turkish like the rest of the program.
    ruduzav::installQtTranslations(app);

    ruduzav::Tfrmmain frmmain(nullptr);
#ifdef RUDUZAV_DEMO_RELEASE
    // The build the demo's own update server offers: its title shows that the update arrived.
    frmmain.setWindowTitle(QStringLiteral("OV Yazılım-Rapor Programı -" RUDUZAV_DEMO_RELEASE));
#endif
    ruduzav::Tdm dm;
    frmmain.setDataModule(&dm);
    // The start-up benchmark: the moment of the first paint on standard output; the program ends once the
    // window has also run its start steps (connected and filled).
    if (qEnvironmentVariableIsSet("RUDUZAV_QUIT_WHEN_SHOWN")) {
        auto stepsLeft = std::make_shared<int>(2);
        const auto quitAfterBoth = [&app, stepsLeft] {
            if (--*stepsLeft == 0) {
                QTimer::singleShot(0, &app, &QCoreApplication::quit);
            }
        };
        QObject::connect(&frmmain, &ruduzav::Tfrmmain::started, &app, quitAfterBoth);
        new ruduzav::FirstPaintReport(frmmain, quitAfterBoth);
        // A window system that never paints the window still ends the run.
        QTimer::singleShot(30000, &app, &QCoreApplication::quit);
    }
    frmmain.start();
    // The end-to-end suite reads what the window shows from this file.
    if (qEnvironmentVariableIsSet("RUDUZAV_STATE_FILE")) {
        new ruduzav::StateProbe(&frmmain, qEnvironmentVariable("RUDUZAV_STATE_FILE"));
    }
    return QApplication::exec();
}
