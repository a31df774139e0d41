#include "report/engine/bandlayout.h"

#include "report/engine/barcode.h"
#include "report/engine/chartobject.h"
#include "report/engine/crosstabobject.h"
#include "report/engine/highlight.h"
#include "report/engine/htmltext.h"
#include "report/engine/propdata.h"
#include "report/engine/richtext.h"
#include "report/engine/tableobject.h"
#include "report/engine/textblock.h"
#include "report/engine/valueformat.h"

#include <QRegularExpression>
#include <QTextDocument>
#include <algorithm>
#include <iterator>

namespace ruduzav::report {

namespace {

constexpr double kEpsilon = 0.001;

PenSpec penOf(const FrameSpec& frame)
{
    PenSpec pen;
    pen.color = frame.color;
    pen.widthMm = frame.widthPx / kPxPerMm;
    pen.style = frame.style;
    pen.doubleLine = frame.doubleLine;
    return pen;
}

// Each side's own pen when the frame's sides differ.
std::vector<PenSpec> sidePensOf(const FrameSpec& frame)
{
    std::vector<PenSpec> pens;
    for (const FrameLine& line : frame.lines) {
        pens.push_back(PenSpec{line.color, line.widthPx / kPxPerMm, line.style, line.doubleLine});
    }
    return pens;
}

QRectF toMm(const QRectF& px)
{
    return QRectF(px.left() / kPxPerMm, px.top() / kPxPerMm, px.width() / kPxPerMm, px.height() / kPxPerMm);
}

double textTop(const PageItem& item)
{
    return item.rect.top() + item.style.gapYMm;
}

double contentWidth(const PageItem& item)
{
    return std::max(0.1, item.rect.width() - 2 * item.style.gapXMm);
}

// Where the image sits inside the object's rectangle.
QRectF imagePlacement(const QRectF& box, const QSize& imageSize, const View& view)
{
    if (imageSize.isEmpty()) {
        return box;
    }
    QSizeF size(imageSize.width() / kPxPerMm, imageSize.height() / kPxPerMm);
    if (view.stretched) {
        if (view.keepAspectRatio) {
            size.scale(box.size(), Qt::KeepAspectRatio);
        } else {
            size = box.size();
        }
    }
    QPointF topLeft = box.topLeft();
    if (view.center) {
        topLeft = QPointF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2);
    }
    return QRectF(topLeft, size);
}

// The barcode's data: the data field, else the expression, else the text with its [expressions].
std::vector<PageItem> barcodeItems(const View& view, bool bound, const QVariant& fieldValue, const QRectF& rect,
                                   BandLayout::Context& context)
{
    QString data;
    if (bound) {
        data = ValueFormat::format(fieldValue, DisplayFormat{}, false);
    } else if (!view.barcode.expression.trimmed().isEmpty()) {
        QVariant value;
        QString failure;
        if (!Expression::evaluate(view.barcode.expression, *context.names, &value, &failure)) {
            context.warn(QStringLiteral("İfade hesaplanamadı: ") + view.name + QStringLiteral(": ") +
                         view.barcode.expression + QStringLiteral(": ") + failure);
            return {};
        }
        data = ValueFormat::format(value, DisplayFormat{}, false);
    } else {
        QStringList failures;
        data = TextExpander::expand(
            view.text, view.openDelimiter, view.closeDelimiter, *context.names,
            [](const QVariant& value) { return ValueFormat::format(value, DisplayFormat{}, false); }, &failures);
        for (const QString& failure : failures) {
            context.warn(QStringLiteral("İfade hesaplanamadı: ") + view.name + QStringLiteral(": ") + failure);
        }
    }
    QString error;
    QString notice;
    std::vector<PageItem> items = Barcode::layout(view.barcode, data, rect, view.font, &error, &notice);
    if (!error.isEmpty()) {
        context.warn(QStringLiteral("Barkod basılamadı: ") + view.name + QStringLiteral(": ") + error);
    }
    if (!notice.isEmpty()) {
        context.warn(QStringLiteral("Barkod: ") + view.name + QStringLiteral(": ") + notice);
    }
    return items;
}

struct Placed
{
    const View* view = nullptr;
    PageItem item;
    /// A subreport is its content only: no item of its own.
    bool hasItem = true;
    std::vector<PageItem> content;
    double designTop = 0;
    double designBottom = 0;
    double growth = 0;
    double shift = 0;
    /// The frame's drop shadow (mm): the item is that much narrower and lower than its box.
    double shadow = 0;
    /// Pictures in a text's markup, placed on its lines once the text's box is final.
    std::vector<HtmlText::Picture> pictures;
};

// The pictures of a text item on the lines where the text has their places, as the painter draws the text.
void addTextPictures(const PageItem& item, const std::vector<HtmlText::Picture>& pictures, std::vector<PageItem>* items)
{
    const TextStyle& style = item.style;
    const TextBlock block(item.text, style, contentWidth(item));
    double top = textTop(item);
    const double room = item.rect.height() - 2 * style.gapYMm;
    if (style.vAlign == VAlign::Bottom) {
        top += room - block.heightMm();
    } else if (style.vAlign == VAlign::Center) {
        top += (room - block.heightMm()) / 2;
    }
    for (const HtmlText::Picture& picture : pictures) {
        const QPointF at = block.baselineAt(picture.offset);
        if (at.x() < 0) {
            continue;
        }
        const QRectF place(item.rect.left() + style.gapXMm + at.x(), top + at.y() - picture.sizeMm.height(),
                           picture.sizeMm.width(), picture.sizeMm.height());
        PageItem drawn;
        drawn.kind = PageItem::Kind::Picture;
        drawn.image = picture.image;
        drawn.imageRect = place;
        drawn.rect = style.clipped ? place.intersected(item.rect) : place;
        if (!drawn.rect.isEmpty()) {
            items->push_back(std::move(drawn));
        }
    }
}

// The width of the object's drop shadow in mm; 0 when it has none or is a line or a container of others.
double shadowOf(const View& view)
{
    if (!view.frame.dropShadow || view.kind == ViewKind::Line || view.kind == ViewKind::Subreport ||
        view.kind == ViewKind::CrossTab) {
        return 0.0;
    }
    const QRectF box = view.geometry.normalized();
    const double widest = std::min(box.width(), box.height()) / 2;
    return std::clamp(view.frame.shadowWidthPx, 0.0, std::max(0.0, widest)) / kPxPerMm;
}

// The shadow's two strips for a box drawn at r: down the right side and along the bottom, each moved by the
// shadow's width.
void addShadow(const QRectF& r, double width, const QColor& color, std::vector<PageItem>* items)
{
    if (width <= 0 || !color.isValid()) {
        return;
    }
    for (const QRectF& strip : {QRectF(r.right(), r.top() + width, width, r.height()),
                                QRectF(r.left() + width, r.bottom(), std::max(0.0, r.width() - width), width)}) {
        PageItem item;
        item.kind = PageItem::Kind::Shape;
        item.shape = ShapeKind::Rectangle;
        item.rect = strip;
        item.fill = color;
        item.pen.widthMm = 0.0;
        items->push_back(std::move(item));
    }
}

} // namespace

