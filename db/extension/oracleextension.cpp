// The SQLite loadable extension with our Oracle functions, for engines the program does not open itself
// (the SQLite ODBC driver loads it through its LoadExt option). The embedded route registers the same code.
#include "db/oraclefunctions.h"

#include <sqlite3.h>

#include <QtGlobal>

namespace {

int initialise(sqlite3* handle, char** errorMessage)
{
    const QString error = ruduzav::registerOracleFunctions(handle);
    if (error.isEmpty()) {
        return SQLITE_OK;
    }
    if (errorMessage) {
        *errorMessage = sqlite3_mprintf("%s", error.toUtf8().constData());
    }
    return SQLITE_ERROR;
}

} // namespace

// The routines table is not needed: the library links the same SQLite the loading process uses.
extern "C" Q_DECL_EXPORT int sqlite3_extension_init(sqlite3* handle, char** errorMessage, const void*)
{
    return initialise(handle, errorMessage);
}

extern "C" Q_DECL_EXPORT int sqlite3_ruduzavoracle_init(sqlite3* handle, char** errorMessage, const void*)
{
    return initialise(handle, errorMessage);
}
