#include "report/designer/objectdata.h"

#include "common/error.h"
#include "report/engine/preparedfile.h"
#include "report/engine/propdata.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QtEndian>

namespace ruduzav::report {

namespace {

QByteArray littleEndian32(qsizetype value)
{
    char bytes[4];
    qToLittleEndian<quint32>(quint32(value), bytes);
    return QByteArray(bytes, 4);
}

// One binary property of a property stream: name, the binary type, its length and its bytes.
QByteArray binaryEntry(const QByteArray& name, const QByteArray& data)
{
    return char(name.size()) + name + char(0x0A) + littleEndian32(data.size()) + data;
}

QString shown(const QString& name)
{
    return QDir::toNativeSeparators(name);
}

} // namespace

QByteArray ObjectData::pictureFromFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Error(QStringLiteral("%1 dosyası okunamadı (%2)!").arg(shown(fileName), file.errorString()));
    }
    if (file.size() > PreparedFile::kMaxPictureBytes) {
        throw Error(QStringLiteral("%1 dosyası resim için çok büyük (en çok %2 MB)!")
                        .arg(shown(fileName))
                        .arg(PreparedFile::kMaxPictureBytes >> 20));
    }
    return pictureFromBytes(file.readAll(), fileName);
}

QByteArray ObjectData::pictureFromBytes(const QByteArray& bytes, const QString& name)
{
    // What the bytes are, not what the file's name says.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format().toLower();
    if (format.isEmpty() || !reader.canRead()) {
        throw Error(QStringLiteral("%1 bir resim dosyası değil!").arg(shown(name)));
    }
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > PreparedFile::kMaxImagePixels) {
        throw Error(QStringLiteral("%1 resmi çok büyük: %2 × %3 piksel (en çok %4 milyon piksel)!")
                        .arg(shown(name))
                        .arg(size.width())
                        .arg(size.height())
                        .arg(PreparedFile::kMaxImagePixels / 1000000));
    }
    reader.setAllocationLimit(int(PreparedFile::kMaxPictureBytes >> 20));
    const QImage image = reader.read();
    if (image.isNull()) {
        throw Error(QStringLiteral("%1 resmi okunamadı (%2)!").arg(shown(name), reader.errorString()));
    }
    if (qint64(image.width()) * image.height() > PreparedFile::kMaxImagePixels) {
        throw Error(QStringLiteral("%1 resmi çok büyük: %2 × %3 piksel (en çok %4 milyon piksel)!")
                        .arg(shown(name))
                        .arg(image.width())
                        .arg(image.height())
                        .arg(PreparedFile::kMaxImagePixels / 1000000));
    }
    // The graphic's class name, then its own stream: PNG and GIF as the file, JPEG and BMP after their size.
    QByteArray payload;
    if (format == "png" && bytes.startsWith("\x89PNG")) {
        payload = QByteArray("\x09TPngImage") + bytes;
    } else if (format == "gif" && bytes.startsWith("GIF8")) {
        payload = QByteArray("\x09TGIFImage") + bytes;
    } else if ((format == "jpeg" || format == "jpg") && bytes.startsWith("\xFF\xD8\xFF")) {
        payload = QByteArray("\x0ATJPEGImage") + littleEndian32(bytes.size()) + bytes;
    } else if (format == "bmp" && bytes.startsWith("BM")) {
        payload = QByteArray("\x07TBitmap") + littleEndian32(bytes.size()) + bytes;
    } else {
        QByteArray png;
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        if (!image.save(&out, "PNG")) {
            throw Error(QStringLiteral("%1 resmi dönüştürülemedi!").arg(shown(name)));
        }
        payload = QByteArray("\x09TPngImage") + png;
    }
    return binaryEntry("Data", payload).toHex().toUpper();
}

QByteArray ObjectData::richText(const QByteArray& propData)
{
    bool damaged = false;
    const std::vector<PropEntry> entries = PropData::decode(propData, &damaged);
    const PropValue* rich = PropData::find(entries, "RichEdit");
    return rich ? rich->bytes : QByteArray();
}

QByteArray ObjectData::richWithText(const QByteArray& oldPropData, const QByteArray& rtf)
{
    const QByteArray fresh = binaryEntry("RichEdit", rtf);
    bool damaged = false;
    const std::vector<PropEntry> entries = PropData::decode(oldPropData, &damaged);
    const PropValue* rich = PropData::find(entries, "RichEdit");
    if (rich && !damaged && rich->type == PropValue::Type::Binary) {
        // The old entry, found whole in the stream, gives way to the new one; the rest stays byte for byte.
        const QByteArray stream = PropData::fromHex(oldPropData);
        const QByteArray old = binaryEntry("RichEdit", rich->bytes);
        const qsizetype at = stream.indexOf(old);
        if (at >= 0) {
            QByteArray changed = stream;
            changed.replace(at, old.size(), fresh);
            return changed.toHex().toUpper();
        }
    }
    return QByteArray(fresh + char(0)).toHex().toUpper();
}

} // namespace ruduzav::report
