#include "app/ufrmmain.h"
#include "common/translations.h"
#include "db/udm.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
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
    frmmain.start();
    // The start-up benchmark measures program start to the shown, connected window.
    if (qEnvironmentVariableIsSet("RUDUZAV_QUIT_WHEN_SHOWN")) {
        QTimer::singleShot(0, &app, [&app] { QTimer::singleShot(0, &app, &QCoreApplication::quit); });
    }
    return QApplication::exec();
}
