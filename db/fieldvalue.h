#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

namespace ruduzav::field {

/// Converts a column value to its declared type, whichever engine answered: Oracle gives typed values,
/// the embedded engine gives numbers and "YYYY-MM-DD HH:MM:SS" text.
QString toText(const QVariant& value);
std::optional<double> toNumber(const QVariant& value);
/// A null or unparsable value gives an invalid QDateTime.
QDateTime toDateTime(const QVariant& value);

/// The form the embedded engine stores dates in.
QString toStorage(const QDateTime& value);

} // namespace ruduzav::field
