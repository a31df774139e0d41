#include "report/engine/textblock.h"

#include <QFontMetricsF>
#include <QPainter>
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

    double y = 0.0;
    for (int p = 0; p < m_paragraphs.size(); ++p) {
        auto layout = std::make_unique<QTextLayout>(m_paragraphs.at(p), font);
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
            y += lineHeight;
            m_lines.push_back(Line{p, line.textStart(), line.textLength(), y});
        }
        layout->endLayout();
        m_layouts.push_back(std::move(layout));
    }
    // The spacing after the last line is not part of the text's height.
    m_heightUnits = m_lines.empty() ? 0.0 : y - style.lineSpacingMm * kUnitsPerMm;
    if (m_heightUnits < 0) {
        m_heightUnits = 0;
    }
}

TextBlock::~TextBlock() = default;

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
