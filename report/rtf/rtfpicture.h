#pragma once

#include <QByteArray>
#include <QImage>

namespace ruduzav::rtf {

enum class PictureFormat { Unknown, Png, Jpeg, Wmf, Emf, Dib, Ddb };

/// Largest picture (in pixels) decoded from data of the given size: a few megapixels at least, more for
/// big data, so a small hostile header cannot make the reader allocate without bound.
qint64 pictureLimit(qsizetype dataSize);

/// Decodes the data of one \pict into at most maxPixels pixels (JPEG is scaled down to fit, other formats
/// are refused beyond it); a null image when it cannot be shown (unknown kind, vector-only metafile, broken
/// or oversized data).
QImage decodePicture(PictureFormat format, const QByteArray& data, qint64 maxPixels);

/// A device-independent bitmap (BITMAPINFO followed by its bits, no file header).
QImage imageFromDib(const char* data, qsizetype size, qint64 maxPixels);
/// The bitmap a Windows metafile carries in its DIB drawing records (the largest one when there are several).
QImage imageFromWmf(const char* data, qsizetype size, qint64 maxPixels);
/// The bitmap an enhanced metafile carries in its bitmap drawing records.
QImage imageFromEmf(const char* data, qsizetype size, qint64 maxPixels);

} // namespace ruduzav::rtf
