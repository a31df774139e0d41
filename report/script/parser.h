#pragma once

#include "report/script/ast.h"

#include <QString>

namespace ruduzav::script {

/// Reads the templates' script dialect into trees: whole script units and single expressions (the
/// [expressions] of memo texts use the same grammar).
class Parser
{
public:
    /// A unit: var/const at unit level, procedures and functions, the main begin ... end. block. A part
    /// with a syntax error or an unsupported construct is left out with a warning naming its line.
    static Program parseProgram(const QString& text);
    /// One expression; null with *error set when it is not a complete expression.
    static NodePtr parseExpression(const QString& text, QString* error);
};

} // namespace ruduzav::script
