#pragma once

#include <QIcon>
#include <QPixmap>

namespace ruduzav {

/// The small pictures on the main window's buttons, drawn in code: cheaper at start-up than the style's
/// icon sets, and the same on every platform.
enum class Glyph { Find, Clear, Report, SignedReport, Deliver };

/// A 16 × 16 picture (device-independent pixels) for the given device pixel ratio.
QPixmap glyphPixmap(Glyph glyph, qreal devicePixelRatio = 1.0);

/// The double chevron of a bar's button for the items that do not fit, pointing along the bar: 8 × 5,
/// 16 × 10 and 32 × 20 pixels for a horizontal bar (turned for a vertical one).
QIcon moreItemsIcon(Qt::Orientation orientation);

} // namespace ruduzav
