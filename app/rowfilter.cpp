#include "app/rowfilter.h"

namespace ruduzav {
namespace {

inline QChar foldChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80) {
        if (u >= u'A' && u <= u'Z') {
            // Turkish dotless pair: capital I lowers to ı.
            return u == u'I' ? QChar(0x0131) : QChar(u + 32);
        }
        return c;
    }
    if (u == 0x0130) { // İ
        return QChar(u'i');
    }
    return c.toLower();
}

} // namespace

void appendFoldedTurkish(QStringView text, QString& out)
{
    for (const QChar c : text) {
        out.append(foldChar(c));
    }
}

QString foldTurkish(QStringView text)
{
    QString out;
    out.reserve(text.size());
    appendFoldedTurkish(text, out);
    return out;
}

ColumnFilter::ColumnFilter(const QString& text, bool exact)
    : m_text(text), m_folded(foldTurkish(text)), m_pattern(!exact && (text.contains(u'%') || text.contains(u'_')))
{
}

bool ColumnFilter::matchesFolded(QStringView foldedValue) const
{
    if (m_folded.isEmpty()) {
        return true;
    }
    if (m_pattern) {
        return likeMatch(foldedValue, m_folded);
    }
    return foldedValue == QStringView(m_folded);
}

bool likeMatch(QStringView value, QStringView pattern)
{
    // Greedy matching with one backtrack point: linear for patterns with "%".
    qsizetype v = 0;
    qsizetype p = 0;
    qsizetype starP = -1;
    qsizetype starV = 0;
    const qsizetype vn = value.size();
    const qsizetype pn = pattern.size();
    while (v < vn) {
        if (p < pn && pattern[p] == u'%') {
            starP = p++;
            starV = v;
        } else if (p < pn && (pattern[p] == u'_' || pattern[p] == value[v])) {
            ++p;
            ++v;
        } else if (starP >= 0) {
            p = starP + 1;
            v = ++starV;
        } else {
            return false;
        }
    }
    while (p < pn && pattern[p] == u'%') {
        ++p;
    }
    return p == pn;
}

} // namespace ruduzav
