#pragma once

#include <QString>

namespace ruduzav::test {

/// The route the test configuration asks for with RUDUZAV_TEST_ROUTE: "odbc" sends every embedded
/// database of the tests through Qt's QODBC, unixODBC and the SQLite ODBC driver (registered in a
/// driver list of our own in a temporary folder), with our Oracle functions loaded as an extension.
/// Called by TempDatabase; does its work once per process. Returns the route's name ("direct" or "odbc").
QString applyDriverRoute();

/// True when the tests run through the ODBC driver.
bool onDriverRoute();

} // namespace ruduzav::test
