#include "report/engine/valueformat.h"

#include "report/script/values.h"

namespace ruduzav::report {

using script::Values;

bool ValueFormat::toNumber(const QVariant& value, double* number)
{
    return Values::toNumber(value, number);
}

QDateTime ValueFormat::toDateTime(const QVariant& value)
{
    return Values::toDateTime(value);
}

QString ValueFormat::defaultText(const QVariant& value)
{
    return Values::defaultText(value);
}

QString ValueFormat::formatDateTime(const QString& pattern, const QDateTime& value)
{
    return Values::formatDateTime(pattern, value);
}

QString ValueFormat::formatFloat(const QString& pattern, double value, QChar decimal, QChar thousands)
{
    return Values::formatFloat(pattern, value, decimal, thousands);
}

QString ValueFormat::formatPrintf(const QString& pattern, double value, QChar decimal, QChar thousands)
{
    return Values::formatPrintf(pattern, value, decimal, thousands);
}

QString ValueFormat::format(const QVariant& value, const DisplayFormat& format, bool hideZeros)
{
    if (value.isNull() || !value.isValid()) {
        return {};
    }
    double number = 0;
    if (hideZeros && value.typeId() != QMetaType::QString && toNumber(value, &number) && number == 0) {
        return {};
    }
    const QChar decimal = format.decimalSeparator.isEmpty() ? QChar(u',') : format.decimalSeparator.at(0);
    switch (format.kind) {
    case DisplayFormat::Kind::Text:
        return defaultText(value);
    case DisplayFormat::Kind::Numeric:
        if (!toNumber(value, &number)) {
            return defaultText(value);
        }
        if (format.formatStr.isEmpty()) {
            return defaultText(number);
        }
        if (format.formatStr.contains(u'%')) {
            return formatPrintf(format.formatStr, number, decimal);
        }
        return formatFloat(format.formatStr, number, decimal);
    case DisplayFormat::Kind::DateTime: {
        const QDateTime dt = toDateTime(value);
        if (!dt.isValid()) {
            return defaultText(value);
        }
        return formatDateTime(format.formatStr.isEmpty() ? QStringLiteral("dd.mm.yyyy") : format.formatStr, dt);
    }
    case DisplayFormat::Kind::Boolean: {
        const QStringList texts = format.formatStr.split(u',');
        bool truth = false;
        if (value.typeId() == QMetaType::Bool) {
            truth = value.toBool();
        } else if (toNumber(value, &number)) {
            truth = number != 0;
        } else {
            truth = value.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        }
        if (texts.size() >= 2) {
            return truth ? texts.at(1) : texts.at(0);
        }
        return truth ? QStringLiteral("True") : QStringLiteral("False");
    }
    }
    return defaultText(value);
}

} // namespace ruduzav::report
