#pragma once

#include <QString>
#include <QStringView>

namespace ruduzav {

/// Folds text for case-insensitive comparison by Turkish rules: "I" goes with "ı" and "İ" with "i".
QString foldTurkish(QStringView text);
/// Appends the folded text to out (no intermediate string).
void appendFoldedTurkish(QStringView text, QString& out);

/// The filter of one list column as the user typed it: empty means no filter; text with "%" (any run of
/// characters) or "_" (one character) is a pattern over the whole value; other text must equal the value.
/// Letter case does not matter. "(Boş)" keeps the rows whose value is empty, "(Dolu)" the others.
class ColumnFilter
{
public:
    ColumnFilter() = default;
    /// exact: the text is a value picked from the column's list; "%" and "_" stand for themselves.
    explicit ColumnFilter(const QString& text, bool exact = false);

    static QString emptyText() { return QStringLiteral("(Boş)"); }
    static QString filledText() { return QStringLiteral("(Dolu)"); }

    bool isActive() const { return !m_folded.isEmpty(); }
    bool isPattern() const { return m_pattern; }
    const QString& text() const { return m_text; }

    /// value must already be folded with foldTurkish.
    bool matchesFolded(QStringView foldedValue) const;

private:
    QString m_text;
    QString m_folded;
    bool m_pattern = false;
    enum class Presence { Any, Empty, Filled } m_presence = Presence::Any;
};

/// Appends the Turkish alphabetical order key of text to out: comparing keys code unit by code unit orders
/// the texts as a Turkish dictionary does (letter case aside): a b c ç d e f g ğ h ı i j ... o ö ... s ş ...
/// u ü ... z, digits before letters, blanks and signs before digits, marks such as â read as their letter.
void appendTurkishSortKey(QStringView text, QString& out);
QString turkishSortKey(QStringView text);

/// SQL LIKE matching of value against pattern ("%" any run, "_" one character), both as given.
bool likeMatch(QStringView value, QStringView pattern);

} // namespace ruduzav