double BandInstance::findBreak(double limitMm) const
{
    double cut = std::min(limitMm, heightMm);
    for (int round = 0; round < 16; ++round) {
        bool changed = false;
        for (const PageItem& item : items) {
            const QRectF& r = item.rect;
            if (r.top() >= cut - kEpsilon || r.bottom() <= cut + kEpsilon) {
                continue;
            }
            double best = r.top();
            if (item.kind == PageItem::Kind::Text) {
                const TextBlock block(item.text, item.style, contentWidth(item));
                for (int i = 0; i < block.lineCount(); ++i) {
                    const double bottom = textTop(item) + block.lineBottomMm(i);
                    if (bottom <= cut + kEpsilon) {
                        best = std::max(best, bottom);
                    }
                }
            } else if (item.kind == PageItem::Kind::RichText && item.document) {
                const double from = item.docOffsetPx;
                const double room = (cut - (r.top() + item.gapYMm)) * kPxPerMm;
                if (room > 0) {
                    const double at = RichText::breakBefore(item.document.get(), from, room);
                    if (at > from) {
                        best = r.top() + item.gapYMm + (at - from) / kPxPerMm;
                    }
                }
            } else if (item.kind == PageItem::Kind::Shape && item.shape == ShapeKind::Rectangle) {
                continue; // boxes are cut and drawn on both pages
            } else if (item.kind == PageItem::Kind::Line && item.line.dx() == 0) {
                continue;
            }
            if (best < cut - kEpsilon) {
                cut = best;
                changed = true;
            }
        }
        if (!changed) {
            break;
        }
    }
    return std::max(0.0, cut);
}

