#include "app/ufrmmain.h"
#include "db/udm.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The application's title: the caption of its error box.
    QApplication::setApplicationName(QStringLiteral("RE RUVEVID"));

    ruduzav::Tfrmmain frmmain(nullptr);
    ruduzav::Tdm dm;
    frmmain.setDataModule(&dm);
    frmmain.start();
    return QApplication::exec();
}
