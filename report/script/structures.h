#pragma once

#include "report/script/ast.h"

#include <QMetaType>
#include <QVariant>
#include <QVariantList>
#include <algorithm>
#include <memory>

namespace ruduzav::script {

/// Bytes an array element, a record field or a string list line counts against the script's byte budget
/// besides its text: about what one such slot takes in memory.
constexpr qint64 kSlotBytes = 32;
/// Bytes a string list object counts before its first line.
constexpr qint64 kObjectBytes = 64;

/// The elements of a dynamic array. Every variable, field or element the array is assigned to names the
/// same elements, as dynamic arrays are references in the designer's dialect (SetLength gives the array it is
/// called on elements of its own). They count against the byte budget once, on the interpreter's counter,
/// and give their bytes back when nothing names them any more.
struct ArrayItems
{
    explicit ArrayItems(std::shared_ptr<qint64> counter) : counter(std::move(counter)) {}
    ~ArrayItems() { *counter = std::max<qint64>(0, *counter - bytes); }
    ArrayItems(const ArrayItems&) = delete;
    ArrayItems& operator=(const ArrayItems&) = delete;
    void add(qint64 delta)
    {
        bytes += delta;
        *counter = std::max<qint64>(0, *counter + delta);
    }

    QVariantList items;
    qint64 bytes = 0;
    std::shared_ptr<qint64> counter;
};

/// An array value: static (low bound from its type, held by value as records are) or dynamic (low bound
/// 0, its elements shared; none for an empty array). ownBytes is what a static array's elements hold, kept
/// up to date on every change; a dynamic array's bytes are its elements' own.
struct ArrayValue
{
    qint64 low = 0;
    bool dynamic = false;
    TypePtr element;
    QVariantList own;
    qint64 ownBytes = 0;
    std::shared_ptr<ArrayItems> shared;

    const QVariantList& items() const
    {
        static const QVariantList none;
        return dynamic ? (shared ? shared->items : none) : own;
    }
    /// The elements to change: a dynamic array must have elements of its own by then.
    QVariantList& items() { return dynamic ? shared->items : own; }
    /// What the array counts in the structure or variable that holds it.
    qint64 bytes() const { return dynamic ? 0 : ownBytes; }
};

/// A record value: its fields in declaration order.
struct RecordValue
{
    TypePtr type;
    QVariantList fields;
    qint64 bytes = 0;

    int field(const QString& key) const { return type ? int(type->fieldKeys.indexOf(key)) : -1; }
};

class StringList;

/// A TStringList the script created. Copies of the value name the same list, as object references do.
struct ListRef
{
    std::shared_ptr<StringList> list;
};

} // namespace ruduzav::script

Q_DECLARE_METATYPE(ruduzav::script::ArrayValue)
Q_DECLARE_METATYPE(ruduzav::script::RecordValue)
Q_DECLARE_METATYPE(ruduzav::script::ListRef)

namespace ruduzav::script {

inline bool isArray(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<ArrayValue>();
}

inline bool isRecord(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<RecordValue>();
}

inline bool isList(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<ListRef>();
}

/// Arrays, records and string lists: values a text or a number cannot be made of.
inline bool isStructured(const QVariant& value)
{
    return isArray(value) || isRecord(value) || isList(value);
}

} // namespace ruduzav::script
