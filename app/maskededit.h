#pragma once

#include <QLineEdit>

namespace ruduzav {

/// The time-range field: day.month.year hour:minute with "." and ":" whatever the locale. Day and month
/// digits are optional, the rest required; unfilled positions show "_" and read as blanks.
class MaskedEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit MaskedEdit(QWidget* parent = nullptr);

    /// The field's text as the search sends it, always 16 characters: "  .  .       :  " when empty.
    QString maskedText() const;
    void setMaskedText(const QString& text);
};

} // namespace ruduzav
