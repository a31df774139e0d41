#pragma once

#include <QString>
#include <QStringList>

namespace ruduzav {

/// Writes the pages of the given PDF files, in order, into one PDF at target (through qpdf). The target is
/// replaced only once the whole merged file is written. Throws Error naming the file that could not be read
/// or written.
void mergePdfFiles(const QStringList& inputs, const QString& target);

} // namespace ruduzav
