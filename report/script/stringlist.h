#pragma once

#include "report/script/structures.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace ruduzav::script {

/// What a list operation costs the script that runs it: steps for work over many lines, bytes for what
/// the list holds. Both throw when the script's budget would be passed.
class ListCost
{
public:
    virtual ~ListCost() = default;
    virtual void charge(qint64 steps) = 0;
    virtual void hold(qint64 bytes) = 0;
};

/// An object a list line carries, when it is another list: the line does not keep that list alive (the
/// script frees its lists itself), so a list holding itself is no cycle; a freed or dropped list reads as nil.
struct ListLink
{
    std::weak_ptr<StringList> list;
};

/// The TStringList of template scripts: lines with Add, Insert, Delete, Clear, IndexOf, Find, Sort, Text,
/// CommaText, Names/Values, an object beside each line (Objects[i], AddObject), and the Sorted mode that keeps the
/// lines in the user's collation order (case-insensitive unless CaseSensitive) with Duplicates dupIgnore, dupAccept or
/// dupError. What the lines hold counts against the byte budget of the script that made the list, and is given back
/// when the list is freed or no longer named anywhere.
class StringList
{
public:
    /// counter: the bytes of the lists of one interpreter.
    explicit StringList(std::shared_ptr<qint64> counter);
    ~StringList();
    StringList(const StringList&) = delete;
    StringList& operator=(const StringList&) = delete;

    const std::shared_ptr<qint64>& counter() const { return m_counter; }
    bool freed() const { return m_freed; }

    /// Reads or (with set) writes a property: Count, Text, CommaText, DelimitedText, Delimiter, Sorted,
    /// Duplicates, CaseSensitive, Strings[i], Names[i], Values['n'], ValueFromIndex[i]. False when the list has
    /// no such property. Throws Failure for a bad index or value.
    bool property(const QString& key, const std::vector<QVariant>& index, QVariant* get, const QVariant* set,
                  ListCost& cost);
    /// Calls a method (Add, Append, Insert, Delete, Clear, IndexOf, IndexOfName, Sort, Exchange, Move,
    /// AddStrings, Assign, Free). False when the list has no such method.
    bool call(const QString& key, const std::vector<QVariant>& arguments, QVariant* result, ListCost& cost);
    /// Find: where s is (true) or would go (false); a sorted list is searched by halves, another line by line.
    bool find(const QString& s, qint64* index, ListCost& cost);

    /// Whether a list has the property (indexed: Strings[i], Names[i], Values['n'], Objects[i] ...) or method.
    static bool knows(const QString& key, bool indexed);
    static bool knows(const QString& key) { return knows(key, false) || knows(key, true); }
    static bool hasMethod(const QString& key);

private:
    int compare(const QString& a, const QString& b) const;
    /// Where s belongs in the sorted lines; *found when an equal line is there.
    qsizetype search(const QString& s, bool* found, ListCost& cost) const;
    qint64 indexOf(const QString& s, ListCost& cost) const;
    qint64 add(const QString& s, const QVariant& object, ListCost& cost);
    void insertAt(qsizetype at, const QString& s, const QVariant& object, ListCost& cost);
    /// An object as a line keeps it: report objects, numbers (TObject(n)), nil, and other lists as links.
    static QVariant keptObject(const QVariant& object);
    static QVariant readObject(const QVariant& kept);
    void removeAt(qsizetype at, ListCost& cost);
    void setLines(const QStringList& lines, ListCost& cost, const QVariantList& objects = {});
    void sort(ListCost& cost);
    qsizetype checkedIndex(const QVariant& value, qsizetype size) const;
    QString text(ListCost& cost) const;
    QString delimited(QChar delimiter, ListCost& cost) const;
    QStringList parseDelimited(const QString& text, QChar delimiter) const;
    void release();
    static qint64 lineBytes(const QString& s);
    void change(qint64 delta, ListCost& cost);

    std::shared_ptr<qint64> m_counter;
    QStringList m_lines;
    /// The object beside each line (nil for most), as many as there are lines.
    QVariantList m_objects;
    bool m_sorted = false;
    /// 0 dupIgnore, 1 dupAccept, 2 dupError
    int m_duplicates = 0;
    bool m_caseSensitive = false;
    QChar m_delimiter = u',';
    bool m_freed = false;
    qint64 m_bytes = 0;
};

} // namespace ruduzav::script

Q_DECLARE_METATYPE(ruduzav::script::ListLink)
