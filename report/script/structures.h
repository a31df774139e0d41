#pragma once

#include "report/script/ast.h"

#include <QMetaType>
#include <QVariant>
#include <QVariantList>
#include <memory>

namespace ruduzav::script {

/// Bytes an array element, a record field or a string list line counts against the script's byte budget
/// besides its text: about what one such slot takes in memory.
constexpr qint64 kSlotBytes = 32;
/// Bytes a string list object counts before its first line.
constexpr qint64 kObjectBytes = 64;

/// An array value: static (low bound from its type) or dynamic (low bound 0). Held by value, as the
/// script's records and static arrays are; bytes is what its elements hold, kept up to date on every change.
struct ArrayValue
{
    qint64 low = 0;
    bool dynamic = false;
    TypePtr element;
    QVariantList items;
    qint64 bytes = 0;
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
