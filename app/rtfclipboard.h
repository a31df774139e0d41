#pragma once

#include <QByteArray>

class QMimeData;
class QTextDocumentFragment;

namespace ruduzav {

/// A selection of the report viewer as RTF: paragraphs with their alignment, fonts, sizes, colours, bold,
/// italic and underline. Characters beyond ASCII are written as \uN with a "?" fallback.
QByteArray fragmentToRtf(const QTextDocumentFragment& fragment);

/// Clipboard data for a selection in the formats a rich text control puts there: RTF, HTML and plain text.
/// The caller owns the result (the clipboard takes it).
QMimeData* richTextMimeData(const QTextDocumentFragment& fragment);

/// The clipboard format name of RTF: the Windows format "Rich Text Format" through Qt's mapping, and the
/// MIME type other desktops use.
extern const char* const kWindowsRtfMime;
extern const char* const kRtfMime;

} // namespace ruduzav
