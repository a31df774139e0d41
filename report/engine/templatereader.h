#pragma once

#include "report/engine/inheritance.h"
#include "report/engine/templatemodel.h"

#include <QByteArray>

namespace ruduzav::report {

/// Reads a stored print template (XML, root TfrxReport) into a Template. Tolerant of the designer's
/// quirks: comma decimals and exponents, ANSI attributes in old-format files, PropData blocks; what it does
/// not know it skips with a warning in Template::warnings. Throws ruduzav::Error when the bytes are not an
/// XML template at all (compressed, encrypted, binary or broken files).
class TemplateReader
{
public:
    /// A template made from another one finds its parent through parents (none: it prints alone, with a
    /// warning).
    static Template read(const QByteArray& data, const TemplateLoader& parents = TemplateLoader());

    // The value rules, exposed for tests.
    static bool parseNumber(const QByteArray& text, double* value);
    static QColor parseColor(const QByteArray& text);
};

} // namespace ruduzav::report
