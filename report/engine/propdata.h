#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace ruduzav::report {

/// One value of a Delphi binary property stream as the designer writes it into PropData.
struct PropValue
{
    enum class Type { Null, Integer, Float, String, Binary, List, Boolean, Other };
    Type type = Type::Null;
    qint64 integer = 0;
    double number = 0.0;
    QByteArray bytes;             // String and Binary
    std::vector<PropValue> items; // List
};

struct PropEntry
{
    QByteArray name;
    PropValue value;
};

/// Decodes PropData: hex text of a binary property stream (name, type byte, value ... until an empty name).
/// Never reads outside its input; a damaged stream gives the properties read before the damage and sets
/// *damaged.
class PropData
{
public:
    static QByteArray fromHex(const QByteArray& hex, bool* damaged = nullptr);
    static std::vector<PropEntry> decode(const QByteArray& hex, bool* damaged = nullptr);
    static std::vector<PropEntry> decodeBinary(const QByteArray& bytes, bool* damaged = nullptr);
    /// The properties from *position up to and including their closing empty name; *position moves past them.
    static std::vector<PropEntry> decodeBinary(const QByteArray& bytes, qsizetype* position, bool* damaged);
    static const PropValue* find(const std::vector<PropEntry>& entries, const char* name);

    /// The image file inside a TPicture "Data" payload (class name, then the class's own stream).
    static QByteArray pictureBytes(const QByteArray& payload);
    /// The image file inside a database picture blob (an optional legacy 8-byte header first).
    static QByteArray blobPictureBytes(const QByteArray& blob);
};

} // namespace ruduzav::report
