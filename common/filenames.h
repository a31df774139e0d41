#pragma once

#include <QString>

namespace ruduzav {

/// A file name made of base and tail that stays in its folder and fits the file system: every character a
/// file name may not hold in base (path separators, the reserved characters of Windows file names, control
/// characters) becomes "_", so do the dots it begins with (a hidden file on Linux), and base is cut until
/// the whole name fits (255 bytes on Linux, 255 UTF-16 units on Windows); tail (for example "_123.pdf")
/// stays whole.
QString safeFileName(QString base, const QString& tail);

} // namespace ruduzav
