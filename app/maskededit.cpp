#include "app/maskededit.h"

namespace ruduzav {

MaskedEdit::MaskedEdit(QWidget* parent) : QLineEdit(parent)
{
    // Qt's "0" is an optional digit and "9" a required one.
    setInputMask(QStringLiteral("00.00.9999 99:99;_"));
    setMaxLength(16);
}

QString MaskedEdit::maskedText() const
{
    QString text = displayText();
    text.replace(u'_', u' ');
    return text;
}

void MaskedEdit::setMaskedText(const QString& text)
{
    setText(text);
}

} // namespace ruduzav
