#pragma once

#include "report/engine/expression.h"

#include <QByteArray>
#include <QFont>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>

class QPaintDevice;
class QPainter;
class QTextDocument;

namespace ruduzav::rtf {
struct PictureBudget;
}

namespace ruduzav::report {

/// Rich text objects: RTF into a document laid out in design units (px at 96 dpi), expressions replaced in
/// place keeping their formatting, measured, split at line boundaries and painted.
class RichText
{
public:
    /// A document from RTF bytes, RTF held as text, or plain text (shown as it stands).
    /// Pictures count against budget when one is given (shared by the documents of one file).
    static std::shared_ptr<QTextDocument> fromBytes(const QByteArray& data, rtf::PictureBudget* budget = nullptr);
    static std::shared_ptr<QTextDocument> fromText(const QString& text, rtf::PictureBudget* budget = nullptr);

    /// Replaces every [expression] of the document's text; failures stay as written and are reported.
    static void expand(QTextDocument* doc, const QString& open, const QString& close, NameResolver& names,
                       const std::function<QString(const QVariant&)>& formatValue, QStringList* failures);

    /// A document that wraps at words and holds a run without spaces longer than kLongestWordWrappedAtWords
    /// wraps anywhere instead, so its layout takes time in proportion to its length.
    static void boundLayoutTime(QTextDocument* doc);
    /// Lays the document out for widthPx and returns its height in px.
    static double layout(QTextDocument* doc, double widthPx);
    /// The largest position in (fromPx, fromPx + maxPx] that falls between two lines; fromPx when the next
    /// line does not fit.
    static double breakBefore(QTextDocument* doc, double fromPx, double maxPx);
    /// Paints the part [offsetPx, offsetPx + target height) of the document into target (painting units).
    static void draw(QPainter* painter, QTextDocument* doc, const QRectF& target, double offsetPx);
    /// The document's text without formatting.
    static QString plainText(const QTextDocument* doc);
    /// The RTF a document was read from, while the document still is exactly what that RTF reads to (an
    /// expanded expression drops it). Reading it again gives the same document, laid out the same.
    static QByteArray source(const QTextDocument* doc);
    /// True when the source was RTF held as text (fromText), false for bytes (fromBytes).
    static bool sourceIsText(const QTextDocument* doc);
    /// A document read again from its source; nullptr when it has none.
    static std::shared_ptr<QTextDocument> fromSource(const QByteArray& source, bool isText,
                                                     rtf::PictureBudget* budget = nullptr);

    /// The 96 dpi device documents are laid out against, so one document unit is one design px everywhere
    /// (also in documents read back from a prepared file).
    struct HtmlNesting
    {
        int elements = 0; ///< deepest nesting of elements, every element counted
        int tables = 0;   ///< deepest nesting of tables
    };
    /// Deepest nesting in HTML, every element counted (<div>, <span>, <table> ...): the document's own reader
    /// selects styles in time that grows with the cube of the depth, and its layout takes about twice as long
    /// for each level of tables inside tables. An element left open counts as nested, so the count never
    /// falls short of what the reader builds.
    static HtmlNesting htmlNesting(const QString& html);
    static QPaintDevice* designDevice();
    /// The default font of a document laid out for pages: font, drawn without hinting.
    static QFont pageFont(QFont font);
};

} // namespace ruduzav::report
