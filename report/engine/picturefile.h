#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>

namespace ruduzav::report {

/// Pictures a template names by file (a picture object's file link, or a script that loads one). Only a
/// regular file that holds a PNG, JPEG, BMP or GIF picture is read: devices, pipes, Windows shares (which
/// would hand the user's credentials to another host), URLs and other kinds of file are never opened.
/// Pictures are kept at no more than 300 dpi of the place they fill, within the picture budgets of prepared
/// files.
class PictureFile
{
public:
    /// The file link as a path: relative links are taken from folder (the program's folder), "\" is a
    /// separator. Empty with *why set when the link is not a path that may be read.
    static QString resolve(const QString& link, const QString& folder, QString* why);

    /// Reads the picture at path for a place of placeMm (empty: at its own size); *budgetBytes is what
    /// decoded pictures may still take and is lowered by this one. A null image with *why in Turkish when
    /// it cannot be shown.
    static QImage load(const QString& path, const QSizeF& placeMm, qint64* budgetBytes, QString* why);
};

} // namespace ruduzav::report