BandInstance BandInstance::splitAt(double cutMm)
{
    BandInstance rest;
    std::vector<PageItem> kept;
    for (PageItem& item : items) {
        const QRectF r = item.rect;
        if (r.bottom() <= cutMm + kEpsilon) {
            kept.push_back(std::move(item));
            continue;
        }
        if (r.top() >= cutMm - kEpsilon) {
            item.rect.translate(0, -cutMm);
            item.imageRect.translate(0, -cutMm);
            item.line.translate(0, -cutMm);
            rest.items.push_back(std::move(item));
            continue;
        }
        PageItem upper = item;
        PageItem lower = std::move(item);
        upper.rect.setBottom(cutMm);
        lower.rect = QRectF(r.left(), 0.0, r.width(), r.bottom() - cutMm);
        bool splitOk = true;
        switch (upper.kind) {
        case PageItem::Kind::Text: {
            const TextBlock block(lower.text, lower.style, contentWidth(lower));
            int fitting = 0;
            while (fitting < block.lineCount() && textTop(upper) + block.lineBottomMm(fitting) <= cutMm + kEpsilon) {
                ++fitting;
            }
            if (fitting == 0) {
                splitOk = false;
                break;
            }
            upper.text = block.textOfLines(0, fitting);
            upper.style.vAlign = VAlign::Top;
            lower.text = block.textOfLines(fitting, block.lineCount());
            if (!lower.style.spans.empty()) {
                const int at = block.offsetOfLine(fitting);
                upper.style.spans = TextBlock::spansIn(lower.style.spans, 0, int(upper.text.size()));
                lower.style.spans = TextBlock::spansIn(lower.style.spans, at, at + int(lower.text.size()));
            }
            lower.style.vAlign = VAlign::Top;
            const double remaining = block.heightMm() - block.lineBottomMm(fitting - 1) + 2 * lower.style.gapYMm;
            lower.rect.setHeight(std::max(lower.rect.height(), remaining));
            break;
        }
        case PageItem::Kind::RichText: {
            const double shown = (cutMm - (r.top() + upper.gapYMm)) * kPxPerMm;
            if (shown <= 0) {
                splitOk = false;
                break;
            }
            lower.docOffsetPx = upper.docOffsetPx + shown;
            lower.rect.setHeight(lower.rect.height() + lower.gapYMm);
            break;
        }
        case PageItem::Kind::Shape:
            splitOk = upper.shape == ShapeKind::Rectangle;
            break;
        case PageItem::Kind::Line:
            splitOk = upper.line.dx() == 0;
            if (splitOk) {
                upper.line.setP2(QPointF(upper.line.x2(), cutMm));
                lower.line = QLineF(r.left(), 0.0, r.left(), r.bottom() - cutMm);
            }
            break;
        case PageItem::Kind::Picture:
            splitOk = false;
            break;
        }
        if (!splitOk) {
            lower = std::move(upper);
            lower.rect = r.translated(0, -cutMm);
            lower.rect.moveTop(std::max(0.0, lower.rect.top()));
            lower.imageRect.translate(0, lower.rect.top() - r.top());
            lower.line.translate(0, lower.rect.top() - r.top());
            rest.items.push_back(std::move(lower));
            continue;
        }
        kept.push_back(std::move(upper));
        rest.items.push_back(std::move(lower));
    }
    items = std::move(kept);
    rest.heightMm = std::max(0.0, heightMm - cutMm);
    for (const PageItem& item : rest.items) {
        rest.heightMm = std::max(rest.heightMm, item.rect.bottom());
    }
    heightMm = cutMm;
    return rest;
}

void BandInstance::translate(double dxMm, double dyMm)
{
    for (PageItem& item : items) {
        item.rect.translate(dxMm, dyMm);
        item.imageRect.translate(dxMm, dyMm);
        item.line.translate(dxMm, dyMm);
    }
}

BandInstance BandLayout::layout(const Band& band, double widthPx, Context& context)
{
    return layoutViews(band.views, band.height, widthPx, band.stretched, band.fill, band.frame, context, band.gradient);
}

