#include "report/engine/propdata.h"

#include <cstring>

namespace ruduzav::report {

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

class StreamReader
{
public:
    explicit StreamReader(const QByteArray& data, qint64 from = 0) : m_data(data), m_pos(from) {}

    bool atEnd() const { return m_pos >= m_data.size(); }
    qint64 position() const { return m_pos; }
    bool ok() const { return m_ok; }

    bool readByte(quint8& value)
    {
        if (m_pos >= m_data.size()) {
            m_ok = false;
            return false;
        }
        value = quint8(m_data.at(m_pos++));
        return true;
    }

    bool readInt(int size, qint64& value)
    {
        if (m_data.size() - m_pos < size) {
            m_ok = false;
            return false;
        }
        quint64 raw = 0;
        for (int i = 0; i < size; ++i) {
            raw |= quint64(quint8(m_data.at(m_pos + i))) << (8 * i);
        }
        m_pos += size;
        // sign-extend
        const int bits = size * 8;
        if (bits < 64 && (raw & (quint64(1) << (bits - 1)))) {
            raw |= ~quint64(0) << bits;
        }
        value = qint64(raw);
        return true;
    }

    bool readBytes(qint64 count, QByteArray& out)
    {
        if (count < 0 || m_data.size() - m_pos < count) {
            m_ok = false;
            return false;
        }
        out = m_data.mid(m_pos, count);
        m_pos += count;
        return true;
    }

    bool skip(qint64 count)
    {
        QByteArray ignored;
        return readBytes(count, ignored);
    }

    bool readShortString(QByteArray& out)
    {
        quint8 length = 0;
        return readByte(length) && readBytes(length, out);
    }

private:
    const QByteArray& m_data;
    qint64 m_pos;
    bool m_ok = true;
};

constexpr int kMaxNesting = 32;

bool readTyped(StreamReader& in, quint8 type, PropValue& value, int depth)
{
    if (depth > kMaxNesting) {
        return false;
    }
    qint64 number = 0;
    switch (type) {
    case 0x00: // vaNull
    case 0x0D: // vaNil
        value.type = PropValue::Type::Null;
        return true;
    case 0x01: { // vaList
        value.type = PropValue::Type::List;
        for (;;) {
            quint8 itemType = 0;
            if (!in.readByte(itemType)) {
                return false;
            }
            if (itemType == 0) {
                return true;
            }
            PropValue item;
            if (!readTyped(in, itemType, item, depth + 1)) {
                return false;
            }
            value.items.push_back(std::move(item));
        }
    }
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x13: {
        const int size = type == 0x02 ? 1 : type == 0x03 ? 2 : type == 0x04 ? 4 : 8;
        if (!in.readInt(size, number)) {
            return false;
        }
        value.type = PropValue::Type::Integer;
        value.integer = number;
        return true;
    }
    case 0x05: // Extended: 10 bytes
        value.type = PropValue::Type::Other;
        return in.skip(10);
    case 0x0F: { // Single
        if (!in.readInt(4, number)) {
            return false;
        }
        const quint32 bits = quint32(number);
        float f = 0;
        std::memcpy(&f, &bits, 4);
        value.type = PropValue::Type::Float;
        value.number = f;
        return true;
    }
    case 0x10:   // Currency
    case 0x11: { // Date
        if (!in.readInt(8, number)) {
            return false;
        }
        value.type = PropValue::Type::Float;
        if (type == 0x10) {
            value.number = double(number) / 10000.0;
        } else {
            double d = 0;
            std::memcpy(&d, &number, 8);
            value.number = d;
        }
        return true;
    }
    case 0x06: // String
    case 0x07: // Ident
        value.type = PropValue::Type::String;
        return in.readShortString(value.bytes);
    case 0x08:
    case 0x09:
        value.type = PropValue::Type::Boolean;
        value.integer = type == 0x09 ? 1 : 0;
        return true;
    case 0x0A: // Binary
    case 0x0C: // long string
    case 0x14: // UTF-8 string
        if (!in.readInt(4, number)) {
            return false;
        }
        value.type = type == 0x0A ? PropValue::Type::Binary : PropValue::Type::String;
        return in.readBytes(number, value.bytes);
    case 0x12: { // WideString: count of UTF-16 units
        if (!in.readInt(4, number) || number < 0 || number > (qint64(1) << 30)) {
            return false;
        }
        QByteArray raw;
        if (!in.readBytes(number * 2, raw)) {
            return false;
        }
        value.type = PropValue::Type::String;
        value.bytes = QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), number).toUtf8();
        return true;
    }
    case 0x0B: { // Set: identifiers until an empty one
        value.type = PropValue::Type::Other;
        for (;;) {
            QByteArray ident;
            if (!in.readShortString(ident)) {
                return false;
            }
            if (ident.isEmpty()) {
                return true;
            }
        }
    }
    case 0x0E: { // Collection: [order value] list of properties ... 0
        value.type = PropValue::Type::List;
        for (;;) {
            quint8 itemType = 0;
            if (!in.readByte(itemType)) {
                return false;
            }
            if (itemType == 0) {
                return true;
            }
            if (itemType >= 0x02 && itemType <= 0x04) {
                PropValue order;
                if (!readTyped(in, itemType, order, depth + 1) || !in.readByte(itemType)) {
                    return false;
                }
            }
            if (itemType != 0x01) {
                return false;
            }
            // An item is a list of named properties ending with an empty name.
            for (;;) {
                QByteArray name;
                if (!in.readShortString(name)) {
                    return false;
                }
                if (name.isEmpty()) {
                    break;
                }
                quint8 propType = 0;
                PropValue prop;
                if (!in.readByte(propType) || !readTyped(in, propType, prop, depth + 1)) {
                    return false;
                }
                value.items.push_back(std::move(prop));
            }
        }
    }
    default:
        return false;
    }
}

