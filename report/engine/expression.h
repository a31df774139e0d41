#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace ruduzav::report {

/// Where an expression finds its names: dataset fields ("ds."F"" or "ds.F"), system values
/// (Date, Time, Page#, TotalPages# ...) and template variables.
class NameResolver
{
public:
    virtual ~NameResolver() = default;
    /// True when name is known; *value receives its value (a null QVariant for a null field).
    virtual bool resolve(const QString& name, QVariant* value) = 0;
    /// The aggregate functions (SUM, COUNT, AVG, MIN, MAX) receive their arguments as written, not
    /// evaluated: the engine evaluates them per record of the band they name. True when handled; the
    /// default knows none.
    virtual bool aggregate(const QString& function, const QStringList& arguments, QVariant* value)
    {
        Q_UNUSED(function);
        Q_UNUSED(arguments);
        Q_UNUSED(value);
        return false;
    }
};

/// Evaluates the expressions of memo texts: references, string and number literals, + - * /,
/// comparisons, and/or/not, and a few functions (IIF, FormatDateTime, FormatFloat, Trim, UpperCase,
/// LowerCase, Copy, Length, IntToStr, FloatToStr, DateToStr, TimeToStr).
class Expression
{
public:
    /// Returns false with *error set when the expression cannot be evaluated.
    static bool evaluate(const QString& expression, NameResolver& names, QVariant* value, QString* error);
};

/// Expands the [expressions] of a text. Each value passes through formatValue; an expression that fails
/// is reported through failures and replaced by nothing, or kept as written when keepFailed is set.
class TextExpander
{
public:
    template <typename Format>
    static QString expand(const QString& text, const QString& open, const QString& close, NameResolver& names,
                          Format formatValue, QStringList* failures, bool keepFailed = false);

    /// Position of the delimiter closing the expression that starts after open at from; nesting and
    /// quoted text respected. -1 when unclosed.
    static qsizetype findClose(const QString& text, qsizetype from, const QString& open, const QString& close);
};

template <typename Format>
QString TextExpander::expand(const QString& text, const QString& open, const QString& close, NameResolver& names,
                             Format formatValue, QStringList* failures, bool keepFailed)
{
    if (open.isEmpty() || close.isEmpty() || !text.contains(open)) {
        return text;
    }
    QString out;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype start = text.indexOf(open, pos);
        if (start < 0) {
            out += QStringView(text).mid(pos);
            break;
        }
        out += QStringView(text).mid(pos, start - pos);
        const qsizetype end = findClose(text, start + open.size(), open, close);
        if (end < 0) {
            out += QStringView(text).mid(start);
            break;
        }
        const QString inner = text.mid(start + open.size(), end - start - open.size());
        QVariant value;
        QString error;
        if (Expression::evaluate(inner, names, &value, &error)) {
            out += formatValue(value);
        } else {
            if (failures) {
                failures->append(open + inner + close + QStringLiteral(": ") + error);
            }
            if (keepFailed) {
                out += QStringView(text).mid(start, end + close.size() - start);
            }
        }
        pos = end + close.size();
    }
    return out;
}

} // namespace ruduzav::report
