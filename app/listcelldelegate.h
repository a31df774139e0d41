#pragma once

#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

namespace ruduzav {

/// Paints the report list's cells as the style does, but keeps the laid-out text of the cells it has
/// painted: a list that is repainted while rows arrive then lays out only the texts that are new on screen.
class ListCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const QStaticText& laidOut(const QString& text) const;

    mutable QHash<QString, QStaticText> m_texts;
    mutable QFont m_font;
};

} // namespace ruduzav