bool readValue(StreamReader& in, PropValue& value, int depth)
{
    quint8 type = 0;
    return in.readByte(type) && readTyped(in, type, value, depth);
}

} // namespace

QByteArray PropData::fromHex(const QByteArray& hex, bool* damaged)
{
    QByteArray out;
    out.reserve(hex.size() / 2);
    int high = -1;
    bool bad = false;
    for (const char c : hex) {
        const int digit = hexDigit(c);
        if (digit < 0) {
            if (c != ' ' && c != '\r' && c != '\n' && c != '\t') {
                bad = true;
            }
            continue;
        }
        if (high < 0) {
            high = digit;
        } else {
            out += char((high << 4) | digit);
            high = -1;
        }
    }
    if (high >= 0) {
        bad = true;
    }
    if (damaged) {
        *damaged = bad;
    }
    return out;
}

std::vector<PropEntry> PropData::decode(const QByteArray& hex, bool* damaged)
{
    bool hexDamaged = false;
    const QByteArray bytes = fromHex(hex, &hexDamaged);
    bool streamDamaged = false;
    std::vector<PropEntry> entries = decodeBinary(bytes, &streamDamaged);
    if (damaged) {
        *damaged = hexDamaged || streamDamaged;
    }
    return entries;
}

std::vector<PropEntry> PropData::decodeBinary(const QByteArray& bytes, bool* damaged)
{
    qsizetype position = 0;
    return decodeBinary(bytes, &position, damaged);
}

std::vector<PropEntry> PropData::decodeBinary(const QByteArray& bytes, qsizetype* position, bool* damaged)
{
    std::vector<PropEntry> entries;
    StreamReader in(bytes, *position);
    bool bad = false;
    while (!in.atEnd()) {
        PropEntry entry;
        if (!in.readShortString(entry.name)) {
            bad = true;
            break;
        }
        if (entry.name.isEmpty()) {
            break;
        }
        if (!readValue(in, entry.value, 0)) {
            bad = true;
            break;
        }
        entries.push_back(std::move(entry));
    }
    *position = qsizetype(in.position());
    if (damaged) {
        *damaged = bad;
    }
    return entries;
}

const PropValue* PropData::find(const std::vector<PropEntry>& entries, const char* name)
{
    const qsizetype length = qsizetype(std::strlen(name));
    for (const PropEntry& entry : entries) {
        if (entry.name.size() == length && qstrnicmp(entry.name.constData(), name, length) == 0) {
            return &entry.value;
        }
    }
    return nullptr;
}

namespace {

// Finds a known image signature at the start or after a 4-byte size; returns the image bytes.
QByteArray sniffImage(const QByteArray& data, qsizetype from)
{
    static const char* const signatures[] = {"\x89PNG", "\xFF\xD8\xFF", "BM", "GIF8"};
    for (qsizetype offset : {from, from + 4, from + 8}) {
        if (offset >= data.size()) {
            break;
        }
        for (const char* sig : signatures) {
            const qsizetype n = qsizetype(std::strlen(sig));
            if (data.size() - offset >= n && std::memcmp(data.constData() + offset, sig, size_t(n)) == 0) {
                return data.mid(offset);
            }
        }
    }
    return {};
}

} // namespace

QByteArray PropData::pictureBytes(const QByteArray& payload)
{
    if (payload.isEmpty()) {
        return {};
    }
    const int nameLength = quint8(payload.at(0));
    QByteArray image = sniffImage(payload, 1 + nameLength);
    if (image.isEmpty()) {
        image = sniffImage(payload, 0);
    }
    return image;
}

QByteArray PropData::blobPictureBytes(const QByteArray& blob)
{
    QByteArray image = sniffImage(blob, 0);
    if (image.isEmpty()) {
        image = pictureBytes(blob);
    }
    return image;
}

} // namespace ruduzav::report
