#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace ruduzav::script {

/// The value conversions that expressions, scripts and display formats share, with the Turkish
/// conventions of the hospital's workstations (decimal comma, dd.mm.yyyy). Values are QVariants: null,
/// bool, qint64, double, QString, QDateTime (QDate, QTime and QByteArray come from fields).
class Values
{
public:
    /// Text of a value without a display format: numbers with up to 15 significant digits, dates as
    /// dd.mm.yyyy with the time when it is not midnight.
    static QString defaultText(const QVariant& value);
    /// FormatDateTime patterns: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz am/pm, quoted text.
    static QString formatDateTime(const QString& pattern, const QDateTime& value);
    /// FormatFloat patterns: 0 # . , E+ and quoted text, sections separated by ";".
    static QString formatFloat(const QString& pattern, double value, QChar decimal = u',', QChar thousands = u'.');
    /// Format() with one numeric argument: %[w][.p]d|f|n|m|e|g|s.
    static QString formatPrintf(const QString& pattern, double value, QChar decimal = u',', QChar thousands = u'.');

    /// Numbers, booleans and numeric text (either decimal separator); false for null and other text.
    static bool toNumber(const QVariant& value, double* number);
    /// Dates, date texts and day counts from 1899-12-30; invalid when the value is none of these.
    static QDateTime toDateTime(const QVariant& value);

    /// Day count from 1899-12-30 (the designer's date values) and back.
    static double toDays(const QDateTime& value);
    static QDateTime fromDays(double days);

    static bool isNumeric(const QVariant& value);
    static bool isInteger(const QVariant& value);
    static bool isDate(const QVariant& value);
    /// Truth of a condition: booleans, non-zero numbers, the text "True"; null is false.
    static bool truthy(const QVariant& value);
};

} // namespace ruduzav::script
