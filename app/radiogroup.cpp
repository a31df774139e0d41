#include "app/radiogroup.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QRadioButton>

namespace ruduzav {

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, QWidget* parent) : QWidget(parent)
{
    m_caption = caption;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, fontMetrics().height() / 2 + 4, 6, 2);
    row->setSpacing(4);
    for (const QString& text : items) {
        auto* button = new QRadioButton(text, this);
        button->setAttribute(Qt::WA_Hover);
        row->addWidget(button);
        m_items << button;
        // The chosen item is drawn in the group's highlight colour.
        connect(button, &QRadioButton::toggled, button, [button](bool checked) {
            QPalette palette = button->palette();
            palette.setColor(QPalette::WindowText, checked ? QColor(33, 161, 33) : QColor(Qt::black));
            button->setPalette(palette);
        });
    }
}

void RadioGroup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int top = fontMetrics().height() / 2;
    painter.setPen(QColor(28, 81, 128));
    painter.drawRect(rect().adjusted(0, top, -1, -1));
    const int captionWidth = fontMetrics().horizontalAdvance(m_caption) + 4;
    painter.fillRect(QRect(6, 0, captionWidth, fontMetrics().height()), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(8, 0, captionWidth, fontMetrics().height()), Qt::AlignLeft | Qt::AlignVCenter, m_caption);
}

int RadioGroup::itemIndex() const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->isChecked()) {
            return i;
        }
    }
    return -1;
}

void RadioGroup::setItemIndex(int index)
{
    if (index >= 0 && index < m_items.size()) {
        m_items[index]->setChecked(true);
    }
}

QRadioButton* RadioGroup::item(int index) const
{
    return m_items.value(index);
}

} // namespace ruduzav
