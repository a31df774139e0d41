/*
 * Turns the bytes of one RTF picture into a QImage under a pixel cap. decodePicture picks a route
 * by format. PNG and JPEG go straight to readImage. A DIB is given a BMP file header and read as
 * BMP, or passed on when it holds a JPEG or PNG stream. WMF and EMF metafiles are scanned record
 * by record for DIBs, which then take the DIB route. Every route ends in readImage, which refuses,
 * or for JPEG scales down, anything past maxPixels; pictureLimit supplies a cap scaled to the data
 * size.
 */
#include "report/rtf/rtfpicture.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ruduzav::rtf {

namespace {

quint32 le32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    // The top byte is widened to quint32 before shifting, since shifting an int into bit 31 would
    // overflow a signed int.
    return u[0] | (u[1] << 8) | (u[2] << 16) | (static_cast<quint32>(u[3]) << 24);
}

quint16 le16(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<quint16>(u[0] | (u[1] << 8));
}

// Returns a null image for an unreadable header, an empty size or a picture over limit that cannot
// be scaled. The size comes from the header, so nothing is decoded before the check.
QImage readImage(const QByteArray& data, const char* format, qint64 limit)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        return {};
    }
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels > limit) {
        // Only JPEG scales while decoding; the other readers would hold the full picture first.
        if (limit <= 0 || qstrcmp(format, "jpeg") != 0) {
            return {};
        }
        // The area shrinks by the square of factor, so each side takes its square root: a
        // 4000x3000 JPEG (12M pixels) under a 4M limit gets factor ~0.577 and decodes at
        // 2309x1732, just under 4M.
        const double factor = std::sqrt(double(limit) / double(pixels));
        reader.setScaledSize(QSize(qMax(1, int(size.width() * factor)), qMax(1, int(size.height() * factor))));
    }
    QImage image;
    if (!reader.read(&image)) {
        return {};
    }
    return image;
}

struct DibSource
{
    const char* data = nullptr;
    qsizetype size = 0;
    qint64 area = 0;
};

} // namespace

qint64 pictureLimit(qsizetype dataSize)
{
    // Sixteen pixels per byte of data, kept between 4M and 64M: 100 KB gives 1.6M, raised to 4M; 2
    // MB gives 32M; 10 MB gives 160M, cut to 64M.
    return std::clamp<qint64>(qint64(dataSize) * 16, 4000000, 64000000);
}

