#pragma once

#include "report/engine/pagemodel.h"

#include <QRectF>
#include <QString>
#include <vector>

namespace ruduzav::report {

/// One place where the searched text occurs on the prepared pages.
struct SearchHit
{
    int page = 0;
    int item = 0;
    /// Millimetres from the paper's corner: the found text in rich text, the whole item in plain text.
    QRectF rectMm;
};

/// Finds text in the prepared pages: plain text items and the part of a rich text that each item shows.
class PageSearch
{
public:
    /// Every occurrence in page order, then item order; empty text finds nothing.
    /// Case-insensitive search compares texts folded in Turkish: I and ı, İ and i are pairs.
    static std::vector<SearchHit> find(const PreparedReport& report, const QString& text, Qt::CaseSensitivity cs);
    /// The text in lower case by Turkish rules, one character for each.
    static QString fold(const QString& text);
};

} // namespace ruduzav::report
