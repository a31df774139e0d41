// The floor for the start-up benchmark: a bare Qt main window, shown maximised; it reports its first paint as
// the program does (app/firstpaintreport.h), then the program ends. Built a second time with
// ONE_LABEL_WINDOW: the same window whose only content is one label, the least a window with text pays.
#include "app/firstpaintreport.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
#ifdef ONE_LABEL_WINDOW
    window.setCentralWidget(new QLabel(QStringLiteral("Kayıt Yok")));
#endif
    window.resize(1218, 611);
    new ruduzav::FirstPaintReport(window, [&app] { QTimer::singleShot(0, &app, &QCoreApplication::quit); });
    window.showMaximized();
    return QApplication::exec();
}