QImage imageFromDib(const char* data, qsizetype size, qint64 maxPixels)
{
    if (size < 12) {
        return {};
    }
    const quint32 headerSize = le32(data);
    qint64 width = 0;
    qint64 height = 0;
    int bpp = 0;
    quint32 compression = 0;
    qint64 colors = 0;
    int entrySize = 4;
    qint64 masks = 0;
    // A 12-byte header has 16-bit sizes and 3-byte palette entries, while the 40..124 byte headers
    // have signed 32-bit sizes and 4-byte entries. A negative height passes (only zero is
    // refused), so the area check takes its absolute value.
    if (headerSize == 12) {
        width = le16(data + 4);
        height = le16(data + 6);
        bpp = le16(data + 10);
        entrySize = 3;
        colors = bpp <= 8 ? (1 << bpp) : 0;
    } else if (headerSize >= 40 && headerSize <= 124 && size >= 40) {
        width = static_cast<qint32>(le32(data + 4));
        height = static_cast<qint32>(le32(data + 8));
        bpp = le16(data + 14);
        compression = le32(data + 16);
        colors = le32(data + 32);
        if (colors == 0 && bpp <= 8) {
            colors = 1 << bpp;
        }
        if (headerSize == 40 && (compression == 3 || compression == 6)) {
            masks = compression == 3 ? 12 : 16;
        }
    } else {
        return {};
    }
    if (bpp <= 8 && colors > 256) {
        return {};
    }
    if (bpp > 8 && colors > 65536) {
        return {};
    }
    // Where the pixel bits start: a 40-byte header at 8 bpp with colours 0 (so 256) gives 40 + 0 +
    // 256*4 = 1064; a 12-byte header at 8 bpp gives 12 + 256*3 = 780.
    const qint64 bitsOffset = headerSize + masks + colors * entrySize;
    if (bitsOffset > size || width <= 0 || height == 0) {
        return {};
    }
    if (compression == 4 || compression == 5) {
        // The bits are a whole JPEG or PNG stream.
        return readImage(QByteArray(data + bitsOffset, size - bitsOffset), compression == 4 ? "jpeg" : "png",
                         maxPixels);
    }
    if (width * qAbs(height) > maxPixels) {
        return {};
    }
    // A 14-byte file header goes before the DIB so the BMP reader accepts it: "BM", the total file
    // size, four zero bytes and the offset of the bits from the file's start, all little-endian.
    QByteArray file;
    file.reserve(14 + size);
    file.append("BM", 2);
    const quint32 fields[3] = {quint32(14 + size), 0, quint32(14 + bitsOffset)};
    for (quint32 v : fields) {
        const char bytes[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
        file.append(bytes, 4);
    }
    file.append(data, size);
    return readImage(file, "bmp", maxPixels);
}

QImage imageFromWmf(const char* data, qsizetype size, qint64 maxPixels)
{
    qsizetype pos = 0;
    if (size >= 22 && le32(data) == 0x9AC6CDD7u) {
        pos = 22; // placeable header
    }
    if (size - pos < 18) {
        return {};
    }
    // The header's size field, in 16-bit words, counts as at least 9 (18 bytes), so a too-small
    // value cannot start the scan inside the header.
    const qsizetype headerWords = le16(data + pos + 2);
    pos += qMax<qsizetype>(9, headerWords) * 2;
    DibSource best;
    while (pos + 6 <= size) {
        const qint64 words = le32(data + pos);
        const quint16 function = le16(data + pos + 4);
        // Sizes are in 16-bit words; a record under 3 words or running past the data ends the scan
        // with what was found so far.
        if (words < 3 || words * 2 > size - pos) {
            break;
        }
        const qsizetype recordSize = qsizetype(words * 2);
        qsizetype dibOffset = 0;
        switch (function) {
        case 0x0F43: // META_STRETCHDIB
            dibOffset = 28;
            break;
        case 0x0B41: // META_DIBSTRETCHBLT
            dibOffset = 26;
            break;
        case 0x0940: // META_DIBBITBLT
            dibOffset = 22;
            break;
        case 0x0D33: // META_SETDIBTODEV
            dibOffset = 24;
            break;
        default:
            break;
        }
        if (function == 0 && words == 3) {
            break; // META_EOF
        }
        // Only headers are compared here; the DIB with the largest width times height is decoded
        // once, after the scan.
        if (dibOffset > 0 && recordSize > dibOffset + 12) {
            const char* dib = data + pos + dibOffset;
            const qsizetype dibSize = recordSize - dibOffset;
            const quint32 hs = le32(dib);
            qint64 area = 0;
            if (hs >= 40 && dibSize >= 40) {
                area = qint64(qAbs(static_cast<qint32>(le32(dib + 4)))) * qAbs(static_cast<qint32>(le32(dib + 8)));
            } else if (hs == 12) {
                area = qint64(le16(dib + 4)) * le16(dib + 6);
            }
            if (area > best.area) {
                best = {dib, dibSize, area};
            }
        }
        pos += recordSize;
    }
    return best.data ? imageFromDib(best.data, best.size, maxPixels) : QImage();
}

QImage imageFromEmf(const char* data, qsizetype size, qint64 maxPixels)
{
    // The first record must be of type 1.
    if (size < 8 || le32(data) != 1) {
        return {};
    }
    qsizetype pos = 0;
    QImage best;
    qint64 bestArea = 0;
    while (pos + 8 <= size) {
        const quint32 type = le32(data + pos);
        const qint64 recordSize = le32(data + pos + 4);
        if (recordSize < 8 || recordSize > size - pos || (recordSize & 3) != 0) {
            break;
        }
        qsizetype bmiField = 0;
        if (type == 0x51) { // EMR_STRETCHDIBITS
            bmiField = 48;
        } else if (type == 0x4C || type == 0x4D) { // EMR_BITBLT, EMR_STRETCHBLT
            bmiField = 84;
        }
        if (bmiField > 0 && recordSize >= bmiField + 16) {
            const char* rec = data + pos;
            const qint64 offBmi = le32(rec + bmiField);
            const qint64 cbBmi = le32(rec + bmiField + 4);
            const qint64 offBits = le32(rec + bmiField + 8);
            const qint64 cbBits = le32(rec + bmiField + 12);
            // The BITMAPINFO and bits offsets count from the record's start and must lie inside
            // it; they are joined into one DIB for imageFromDib. Unlike the WMF scan, each
            // candidate is decoded and the biggest decoded image kept.
            if (cbBmi >= 12 && offBmi + cbBmi <= recordSize && offBits + cbBits <= recordSize && cbBits > 0) {
                QByteArray dib(rec + offBmi, qsizetype(cbBmi));
                dib.append(rec + offBits, qsizetype(cbBits));
                QImage image = imageFromDib(dib.constData(), dib.size(), maxPixels);
                const qint64 area = qint64(image.width()) * image.height();
                if (area > bestArea) {
                    best = image;
                    bestArea = area;
                }
            }
        }
        if (type == 14) { // EMR_EOF
            break;
        }
        pos += qsizetype(recordSize);
    }
    return best;
}

// Ddb and Unknown fall through to a signature check; a labelled format that fails to decode gets
// no second try.
QImage decodePicture(PictureFormat format, const QByteArray& data, qint64 maxPixels)
{
    switch (format) {
    case PictureFormat::Png:
        return readImage(data, "png", maxPixels);
    case PictureFormat::Jpeg:
        return readImage(data, "jpeg", maxPixels);
    case PictureFormat::Wmf:
        return imageFromWmf(data.constData(), data.size(), maxPixels);
    case PictureFormat::Emf:
        return imageFromEmf(data.constData(), data.size(), maxPixels);
    case PictureFormat::Dib:
        return imageFromDib(data.constData(), data.size(), maxPixels);
    case PictureFormat::Ddb:
    case PictureFormat::Unknown:
        break;
    }
    // Writers sometimes label pictures loosely; a PNG or JPEG signature is trusted over the label.
    if (data.startsWith("\x89PNG")) {
        return readImage(data, "png", maxPixels);
    }
    if (data.startsWith("\xFF\xD8\xFF")) {
        return readImage(data, "jpeg", maxPixels);
    }
    return {};
}

} // namespace ruduzav::rtf
