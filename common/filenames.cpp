#include "common/filenames.h"

#include <QFile>

namespace ruduzav {

namespace {

// The longest file name the usual file systems take: 255 bytes on Linux, 255 UTF-16 units on Windows.
constexpr int MaxFileNameLength = 255;

int fileNameLength(const QString& name)
{
#ifdef Q_OS_WIN
    return int(name.size());
#else
    return int(QFile::encodeName(name).size());
#endif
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
    // A name beyond the file system's limit could not be written at all: base is cut so that the tail stays
    // whole.
    while (!base.isEmpty() && fileNameLength(base + tail) > MaxFileNameLength) {
        base.chop(base.size() >= 2 && base.back().isLowSurrogate() ? 2 : 1);
    }
    return base + tail;
}

} // namespace ruduzav
