#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QRadioButton;

namespace ruduzav {

/// Radio group with items in a row under a framed caption; the item index is what the commands read. The
/// chosen item is drawn in the group's highlight colour.
class RadioGroup : public QWidget
{
    Q_OBJECT

public:
    RadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);
    QString caption() const { return m_caption; }
    /// The checked item, -1 when none is.
    int itemIndex() const;
    /// Checks an item; an index outside the items changes nothing.
    void setItemIndex(int index);
    QRadioButton* item(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_caption;
    QList<QRadioButton*> m_items;
};

} // namespace ruduzav