BandInstance BandLayout::layoutViews(const std::vector<View>& views, double designHeightPx, double widthPx,
                                     bool stretched, const QColor& fill, const FrameSpec& frame, Context& context,
                                     const GradientSpec& gradient)
{
    std::vector<Placed> placed;
    placed.reserve(views.size());
    QStringList failures;
    // Each expression of a text takes its own format when the template lists one.
    auto formatter = [](const View& view) {
        return [&view, index = size_t(0)](const QVariant& value) mutable {
            const size_t i = index++;
            const bool own = i < view.formats.size() && view.formats[i].kind != DisplayFormat::Kind::Text;
            return ValueFormat::format(value, own ? view.formats[i] : view.format, view.hideZeros);
        };
    };

    for (const View& view : views) {
        if (!view.visible || !view.printable) {
            continue;
        }
        Placed p;
        p.view = &view;
        const qsizetype failuresBefore = failures.size();
        // Lines keep the direction they were drawn in; everything is measured by the box they cover.
        const QRectF drawn = toMm(view.geometry);
        p.item.rect = drawn.normalized();
        p.designTop = p.item.rect.top();
        p.designBottom = p.item.rect.bottom();
        p.shadow = shadowOf(view);
        if (p.shadow > 0) {
            p.item.rect.setWidth(p.item.rect.width() - p.shadow);
            p.item.rect.setHeight(p.item.rect.height() - p.shadow);
        }
        p.item.fill = view.fill;
        p.item.gradient = view.gradient;
        p.item.pen = penOf(view.frame);
        p.item.sidePens = sidePensOf(view.frame);
        const bool bound = !view.dataField.isEmpty() && !view.dataSetName.isEmpty();
        QVariant fieldValue;
        if (bound && !(context.field && context.field(view.dataSetName, view.dataField, &fieldValue))) {
            context.warn(view.name + QStringLiteral(": ") + view.dataSetName + QStringLiteral(" veri kümesinde ") +
                         view.dataField + QStringLiteral(" alanı yok"));
        }
        double needed = -1;
        bool hidden = false;
        switch (view.kind) {
        case ViewKind::Memo: {
            p.item.kind = PageItem::Kind::Text;
            p.item.frameSides = view.frame.sides;
            if (bound) {
                p.item.text = ValueFormat::format(fieldValue, view.format, view.hideZeros);
            } else if (view.allowExpressions) {
                p.item.text = TextExpander::expand(view.text, view.openDelimiter, view.closeDelimiter, *context.names,
                                                   formatter(view), &failures);
            } else {
                p.item.text = view.text;
            }
            TextStyle& style = p.item.style;
            if (view.allowHtmlTags) {
                HtmlText::PictureLoader pictures;
                if (context.pictureFile) {
                    pictures = [&](const QString& source) { return context.pictureFile(view, source, QSizeF()); };
                }
                HtmlText::Result marked = HtmlText::parse(p.item.text, view.font, pictures);
                p.item.text = std::move(marked.text);
                style.spans = std::move(marked.spans);
                p.pictures = std::move(marked.pictures);
            }
            style.font = view.font;
            style.hAlign = view.hAlign;
            style.vAlign = view.vAlign;
            style.wordWrap = view.wordWrap;
            style.gapXMm = view.gapX / kPxPerMm;
            style.gapYMm = view.gapY / kPxPerMm;
            style.lineSpacingMm = view.lineSpacing / kPxPerMm;
            style.clipped = view.clipped;
            if (!view.highlights.empty() && !Highlights::apply(view, p.item, context)) {
                hidden = true; // a highlight hides the object for this record
                break;
            }
            if (view.stretchMode == StretchMode::ActualHeight) {
                const TextBlock block(p.item.text, style, contentWidth(p.item));
                needed = block.heightMm() + 2 * style.gapYMm;
            }
            break;
        }
        case ViewKind::Rich: {
            p.item.kind = PageItem::Kind::RichText;
            p.item.frameSides = view.frame.sides;
            if (bound) {
                p.item.document = fieldValue.typeId() == QMetaType::QByteArray
                                      ? RichText::fromBytes(fieldValue.toByteArray())
                                      : RichText::fromText(fieldValue.isNull() ? QString() : fieldValue.toString());
            } else {
                p.item.document = RichText::fromBytes(view.rtf);
            }
            // Text from a data field is the report as stored: only the template's own text holds expressions.
            if (view.allowExpressions && !bound) {
                RichText::expand(p.item.document.get(), view.openDelimiter, view.closeDelimiter, *context.names,
                                 formatter(view), &failures);
            }
            p.item.gapXMm = view.gapX / kPxPerMm;
            p.item.gapYMm = view.gapY / kPxPerMm;
            const double heightPx = RichText::layout(p.item.document.get(), view.geometry.width() - 2 * view.gapX);
            if (view.stretchMode == StretchMode::ActualHeight) {
                needed = heightPx / kPxPerMm + 2 * p.item.gapYMm;
            }
            break;
        }
        case ViewKind::Picture: {
            p.item.kind = PageItem::Kind::Picture;
            p.item.frameSides = view.frame.sides;
            QByteArray bytes = view.imageData;
            if (bound) {
                const QByteArray blob = fieldValue.typeId() == QMetaType::QByteArray ? fieldValue.toByteArray()
                                                                                     : fieldValue.toString().toLatin1();
                bytes = PropData::blobPictureBytes(blob);
            }
            if (!bound && !view.fileLink.isEmpty() && context.pictureFile) {
                // A file link: its expressions first ("[ds."PATH"]"), then the file.
                QString link = view.fileLink;
                if (link.contains(view.openDelimiter)) {
                    link = TextExpander::expand(
                        link, view.openDelimiter, view.closeDelimiter, *context.names,
                        [](const QVariant& value) { return ValueFormat::format(value, DisplayFormat{}, false); },
                        &failures);
                }
                p.item.image =
                    link.trimmed().isEmpty() ? QImage() : context.pictureFile(view, link, p.item.rect.size());
                if (!p.item.image.isNull()) {
                    bytes.clear(); // the file's picture replaces the stored one
                }
            }
            if (!bytes.isEmpty()) {
                if (!bound && context.imageCache) {
                    auto found = context.imageCache->find(&view);
                    if (found == context.imageCache->end()) {
                        found = context.imageCache->emplace(&view, QImage::fromData(bytes)).first;
                    }
                    p.item.image = found->second;
                } else {
                    p.item.image = QImage::fromData(bytes);
                }
                if (p.item.image.isNull()) {
                    context.warn(QStringLiteral("Resim okunamadı: ") + view.name);
                }
            }
            p.item.imageRect = imagePlacement(p.item.rect, p.item.image.size(), view);
            break;
        }
        case ViewKind::Line: {
            p.item.kind = PageItem::Kind::Line;
            p.item.fill = QColor(); // the designer stores Color="0" on lines; it never fills their box
            if (view.diagonal) {
                p.item.line = QLineF(drawn.topLeft(), drawn.bottomRight());
            } else if (view.frame.sides & 4) {
                p.item.line = QLineF(drawn.topLeft(), drawn.topRight());
            } else {
                p.item.line = QLineF(drawn.topLeft(), drawn.bottomLeft());
            }
            break;
        }
        case ViewKind::Subreport: {
            p.hasItem = false;
            if (context.subreport) {
                BandInstance inner = context.subreport(view, view.geometry.width());
                inner.translate(p.item.rect.left(), p.item.rect.top());
                p.content = std::move(inner.items);
                // The object grows to what its page printed, like a stretched memo.
                needed = inner.heightMm;
            }
            break;
        }
        case ViewKind::Barcode:
            p.item.kind = PageItem::Kind::Shape;
            p.item.frameSides = view.frame.sides;
            p.item.pen.widthMm = view.frame.sides ? p.item.pen.widthMm : 0.0;
            p.content = barcodeItems(view, bound, fieldValue, p.item.rect, context);
            break;
        case ViewKind::Table: {
            p.item.kind = PageItem::Kind::Shape;
            p.item.frameSides = view.frame.sides;
            p.item.pen.widthMm = view.frame.sides ? p.item.pen.widthMm : 0.0;
            p.content = TableObject::layout(view, p.item.rect.topLeft(), context, &failures, &needed);
            break;
        }
        case ViewKind::Chart:
            p.item.kind = PageItem::Kind::Shape;
            p.item.frameSides = view.frame.sides;
            p.item.pen.widthMm = view.frame.sides ? p.item.pen.widthMm : 0.0;
            if (!p.item.fill.isValid() && view.chart) {
                p.item.fill = view.chart->background; // the chart's own background under its frame
            }
            p.content = ChartObject::layout(view, p.item.rect, context);
            break;
        case ViewKind::CrossTab:
            p.hasItem = false;
            p.content = CrossTabObject::layout(view, p.item.rect.topLeft(), widthPx / kPxPerMm - p.item.rect.left(),
                                               context, &needed);
            break;
        case ViewKind::Shape: {
            p.item.kind = PageItem::Kind::Shape;
            p.item.shape = view.shape;
            p.item.cornerMm =
                view.curve > 0 ? view.curve * 10 / kPxPerMm : std::min(p.item.rect.width(), p.item.rect.height()) / 4;
            if (p.item.pen.widthMm <= 0) {
                p.item.pen.widthMm = 0.0001; // a hairline, as a zero-width pen draws
            }
            break;
        }
        }
        if (needed >= 0) {
            const double height = view.canShrink ? needed : std::max(needed, p.item.rect.height());
            p.growth = height - p.item.rect.height();
            p.item.rect.setHeight(height);
        }
        // Each failure names the object it comes from.
        for (qsizetype i = failuresBefore; i < failures.size(); ++i) {
            failures[i] = view.name + QStringLiteral(": ") + failures[i];
        }
        if (hidden) {
            continue;
        }
        placed.push_back(std::move(p));
    }
    for (const QString& failure : failures) {
        context.warn(QStringLiteral("İfade hesaplanamadı: ") + failure);
    }

    // Objects below a grown object move down with it when they overlap it horizontally.
    std::vector<size_t> order(placed.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return placed[a].designTop < placed[b].designTop; });
    for (size_t oi = 0; oi < order.size(); ++oi) {
        Placed& current = placed[order[oi]];
        if (current.view->shiftMode == ShiftMode::DontShift) {
            continue;
        }
        double shift = 0;
        for (size_t oj = 0; oj < oi; ++oj) {
            const Placed& above = placed[order[oj]];
            if (above.designBottom > current.designTop + kEpsilon) {
                continue;
            }
            const QRectF& a = above.item.rect;
            const QRectF& c = current.item.rect;
            const bool overlaps = a.left() < c.right() - kEpsilon && c.left() < a.right() - kEpsilon;
            if (!overlaps) {
                continue;
            }
            double push = above.shift + above.growth;
            if (current.view->shiftMode == ShiftMode::WhenOverlapped) {
                push = std::max(0.0, a.top() + above.shift + a.height() - current.designTop);
            }
            shift = std::max(shift, push);
        }
        current.shift = shift;
    }

    BandInstance instance;
    instance.heightMm = designHeightPx / kPxPerMm;
    for (Placed& p : placed) {
        p.item.rect.translate(0, p.shift);
        p.item.imageRect.translate(0, p.shift);
        p.item.line.translate(0, p.shift);
        for (PageItem& inner : p.content) {
            inner.rect.translate(0, p.shift);
            inner.imageRect.translate(0, p.shift);
            inner.line.translate(0, p.shift);
        }
        const bool grows = stretched || p.view->kind == ViewKind::Subreport || p.view->kind == ViewKind::CrossTab;
        if (grows && p.view->stretchMode != StretchMode::MaxHeight) {
            instance.heightMm = std::max(instance.heightMm, p.item.rect.bottom() + p.shadow);
        }
    }
    for (Placed& p : placed) {
        if (p.view->stretchMode == StretchMode::MaxHeight && stretched) {
            p.item.rect.setBottom(std::max(p.item.rect.top(), instance.heightMm - p.shadow));
        }
    }
    if (fill.isValid() || frame.sides) {
        PageItem background;
        background.kind = PageItem::Kind::Shape;
        background.rect = QRectF(0, 0, widthPx / kPxPerMm, instance.heightMm);
        background.fill = fill;
        background.gradient = gradient;
        background.frameSides = frame.sides;
        background.pen = penOf(frame);
        background.sidePens = sidePensOf(frame);
        background.pen.widthMm = background.frameSides ? background.pen.widthMm : 0.0;
        instance.items.push_back(std::move(background));
    }
    for (Placed& p : placed) {
        if (p.hasItem) {
            addShadow(p.item.rect, p.shadow, p.view->frame.shadowColor, &instance.items);
            std::vector<PageItem> pictures;
            if (!p.pictures.empty()) {
                addTextPictures(p.item, p.pictures, &pictures);
            }
            instance.items.push_back(std::move(p.item));
            std::move(pictures.begin(), pictures.end(), std::back_inserter(instance.items));
        }
        for (PageItem& inner : p.content) {
            instance.items.push_back(std::move(inner));
        }
    }
    return instance;
}

} // namespace ruduzav::report
