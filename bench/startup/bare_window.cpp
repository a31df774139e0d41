// The floor for the start-up benchmark: a bare Qt main window, shown maximised, then the program ends.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1218, 611);
    window.showMaximized();
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return QApplication::exec();
}
