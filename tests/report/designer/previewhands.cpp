// The preview on the demo report on a real display, for the real-input suite (preview_hands_test.py): says
// where its pages are and which page is current, one JSON line each on standard output.
#include "report/preview/pageview.h"
#include "report/preview/reportpreview.h"
#include "tests/report/demoreport.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <cstdio>

using namespace ruduzav;
using namespace ruduzav::report;

namespace {

void say(const QJsonObject& object)
{
    std::printf("%s\n", QJsonDocument(object).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const test::DemoReport demo;
    ReportPreview preview(demo.prepare());
    preview.resize(1000, 760);
    preview.show();
    if (!QTest::qWaitForWindowExposed(&preview)) {
        return 1;
    }
    auto* view = preview.findChild<PageView*>(QStringLiteral("pageView"));
    auto* page = preview.findChild<QSpinBox*>(QStringLiteral("edSayfa"));
    // The page number the toolbar shows, whenever it changes.
    QTimer poll;
    int shown = page->value();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (page->value() != shown) {
            shown = page->value();
            say({{QStringLiteral("page"), shown}});
        }
    });
    poll.start(30);
    QTest::qWait(300);
    const QPoint topLeft = view->viewport()->mapToGlobal(QPoint(0, 0));
    const QRectF sheet = view->sheetInViewport(0);
    const QColor dark = view->viewport()->palette().color(QPalette::Dark);
    say({{QStringLiteral("viewport"),
          QJsonArray{topLeft.x(), topLeft.y(), view->viewport()->width(), view->viewport()->height()}},
         {QStringLiteral("sheetLeft"), topLeft.x() + int(sheet.left())},
         {QStringLiteral("dark"), QJsonArray{dark.red(), dark.green(), dark.blue()}},
         {QStringLiteral("pages"), int(preview.report().pages.size())},
         {QStringLiteral("page"), page->value()}});
    return app.exec();
}
