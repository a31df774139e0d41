#pragma once

#include "report/engine/pagemodel.h"

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

class QPainter;
class QTextCharFormat;
class QTextLayout;

namespace ruduzav::report {

/// Painting units of the page painter: 1/100 mm. Text is laid out in these units at every resolution, so
/// what was measured at layout time is what every output draws.
constexpr double kUnitsPerMm = 100.0;

/// The font of a FontSpec sized in painting units (hinting off, so widths do not depend on the device).
QFont unitFont(const FontSpec& style);

/// The character format of a run of markup over the item's font (sizes in painting units).
QTextCharFormat spanFormat(const TextSpan& span, const FontSpec& base);

/// Runs without a break opportunity longer than this are wrapped anywhere: Qt's word wrapping lays such a run
/// out in time quadratic in its length, wrapping anywhere in linear time, and both break the run at the same
/// places.
constexpr qsizetype kLongestWordWrappedAtWords = 1000;
/// True when text holds a run of more than kLongestWordWrappedAtWords characters without a space.
bool hasLongRun(QStringView text);

/// A memo's text laid out for one width: paragraphs split at line breaks, lines wrapped at words,
/// each line as high as the font plus the line spacing.
class TextBlock
{
public:
    TextBlock(const QString& text, const TextStyle& style, double widthMm);
    ~TextBlock();
    TextBlock(const TextBlock&) = delete;
    TextBlock& operator=(const TextBlock&) = delete;

    double heightMm() const { return m_heightUnits / kUnitsPerMm; }
    int lineCount() const { return int(m_lines.size()); }
    /// Bottom of line index (0-based) from the top of the text, mm.
    double lineBottomMm(int index) const;
    /// Where the character at offset (line breaks as one "\n") starts on its line's baseline, mm from the
    /// text's top-left; negative when the offset is in no line.
    QPointF baselineAt(int offset) const;
    /// The text of lines [first, last), paragraph breaks kept.
    QString textOfLines(int first, int last) const;
    /// Where line index starts in the text (line breaks as one "\n"); past the last line, the text's end.
    int offsetOfLine(int index) const;
    /// The parts of spans inside [from, to), moved to start from from.
    static std::vector<TextSpan> spansIn(const std::vector<TextSpan>& spans, int from, int to);
    /// Draws the text with its top-left at origin (painting units); with a valid clip only the lines that
    /// reach into it.
    void draw(QPainter* painter, const QPointF& origin, const QRectF& clip = QRectF()) const;

private:
    struct Line
    {
        int paragraph;
        int start;
        int length;
        double bottom;
    };
    QStringList m_paragraphs;
    std::vector<std::unique_ptr<QTextLayout>> m_layouts;
    std::vector<Line> m_lines;
    /// Offset of each paragraph in the text.
    std::vector<int> m_lineStarts;
    double m_heightUnits = 0.0;
};

} // namespace ruduzav::report
