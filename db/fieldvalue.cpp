#include "db/fieldvalue.h"

namespace ruduzav::field {

QString toText(const QVariant& value)
{
    if (value.isNull()) {
        return {};
    }
    return value.toString();
}

std::optional<double> toNumber(const QVariant& value)
{
    if (value.isNull()) {
        return std::nullopt;
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return number;
}

QDateTime toDateTime(const QVariant& value)
{
    if (value.isNull()) {
        return {};
    }
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QDate:
        return value.toDate().startOfDay();
    default:
        break;
    }
    const QString text = value.toString();
    QDateTime parsed = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!parsed.isValid()) {
        parsed = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm"));
    }
    if (!parsed.isValid()) {
        const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        if (date.isValid()) {
            parsed = date.startOfDay();
        }
    }
    return parsed;
}

QString toStorage(const QDateTime& value)
{
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace ruduzav::field
