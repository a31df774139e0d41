#pragma once

#include <QLibrary>

namespace ruduzav {

/// Resolves a C function of a library loaded at its first use into target; false when it is missing.
template <class Function> bool resolveSymbol(QLibrary& library, const char* name, Function* target)
{
    *target = reinterpret_cast<Function>(library.resolve(name));
    return *target != nullptr;
}

} // namespace ruduzav
