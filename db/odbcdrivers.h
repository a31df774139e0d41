#pragma once

#include <QStringList>
#include <optional>

namespace ruduzav::odbc {

/// The ODBC drivers the driver manager has registered (odbcinst.ini, the Windows registry); nullopt when the
/// driver manager cannot be asked.
std::optional<QStringList> installedDrivers();

} // namespace ruduzav::odbc
