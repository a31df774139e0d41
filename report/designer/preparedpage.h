#pragma once

#include "report/engine/pagemodel.h"

#include <QByteArray>

class QTextDocument;

namespace ruduzav::report {

/// A prepared page as a template the designer can open: one page without margins whose items are free
/// objects at their places, texts printed as they stand (no expressions), and the way back.
class PreparedPageTemplate
{
public:
    static QByteArray toTemplate(const RenderedPage& page);
    /// The first page the template prepares to, without datasets. Throws ruduzav::Error.
    static RenderedPage toPage(const QByteArray& templateBytes);
    /// The page an edit of original's template leaves: every object the edit did not touch is original's
    /// item exactly as it was (moved ones at their new place), the others are prepared anew. Throws
    /// ruduzav::Error.
    static RenderedPage toPage(const QByteArray& templateBytes, const RenderedPage& original);

    /// RTF for the blocks of doc that lie in [fromPx, fromPx + heightPx) (96 dpi units): fonts, sizes,
    /// bold, italic, underline, colours and paragraph alignment.
    static QByteArray documentRtf(const QTextDocument& doc, double fromPx = 0, double heightPx = 1e9);
};

} // namespace ruduzav::report
