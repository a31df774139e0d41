#pragma once

#include <QString>

namespace ruduzav {

/// Upper and lower case by the Turkish rules (i and İ, ı and I are pairs), the same on every platform:
/// QLocale's own case mapping is Turkish only where Qt has ICU, which the Windows build does not.
QString turkishUpper(QString text);
QString turkishLower(QString text);

} // namespace ruduzav
