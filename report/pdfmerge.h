#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace ruduzav {

/// Writes the pages of the given PDF files, in order, into one PDF at target (through qpdf). The target is
/// replaced only once the whole merged file is written. Throws Error naming the file that could not be read
/// or written. filesRead, when given, is told the count of inputs read after each one; what it throws ends
/// the merge with the target untouched (a merge on a thread of its own is stopped that way).
void mergePdfFiles(const QStringList& inputs, const QString& target,
                   const std::function<void(int filesRead)>& filesRead = {});

} // namespace ruduzav
