/*
 * Turns a picture link from a template into a file path and decodes the picture within size
 * limits. resolve refuses empty links, network-share and device-namespace prefixes, scheme-style
 * links and, off Windows, drive-letter paths; it joins relative links to the given folder. load
 * takes such a path, checks that it is a regular file of bounded size, detects the format from the
 * content, caps the decoded size at kMaxDpi of the place the picture fills, and charges the
 * decoded bytes to the caller's budget. Each refusal returns an empty result with *why set.
 */
#include "report/engine/picturefile.h"

#include "report/engine/preparedfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <cmath>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace ruduzav::report {

namespace {

/// Decoded at no more than this many dots an inch of the place the picture fills.
constexpr double kMaxDpi = 300.0;
/// A picture file larger than this is not read.
constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;

// On Unix, stat follows symbolic links, so a link to a regular file passes while one to a device
// or pipe does not; elsewhere any symbolic link is refused.
bool isRegularFile(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat info
    {
    };
    const QByteArray native = QFile::encodeName(path);
    return ::stat(native.constData(), &info) == 0 && S_ISREG(info.st_mode);
#else
    const QFileInfo info(path);
    return info.exists() && info.isFile() && !info.isSymLink();
#endif
}

} // namespace

QString PictureFile::resolve(const QString& link, const QString& folder, QString* why)
{
    QString path = link.trimmed();
    if (path.isEmpty()) {
        *why = QStringLiteral("dosya adı boş");
        return {};
    }
    // Share and device-namespace prefixes are tested before backslashes become slashes, so both
    // "\\host" and "//host" are caught.
    if (path.startsWith(QLatin1String("\\\\")) || path.startsWith(QLatin1String("//")) ||
        path.startsWith(QLatin1String("\\??\\"))) {
        *why = QStringLiteral("ağ paylaşımındaki dosyalar açılmaz");
        return {};
    }
    // The pattern needs at least two characters before the colon, so a drive such as "C:" is not
    // taken for a scheme, while "http:" or "file:" is.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    if (scheme.match(path).hasMatch()) {
        *why = QStringLiteral("adresler açılmaz, yalnız dosyalar");
        return {};
    }
    path.replace(u'\\', u'/');
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:/"));
    const bool windowsAbsolute = drive.match(path).hasMatch();
#ifndef Q_OS_WIN
    if (windowsAbsolute) {
        *why = QStringLiteral("bu sistemde olmayan bir sürücüdeki dosya");
        return {};
    }
#endif
    // A relative link such as "img/logo.png" with folder "/opt/app" becomes
    // "/opt/app/img/logo.png"; cleanPath then folds "." and ".." parts and doubled separators.
    if (!windowsAbsolute && !QDir::isAbsolutePath(path)) {
        path = QDir(folder).filePath(path);
    }
    return QDir::cleanPath(path);
}

QImage PictureFile::load(const QString& path, const QSizeF& placeMm, qint64* budgetBytes, QString* why)
{
    // Existence is tested on its own first so that a missing file gets its own reason.
    if (!QFileInfo::exists(path)) {
        *why = QStringLiteral("dosya bulunamadı");
        return {};
    }
    if (!isRegularFile(path)) {
        *why = QStringLiteral("sıradan bir dosya değil, açılmadı");
        return {};
    }
    QFile file(path);
    if (file.size() > kMaxFileBytes) {
        *why = QStringLiteral("dosya çok büyük");
        return {};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("dosya açılamadı: ") + file.errorString();
        return {};
    }
    QImageReader reader(&file);
    // The format comes from the bytes, not the file extension, so a renamed file of another kind
    // is refused.
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format().toLower();
    if (format != "png" && format != "jpeg" && format != "jpg" && format != "bmp" && format != "gif") {
        *why = QStringLiteral("resim dosyası değil (PNG, JPEG, BMP ya da GIF olmalı)");
        return {};
    }
    const QSize size = reader.size();
    // The pixel limit is read from the header, before any pixel data is decoded.
    if (!size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() > PreparedFile::kMaxImagePixels) {
        *why = QStringLiteral("resim çok büyük ya da bozuk");
        return {};
    }
    QSize wanted = size;
    // Example: a 50 × 30 mm place gives ceil(590.55) = 591 by ceil(354.33) = 355 pixels. A 2000 ×
    // 1000 picture is larger, and scaling it by expanding to cover 591 × 355 gives 710 × 355;
    // boundedTo then keeps it no larger than the original.
    if (!placeMm.isEmpty()) {
        const QSize most(std::max(1, int(std::ceil(placeMm.width() * kMaxDpi / 25.4))),
                         std::max(1, int(std::ceil(placeMm.height() * kMaxDpi / 25.4))));
        if (wanted.width() > most.width() || wanted.height() > most.height()) {
            wanted = size.scaled(most, Qt::KeepAspectRatioByExpanding).boundedTo(size);
        }
    }
    // Four bytes a pixel is checked before decoding, so an over-budget picture is never decoded;
    // the budget is then lowered by the decoded image's real size.
    const qint64 bytes = qint64(wanted.width()) * wanted.height() * 4;
    if (bytes > *budgetBytes) {
        *why = QStringLiteral("resimler %1 MB sınırını aşıyor").arg(PreparedFile::kMaxPictureBytes >> 20);
        return {};
    }
    if (wanted != size) {
        reader.setScaledSize(wanted);
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        *why = QStringLiteral("resim okunamadı: ") + reader.errorString();
        return {};
    }
    *budgetBytes -= image.sizeInBytes();
    return image;
}

} // namespace ruduzav::report
