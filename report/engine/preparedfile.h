#pragma once

#include "report/engine/pagemodel.h"

#include <QByteArray>
#include <QString>

namespace ruduzav::report {

/// Prepared reports as files (".fp3"): an XML document with root <preparedreport> holding every page item,
/// the outline, the warnings and the print options. Rich text documents are stored once each, as their
/// HTML with their pictures, and shared again by the items that show parts of them.
class PreparedFile
{
public:
    static QByteArray toBytes(const PreparedReport& report);
    /// Reads a prepared report; throws ruduzav::Error with a Turkish message ending in "!" on anything
    /// that is not such a file or exceeds the limits below.
    static PreparedReport fromBytes(const QByteArray& data);

    /// Writes the file whole or not at all; throws LayerError with the file's error text.
    static void save(const PreparedReport& report, const QString& fileName);
    /// Throws LayerError when the file cannot be read, ruduzav::Error when it is not a prepared report.
    static PreparedReport load(const QString& fileName);

    static constexpr qint64 kMaxFileBytes = 256 * 1024 * 1024;
    static constexpr int kMaxPages = 10000;
    static constexpr qint64 kMaxItems = 2000000;
    static constexpr int kMaxDocuments = 100000;
    static constexpr int kMaxResources = 1000;
    static constexpr qint64 kMaxImagePixels = 40000000;
    static constexpr int kMaxOutline = 1000000;
    static constexpr int kMaxWarnings = 100000;
    /// Paper as large as a template allows.
    static constexpr double kMaxPaperMm = 5000.0;
    /// Decoded pictures of one file together (pictures are first brought down to 300 dpi of their place).
    static constexpr qint64 kMaxPictureBytes = 160LL * 1024 * 1024;
    /// Nesting of HTML elements in a rich text, every element counted.
    static constexpr int kMaxElementDepth = 200;
    /// Tables inside tables: the document's layout takes about twice as long for each level (16 levels: 4 s
    /// for one table, 32: days), so only the few levels a report could have are read.
    static constexpr int kMaxTableDepth = 4;
};

} // namespace ruduzav::report
