// The floor for the start-up benchmark: a bare Qt main window, shown maximised; it reports its first paint as
// the program does (app/firstpaintreport.h), then the program ends.
#include "app/firstpaintreport.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1218, 611);
    new ruduzav::FirstPaintReport(window, [&app] { QTimer::singleShot(0, &app, &QCoreApplication::quit); });
    window.showMaximized();
    return QApplication::exec();
}
