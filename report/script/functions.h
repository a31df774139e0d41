#pragma once

#include <QString>
#include <QVariant>
#include <vector>

namespace ruduzav::script {

/// The designer's standard functions, shared by memo expressions and scripts: numbers (Round, Trunc, Int,
/// Frac, Abs ...), text (Copy, Pos, Length, Trim, UpperCase, NameCase, FormatMaskText ...), dates
/// (EncodeDate, DateToStr, StrToDate, Date, Time, Now ...) and formatting (FormatFloat, FormatDateTime,
/// Format). A null argument counts as empty text or zero; a date function given null gives empty text.
class Functions
{
public:
    /// key is the upper-cased name. True when the library has the function; *result receives its value.
    /// Throws Failure when the arguments do not fit.
    static bool call(const QString& key, const std::vector<QVariant>& arguments, QVariant* result);
    static bool exists(const QString& key);

    /// Conversions with the library's rules; they throw Failure when the value does not convert.
    static QString toText(const QVariant& value);
    static double toNumber(const QVariant& value);
    static qint64 toInteger(const QVariant& value);
};

} // namespace ruduzav::script
