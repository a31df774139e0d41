#include "common/filenames.h"

#include <QDir>

#include <algorithm>
#include <array>

namespace ruduzav {

namespace {

// The Windows program counts UTF-8 bytes too: its working folder may be a share that a Linux server keeps
// (and Wine's folders are Linux folders), where a name of 255 Turkish letters would not fit.
int fileNameLength(const QString& name)
{
    return int(name.toUtf8().size());
}

bool isForbiddenInFileName(QChar c)
{
    switch (c.unicode()) {
    case u'/':
    case u'\\':
    case u':':
    case u'*':
    case u'?':
    case u'"':
    case u'<':
    case u'>':
    case u'|':
        return true;
    default:
        return c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control;
    }
}

// Windows opens a device, not a file, for these names, with any extension and whatever the case.
bool isDeviceName(const QString& name)
{
    static const std::array<QString, 6> plain{QStringLiteral("CON"),    QStringLiteral("PRN"),
                                              QStringLiteral("AUX"),    QStringLiteral("NUL"),
                                              QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    // The part before the first dot, without the blanks Windows ignores there.
    QString stem = name.left(name.indexOf(QLatin1Char('.'))).toUpper();
    while (stem.endsWith(QLatin1Char(' '))) {
        stem.chop(1);
    }
    if (std::find(plain.cbegin(), plain.cend(), stem) != plain.cend()) {
        return true;
    }
    if (stem.size() == 4 && (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT")))) {
        const QChar n = stem.at(3);
        return (n >= QLatin1Char('0') && n <= QLatin1Char('9')) || n == QChar(0xB9) || n == QChar(0xB2) ||
               n == QChar(0xB3);
    }
    return false;
}

// Cuts base, a whole character at a time, until fits(base) holds or base is empty.
template <typename Fits> void cutUntil(QString& base, Fits fits)
{
    while (!base.isEmpty() && !fits(base)) {
        base.chop(base.size() >= 2 && base.back().isLowSurrogate() ? 2 : 1);
    }
}

} // namespace

QString safeFileName(QString base, const QString& tail)
{
    for (QChar& c : base) {
        if (isForbiddenInFileName(c)) {
            c = QLatin1Char('_');
        }
    }
    // A name beginning with a dot is a hidden file on Linux: the clerk would not find it.
    for (QChar& c : base) {
        if (c != QLatin1Char('.')) {
            break;
        }
        c = QLatin1Char('_');
    }
    if (tail.isEmpty()) {
        // Windows drops dots and blanks at the end of a name: the file would get another name than shown.
        for (auto it = base.rbegin(); it != base.rend() && (*it == QLatin1Char('.') || *it == QLatin1Char(' ')); ++it) {
            *it = QLatin1Char('_');
        }
    }
    if (isDeviceName(base + tail)) {
        base.prepend(QLatin1Char('_'));
    }
    // A name beyond the file system's limit could not be written at all: base is cut so that the tail stays
    // whole.
    cutUntil(base, [&tail](const QString& b) { return fileNameLength(b + tail) <= MaxFileNameBytes; });
    return base + tail;
}

QString safeFilePath(const QString& folder, const QString& base, const QString& tail)
{
    const QDir dir(folder);
    QString name = safeFileName(base, tail);
#ifdef Q_OS_WIN
    const auto fits = [&dir](const QString& fileName) {
        return QDir::toNativeSeparators(dir.absoluteFilePath(fileName)).size() + TemporarySuffixLength <=
               MaxShellPathLength;
    };
    if (!fits(name)) {
        QString cut = name.left(name.size() - tail.size());
        cutUntil(cut, [&](const QString& b) { return fits(b + tail); });
        // Cutting may have ended the name in a dot or a blank, or made a device name of it.
        name = safeFileName(cut, tail);
        if (!fits(name)) {
            name = safeFileName(QString(), tail);
        }
    }
#endif
    return dir.filePath(name);
}

} // namespace ruduzav
