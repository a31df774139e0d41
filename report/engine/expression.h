#pragma once

#include "report/script/host.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace ruduzav::report {

/// Where an expression finds its names; the script library defines it so that memo expressions and scripts
/// resolve names the same way.
using NameResolver = script::NameResolver;

/// Evaluates the expressions of memo texts with the script library's grammar and function library.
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
