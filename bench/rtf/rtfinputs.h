#pragma once

#include <QByteArray>

namespace ruduzav::bench {

/// A pathology report as a Windows rich edit control saves it: about 20 KB of Turkish text with bold labels,
/// a results table and bullets, ending in the trailing NUL of a saved stream. Built once, same bytes every run.
QByteArray typicalReport();
/// About 1 MB: a PNG picture, then paragraphs, tables and bullets until the size is reached.
QByteArray largeDocument();

const QByteArray& typical();
const QByteArray& large();

} // namespace ruduzav::bench
