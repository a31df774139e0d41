// Shows the designer on the demo template on the real display with an object selected and takes a
// screenshot of the screen (ImageMagick's import). Run under Xvfb by hand:
// xvfb-run -s "-screen 0 1600x900x24" report_designer_look <folder for the picture>
#include "report/designer/designscene.h"
#include "report/designer/reportdesigner.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <cstdio>

using namespace ruduzav;
using namespace ruduzav::report;

namespace {

XmlElement* findNamed(XmlElement* element, const QByteArray& name)
{
    if (const QByteArray* value = element->attribute("Name"); value && *value == name) {
        return element;
    }
    for (const auto& child : element->children) {
        if (XmlElement* found = findNamed(child.get(), name)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QFile file(test::sourcePath(QStringLiteral("demo/templates/HBS_RAPOR_YAZDIR.fr3")));
    if (!file.open(QIODevice::ReadOnly)) {
        return 1;
    }
    MemoryDataSource hasta(QStringLiteral("hastaraporu"),
                           {QStringLiteral("KODU"), QStringLiteral("ADISOYADI"), QStringLiteral("H_PROTOKOL"),
                            QStringLiteral("TCKIMLIK_NO"), QStringLiteral("RAPOR")});
    MemoryDataSource doktor(QStringLiteral("imzadoktor"), {QStringLiteral("ADISOYADI"), QStringLiteral("IMZA")});
    ReportDesigner designer(file.readAll());
    designer.setDataSources({&hasta, &doktor});
    designer.setWindowState(Qt::WindowMaximized);
    designer.show();
    QTest::qWait(500);
    designer.scene().selectElements({findNamed(designer.document().root(), "MemoDeger0A")});
    QTest::qWait(300);
    const QString picture = QDir(folder).filePath(QStringLiteral("designer.png"));
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), picture});
    std::printf("%s\n", qPrintable(picture));
    return 0;
}
