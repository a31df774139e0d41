#pragma once

#include "report/engine/templatemodel.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace ruduzav::report {

/// Turns field and expression values into text the way the designer's display formats do, with the
/// Turkish conventions of the hospital's workstations (decimal comma, dd.mm.yyyy).
class ValueFormat
{
public:
    static QString format(const QVariant& value, const DisplayFormat& format, bool hideZeros = false);
    /// Text of a value without a display format: numbers with up to 15 significant digits, dates as
    /// dd.mm.yyyy with the time when it is not midnight.
    static QString defaultText(const QVariant& value);
    /// FormatDateTime patterns: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz am/pm, quoted text.
    static QString formatDateTime(const QString& pattern, const QDateTime& value);
    /// FormatFloat patterns: 0 # . , E+ and quoted text, sections separated by ";".
    static QString formatFloat(const QString& pattern, double value, QChar decimal = u',', QChar thousands = u'.');
    /// Format() with one numeric argument: %[w][.p]d|f|n|m|e|g|s.
    static QString formatPrintf(const QString& pattern, double value, QChar decimal = u',', QChar thousands = u'.');

    static bool toNumber(const QVariant& value, double* number);
    static QDateTime toDateTime(const QVariant& value);
};

} // namespace ruduzav::report
