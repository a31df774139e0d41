#include "app/rowfilter.h"

#include <array>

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

// Primary weights of the lower-case Turkish alphabet (with q, w, x where foreign names need them).
constexpr char16_t kAlphabet[] = u"abc\u00e7defg\u011fh\u0131ijklmno\u00f6pqrs\u015ftu\u00fcvwxyz";

char16_t slowSortWeight(QChar c)
{
    QChar folded = foldChar(c);
    char16_t u = folded.unicode();
    if (u >= u'0' && u <= u'9') {
        return char16_t(0x80 + (u - u'0'));
    }
    if (u < 0x80 && !(u >= u'a' && u <= u'z')) {
        return u; // blanks and signs first
    }
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; kAlphabet[i]; ++i) {
            if (kAlphabet[i] == u) {
                return char16_t(0x100 + i);
            }
        }
        // â, î, û, é ... read as their base letter.
        const QString decomposed = folded.decomposition();
        if (decomposed.isEmpty()) {
            break;
        }
        folded = decomposed.front().toLower();
        u = folded.unicode();
    }
    return char16_t(0x200 + u);
}

// Latin letters cover nearly every name; their weights come from a table built once.
constexpr char16_t kTableSize = 0x180;

inline char16_t sortWeight(QChar c)
{
    static const auto table = [] {
        std::array<char16_t, kTableSize> weights{};
        for (char16_t u = 0; u < kTableSize; ++u) {
            weights[u] = slowSortWeight(QChar(u));
        }
        return weights;
    }();
    return c.unicode() < kTableSize ? table[c.unicode()] : slowSortWeight(c);
}

} // namespace

void appendTurkishSortKey(QStringView text, QString& out)
{
    for (const QChar c : text) {
        out.append(QChar(sortWeight(c)));
    }
}

QString turkishSortKey(QStringView text)
{
    QString out;
    out.reserve(text.size());
    appendTurkishSortKey(text, out);
    return out;
}

void appendFoldedTurkish(QStringView text, QString& out)
{
    const qsizetype at = out.size();
    out.resize(at + text.size());
    QChar* to = out.data() + at;
    for (const QChar c : text) {
        *to++ = foldChar(c);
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
    if (text == emptyText()) {
        m_presence = Presence::Empty;
        m_pattern = false;
    } else if (text == filledText()) {
        m_presence = Presence::Filled;
        m_pattern = false;
    }
}

bool ColumnFilter::matchesFolded(QStringView foldedValue) const
{
    if (m_folded.isEmpty()) {
        return true;
    }
    if (m_presence != Presence::Any) {
        return foldedValue.isEmpty() == (m_presence == Presence::Empty);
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
