#pragma once

#include "report/script/host.h"

#include <QString>
#include <QVariant>

namespace ruduzav::script {

/// Evaluates the [expressions] of memo texts with the script dialect's grammar and function library:
/// references (<ds."F">, ds."F", ds.F, variables, Page#), literals, operators, IIF, the aggregates (handed to
/// the resolver as written) and the library functions. Parsed expressions are kept, so a text printed once
/// per record is read once.
class Expression
{
public:
    /// Returns false with *error set when the expression cannot be evaluated.
    static bool evaluate(const QString& expression, NameResolver& names, QVariant* value, QString* error);
};

} // namespace ruduzav::script
