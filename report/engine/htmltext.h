#pragma once

#include "report/engine/pagemodel.h"

#include <QString>
#include <vector>

namespace ruduzav::report {

/// The simple markup a text object may carry when its "allow HTML tags" is set: <b> <i> <u> <s> <strike>
/// <sub> <sup> <font color= size= face=> <br> <nowrap>, and character entities (&nbsp; &lt; &amp; &#N; ...).
/// Anything else that looks like a tag is printed as it stands, and so are unknown entities.
class HtmlText
{
public:
    struct Result
    {
        /// The text to print, line breaks as "\n".
        QString text;
        /// Runs whose font differs from base, ascending.
        std::vector<TextSpan> spans;
    };

    static Result parse(const QString& marked, const FontSpec& base);
};

} // namespace ruduzav::report
