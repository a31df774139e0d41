// Designer speed on the demo template: open it until the page is painted; drag an object and repaint.
#include "report/designer/designscene.h"
#include "report/designer/designview.h"
#include "report/designer/reportdesigner.h"
#include "report/engine/datasource.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstdlib>

using namespace ruduzav::report;

namespace {

QByteArray demoTemplate()
{
    QFile file(QStringLiteral(RUDUZAV_SOURCE_DIR "/demo/templates/HBS_RAPOR_YAZDIR.fr3"));
    if (!file.open(QIODevice::ReadOnly)) {
        std::abort();
    }
    return file.readAll();
}

struct Sources
{
    MemoryDataSource hasta{QStringLiteral("hastaraporu"),
                           {QStringLiteral("KODU"), QStringLiteral("ADISOYADI"), QStringLiteral("RAPOR")}};
    MemoryDataSource doktor{QStringLiteral("imzadoktor"), {QStringLiteral("ADISOYADI"), QStringLiteral("IMZA")}};
};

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

// Counts the paint events a widget receives, so a figure cannot come from frames never drawn.
class PaintCounter : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++count;
        }
        return QObject::eventFilter(watched, event);
    }
};

void mouse(DesignView& view, QEvent::Type type, const QPointF& scenePos, Qt::MouseButtons buttons)
{
    const QPoint local = view.mapFromScene(scenePos);
    QMouseEvent event(type, local, view.viewport()->mapToGlobal(local),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &event);
}

// Opening: the template read, the designer built and shown, its page painted once.
void BM_OpenDemoTemplate(benchmark::State& state)
{
    const QByteArray bytes = demoTemplate();
    const Sources sources;
    for (auto _ : state) {
        ReportDesigner designer(bytes);
        designer.setDataSources({&sources.hasta, &sources.doktor});
        designer.show();
        QImage image(designer.view().viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        designer.view().viewport()->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_OpenDemoTemplate)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Dragging: one mouse move of the pressed title, then the repaint it causes, per frame.
void BM_DragRepaint(benchmark::State& state)
{
    const QByteArray bytes = demoTemplate();
    ReportDesigner designer(bytes);
    designer.resize(1280, 860);
    designer.show();
    QApplication::processEvents();
    DesignView& view = designer.view();
    view.setZoom(state.range(0) / 100.0);
    QApplication::processEvents();
    ObjectItem* item = designer.scene().objectItem(findNamed(designer.document().root(), "MemoDeger0A"));
    const QPointF start = item->mapToScene(QRectF(QPointF(0, 0), item->size()).center());
    mouse(view, QEvent::MouseButtonPress, start, Qt::LeftButton);
    PaintCounter painted;
    view.viewport()->installEventFilter(&painted);
    int frame = 0;
    for (auto _ : state) {
        // Back and forth over 20 mm, so the object crosses the grid and other objects.
        const double offset = (frame % 40 < 20 ? frame % 20 : 20 - frame % 20) * 3.77953;
        mouse(view, QEvent::MouseMove, start + QPointF(offset, offset / 2), Qt::LeftButton);
        QApplication::processEvents();
        ++frame;
    }
    mouse(view, QEvent::MouseButtonRelease, start, Qt::NoButton);
    state.counters["paints_per_frame"] = double(painted.count) / double(std::max<int64_t>(1, state.iterations()));
    state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DragRepaint)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The worst case of a frame: the whole visible page painted again.
void BM_FullRepaint(benchmark::State& state)
{
    const QByteArray bytes = demoTemplate();
    ReportDesigner designer(bytes);
    designer.resize(1280, 860);
    designer.show();
    QApplication::processEvents();
    QImage image(designer.view().viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        designer.view().viewport()->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace
