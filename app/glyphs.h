#pragma once

#include <QPixmap>

namespace ruduzav {

/// The small pictures on the main window's buttons, drawn in code: cheaper at start-up than the style's
/// icon sets, and the same on every platform.
enum class Glyph { Find, Clear, Report, SignedReport, Deliver };

/// A 16 × 16 picture (device-independent pixels) for the given device pixel ratio.
QPixmap glyphPixmap(Glyph glyph, qreal devicePixelRatio = 1.0);

} // namespace ruduzav
