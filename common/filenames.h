#pragma once

#include <QString>

namespace ruduzav {

/// The longest path that the Windows shell and most Windows programs open: MAX_PATH less its closing null.
constexpr int MaxShellPathLength = 259;
/// A file is written beside its place first, under its name and a suffix of this many characters (".XXXXXX",
/// the temporary file of QSaveFile), which must fit within the limit too.
constexpr int TemporarySuffixLength = 7;
/// The longest file name made here, in UTF-8 bytes: 255, less the temporary suffix on Windows, where the
/// temporary file is named (on Linux it has no name).
#ifdef Q_OS_WIN
constexpr int MaxFileNameBytes = 255 - TemporarySuffixLength;
#else
constexpr int MaxFileNameBytes = 255;
#endif

/// A file name made of base and tail that stays in its folder and can be written and opened on Linux and on
/// Windows alike:
/// - every character a file name may not hold in base (path separators, the reserved characters of Windows
///   file names, control characters) becomes "_", so do the dots it begins with (a hidden file on Linux);
/// - a name Windows keeps for a device ("CON", "nul.txt", "COM1 .pdf", ...) gets a leading "_";
/// - dots and blanks at the very end, which Windows would silently drop, become "_";
/// - base is cut until the whole name fits in MaxFileNameBytes UTF-8 bytes (what Linux file systems take,
///   and less than the 255 UTF-16 units of Windows); tail (for example "_123.pdf") stays whole.
QString safeFileName(QString base, const QString& tail);

/// The path of safeFileName(base, tail) in folder. On Windows base is cut further so that the whole path,
/// and the temporary file written beside it, stay within MaxShellPathLength: Windows could neither write
/// nor open the file otherwise. When the folder leaves no room for even the tail, the tail is kept whole.
QString safeFilePath(const QString& folder, const QString& base, const QString& tail);

} // namespace ruduzav
