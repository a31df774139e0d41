#pragma once

#include <QLibrary>

namespace ruduzav {

/// Resolves a C function of a library loaded at its first use into target; false when it is missing.
/// Loads a library at the version the program was built against (its interface is the one the program
/// declares), else through the development link where the build named no version; true when loaded.
inline bool loadBuiltAgainst(QLibrary& library, const QString& name, const QString& version)
{
    library.setFileNameAndVersion(name, version);
    if (!library.load()) {
        library.setFileName(name);
        library.load();
    }
    return library.isLoaded();
}

template <class Function> bool resolveSymbol(QLibrary& library, const char* name, Function* target)
{
    *target = reinterpret_cast<Function>(library.resolve(name));
    return *target != nullptr;
}

} // namespace ruduzav
