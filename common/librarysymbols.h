#pragma once

#include <QLibrary>
#include <QString>
#include <mutex>

namespace ruduzav {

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

/// Resolves a C function of a library loaded at its first use into target; false when it is missing.
template <class Function> bool resolveSymbol(QLibrary& library, const char* name, Function* target)
{
    *target = reinterpret_cast<Function>(library.resolve(name));
    return *target != nullptr;
}

/// The entry points of a library loaded at its first use, filled once for all threads by load(&api, error).
/// nullptr, with the reason in *error, when that fails; the next call then tries again.
template <class Api> const Api* loadOnce(bool (*load)(Api*, QString*), QString* error)
{
    static std::mutex guard;
    static Api api;
    static bool loaded = false;
    const std::lock_guard<std::mutex> lock(guard);
    if (!loaded) {
        loaded = load(&api, error);
        if (!loaded) {
            api = Api();
            return nullptr;
        }
    }
    return &api;
}

} // namespace ruduzav
