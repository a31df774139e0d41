#pragma once

#include "report/engine/pagemodel.h"

#include <QImage>
#include <QSizeF>
#include <QString>
#include <functional>
#include <vector>

namespace ruduzav::report {

/// The simple markup a text object may carry when its "allow HTML tags" is set: <b> <i> <u> <s> <strike>
/// <sub> <sup> <font color= size= face=> <br> <nowrap> <img src= width= height=>, and character entities
/// (&nbsp; &lt; &amp; &#N; ...). Anything else that looks like a tag is printed as it stands, and so are unknown
/// entities.
class HtmlText
{
public:
    /// A picture in the text: it stands on the baseline of its line where the text has its place (one no-break
    /// space with a span of the picture's width).
    struct Picture
    {
        int offset = 0;
        QImage image;
        QSizeF sizeMm;
    };

    struct Result
    {
        /// The text to print, line breaks as "\n".
        QString text;
        /// Runs whose font differs from base, ascending.
        std::vector<TextSpan> spans;
        std::vector<Picture> pictures;
    };

    /// The picture a <img src=...> names; a null image (the loader has said why) leaves the tag out.
    using PictureLoader = std::function<QImage(const QString& source)>;

    /// Without a loader, pictures are left out.
    static Result parse(const QString& marked, const FontSpec& base, const PictureLoader& pictures = {});
};

} // namespace ruduzav::report
