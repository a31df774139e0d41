#include "report/engine/textblock.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>

namespace ruduzav::report {

QFont unitFont(const FontSpec& style)
{
    QFont font(style.family);
    font.setPixelSize(std::max(1, int(std::lround(style.pointSize * 25.4 / 72.0 * kUnitsPerMm))));
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    font.setStrikeOut(style.strikeOut);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

QTextCharFormat spanFormat(const TextSpan& span, const FontSpec& base)
{
    QTextCharFormat format;
    format.setFontWeight(span.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(span.italic);
    format.setFontUnderline(span.underline);
    format.setFontStrikeOut(span.strikeOut);
    if (span.color.isValid()) {
        format.setForeground(span.color);
    }
    if (span.pointSize > 0 && span.pointSize != base.pointSize) {
        format.setProperty(QTextFormat::FontPixelSize,
                           std::max(1, int(std::lround(span.pointSize * 25.4 / 72.0 * kUnitsPerMm))));
    }
    if (!span.family.isEmpty()) {
        format.setFontFamilies(QStringList{span.family});
    }
    if (span.advanceMm > 0) {
        // A picture's place: each character of the run is as wide as the picture.
        FontSpec font = base;
        font.family = span.family.isEmpty() ? base.family : span.family;
        font.pointSize = span.pointSize > 0 ? span.pointSize : base.pointSize;
        font.bold = span.bold;
        font.italic = span.italic;
        const double glyph = QFontMetricsF(unitFont(font)).horizontalAdvance(QChar(0x00A0));
        format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        format.setFontLetterSpacing(span.advanceMm * kUnitsPerMm - glyph);
    }
    if (span.vertical != 0) {
        format.setVerticalAlignment(span.vertical > 0 ? QTextCharFormat::AlignSuperScript
                                                      : QTextCharFormat::AlignSubScript);
    }
    return format;
}

bool hasLongRun(QStringView text)
{
    qsizetype run = 0;
    for (const QChar c : text) {
        run = c.isSpace() || c == u'-' ? 0 : run + 1;
        if (run > kLongestWordWrappedAtWords) {
            return true;
        }
    }
    return false;
}

TextBlock::TextBlock(const QString& text, const TextStyle& style, double widthMm)
{
    QString normalized = text;
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalized.replace(u'\r', u'\n');
    m_paragraphs = normalized.split(u'\n');

    const QFont font = unitFont(style.font);
    const QFontMetricsF metrics(font);
    const double lineHeight = metrics.height() + style.lineSpacingMm * kUnitsPerMm;
    const double width = std::max(1.0, widthMm * kUnitsPerMm);

    QTextOption option;
    option.setWrapMode(style.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    switch (style.hAlign) {
    case HAlign::Left:
        option.setAlignment(Qt::AlignLeft);
        break;
    case HAlign::Right:
        option.setAlignment(Qt::AlignRight);
        break;
    case HAlign::Center:
        option.setAlignment(Qt::AlignHCenter);
        break;
    case HAlign::Block:
        option.setAlignment(Qt::AlignJustify);
        break;
    }

    const std::vector<TextSpan>& spans = style.spans;
    size_t nextSpan = 0;
    int paragraphStart = 0;
    double y = 0.0;
    for (int p = 0; p < m_paragraphs.size(); ++p) {
        auto layout = std::make_unique<QTextLayout>(m_paragraphs.at(p), font);
        const int paragraphEnd = paragraphStart + int(m_paragraphs.at(p).size());
        m_lineStarts.push_back(paragraphStart);
        if (!spans.empty()) {
            QList<QTextLayout::FormatRange> formats;
            while (nextSpan < spans.size() && spans[nextSpan].start + spans[nextSpan].length <= paragraphStart) {
                ++nextSpan;
            }
            for (size_t s = nextSpan; s < spans.size() && spans[s].start < paragraphEnd; ++s) {
                const int from = std::max(spans[s].start, paragraphStart);
                const int to = std::min(spans[s].start + spans[s].length, paragraphEnd);
                if (to > from) {
                    formats.append({from - paragraphStart, to - from, spanFormat(spans[s], style.font)});
                }
            }
            layout->setFormats(formats);
        }
        if (style.wordWrap && hasLongRun(m_paragraphs.at(p))) {
            QTextOption anywhere = option;
            anywhere.setWrapMode(QTextOption::WrapAnywhere);
            layout->setTextOption(anywhere);
        } else {
            layout->setTextOption(option);
        }
        layout->setCacheEnabled(true);
        layout->beginLayout();
        for (;;) {
            QTextLine line = layout->createLine();
            if (!line.isValid()) {
                break;
            }
            line.setLineWidth(width);
            line.setPosition(QPointF(0.0, y));
            // Markup in other sizes makes its lines as tall as their tallest part.
            y += spans.empty() ? lineHeight : std::max(lineHeight, line.height() + style.lineSpacingMm * kUnitsPerMm);
            m_lines.push_back(Line{p, line.textStart(), line.textLength(), y});
        }
        layout->endLayout();
        m_layouts.push_back(std::move(layout));
        paragraphStart = paragraphEnd + 1;
    }
    // The spacing after the last line is not part of the text's height.
    m_heightUnits = m_lines.empty() ? 0.0 : y - style.lineSpacingMm * kUnitsPerMm;
    if (m_heightUnits < 0) {
        m_heightUnits = 0;
    }
}

TextBlock::~TextBlock() = default;

int TextBlock::offsetOfLine(int index) const
{
    if (index >= int(m_lines.size())) {
        return m_lines.empty() ? 0 : offsetOfLine(int(m_lines.size()) - 1) + m_lines.back().length;
    }
    const Line& line = m_lines[size_t(std::max(0, index))];
    return m_lineStarts[size_t(line.paragraph)] + line.start;
}

std::vector<TextSpan> TextBlock::spansIn(const std::vector<TextSpan>& spans, int from, int to)
{
    std::vector<TextSpan> out;
    for (const TextSpan& span : spans) {
        const int start = std::max(span.start, from);
        const int end = std::min(span.start + span.length, to);
        if (end > start) {
            TextSpan part = span;
            part.start = start - from;
            part.length = end - start;
            out.push_back(std::move(part));
        }
    }
    return out;
}

QPointF TextBlock::baselineAt(int offset) const
{
    for (const Line& line : m_lines) {
        const int start = m_lineStarts[size_t(line.paragraph)] + line.start;
        if (offset >= start && offset < start + std::max(1, line.length)) {
            const QTextLine textLine =
                m_layouts[size_t(line.paragraph)]->lineForTextPosition(offset - start + line.start);
            if (textLine.isValid()) {
                return QPointF(textLine.cursorToX(offset - m_lineStarts[size_t(line.paragraph)]) / kUnitsPerMm,
                               (textLine.y() + textLine.ascent()) / kUnitsPerMm);
            }
        }
    }
    return QPointF(-1, -1);
}

double TextBlock::lineBottomMm(int index) const
{
    if (index < 0 || index >= int(m_lines.size())) {
        return 0.0;
    }
    return m_lines[size_t(index)].bottom / kUnitsPerMm;
}

QString TextBlock::textOfLines(int first, int last) const
{
    first = std::clamp(first, 0, int(m_lines.size()));
    last = std::clamp(last, first, int(m_lines.size()));
    QString out;
    int paragraph = -1;
    for (int i = first; i < last; ++i) {
        const Line& line = m_lines[size_t(i)];
        if (paragraph >= 0 && line.paragraph != paragraph) {
            out += u'\n';
        }
        paragraph = line.paragraph;
        out += QStringView(m_paragraphs.at(line.paragraph)).mid(line.start, line.length);
    }
    return out;
}

void TextBlock::draw(QPainter* painter, const QPointF& origin, const QRectF& clip) const
{
    for (const auto& layout : m_layouts) {
        layout->draw(painter, origin, {}, clip);
    }
}

} // namespace ruduzav::report
