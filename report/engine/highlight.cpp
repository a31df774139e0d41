#include "report/engine/highlight.h"

#include "report/engine/expression.h"
#include "report/engine/valueformat.h"

namespace ruduzav::report {

namespace {

bool holds(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool();
    }
    double number = 0;
    if (ValueFormat::toNumber(value, &number)) {
        return number != 0;
    }
    return value.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

} // namespace

bool Highlights::apply(const View& view, PageItem& item, BandLayout::Context& context)
{
    bool visible = true;
    for (const Highlight& highlight : view.highlights) {
        QVariant value;
        QString error;
        if (!context.names || !Expression::evaluate(highlight.condition, *context.names, &value, &error)) {
            context.warn(QStringLiteral("Vurgu koşulu hesaplanamadı: ") + view.name + QStringLiteral(": ") +
                         highlight.condition + QStringLiteral(": ") + error);
            continue;
        }
        if (!holds(value)) {
            continue;
        }
        if (highlight.applyFont) {
            item.style.font = highlight.font;
        }
        if (highlight.applyFill) {
            item.fill = highlight.fill;
            item.gradient = GradientSpec();
        }
        if (highlight.applyFrame) {
            item.frameSides = highlight.frame.sides;
            item.pen.color = highlight.frame.color;
            item.pen.widthMm = highlight.frame.widthPx / kPxPerMm;
            item.pen.style = highlight.frame.style;
            item.pen.doubleLine = highlight.frame.doubleLine;
            item.sidePens.clear();
            for (const FrameLine& line : highlight.frame.lines) {
                item.sidePens.push_back(PenSpec{line.color, line.widthPx / kPxPerMm, line.style, line.doubleLine});
            }
        }
        visible = visible && highlight.visible;
    }
    return visible;
}

} // namespace ruduzav::report
