#include "app/listcelldelegate.h"

#include <QApplication>
#include <QPainter>

namespace ruduzav {

namespace {

// Far more than a screen of cells; the whole store is dropped when it is reached.
constexpr int kMostTexts = 4096;

} // namespace

const QStaticText& ListCellDelegate::laidOut(const QString& text) const
{
    auto it = m_texts.constFind(text);
    if (it != m_texts.constEnd()) {
        return *it;
    }
    if (m_texts.size() >= kMostTexts) {
        m_texts.clear();
    }
    QStaticText laid(text);
    laid.setTextFormat(Qt::PlainText);
    laid.setPerformanceHint(QStaticText::AggressiveCaching);
    laid.prepare(QTransform(), m_font);
    return *m_texts.insert(text, laid);
}

void ListCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QString text = opt.text;
    // Background, selection, mark and focus frame as the style draws them; the text after.
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    if (text.isEmpty()) {
        return;
    }
    if (opt.font != m_font) {
        m_font = opt.font;
        m_texts.clear();
    }
    opt.features |= QStyleOptionViewItem::HasDisplay;
    opt.text = text;
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget).adjusted(margin, 0, -margin, 0);

    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (opt.state & QStyle::State_Active) ? QPalette::Normal
                                                                            : QPalette::Inactive;
    const QPalette::ColorRole role = (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(group, role));
    painter->setClipRect(area, Qt::IntersectClip);
    const QStaticText& laid = laidOut(text);
    if (laid.size().width() <= area.width()) {
        const QSizeF size = laid.size();
        const QRect placed = QStyle::alignedRect(opt.direction, opt.displayAlignment, size.toSize(), area);
        painter->drawStaticText(placed.topLeft(), laid);
    } else {
        // Too wide for its column: cut as the style cuts.
        const QString cut = opt.fontMetrics.elidedText(text, opt.textElideMode, area.width());
        painter->drawText(area, static_cast<int>(opt.displayAlignment) | Qt::TextSingleLine, cut);
    }
    painter->restore();
}

} // namespace ruduzav
