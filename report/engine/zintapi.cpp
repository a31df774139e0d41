#include "report/engine/zintapi.h"

#include "common/librarysymbols.h"

#include <QLibrary>
#include <QString>

namespace ruduzav::report {
namespace {

#ifdef Q_OS_WIN
bool load(ZintApi* api, QString*)
{
    api->create = &::ZBarcode_Create;
    api->destroy = &::ZBarcode_Delete;
    api->encode = &::ZBarcode_Encode;
    api->bufferVector = &::ZBarcode_Buffer_Vector;
    return true;
}
#else
bool load(ZintApi* api, QString* error)
{
    static QLibrary library;
    if (!loadBuiltAgainst(library, QStringLiteral("zint"), QStringLiteral(RUDUZAV_ZINT_SOVERSION))) {
        *error = library.errorString();
        return false;
    }
    const bool complete = resolveSymbol(library, "ZBarcode_Create", &api->create) &&
                          resolveSymbol(library, "ZBarcode_Delete", &api->destroy) &&
                          resolveSymbol(library, "ZBarcode_Encode", &api->encode) &&
                          resolveSymbol(library, "ZBarcode_Buffer_Vector", &api->bufferVector);
    if (!complete) {
        *error = library.errorString();
        return false;
    }
    return true;
}
#endif

} // namespace

const ZintApi* ZintApi::get(QString* error)
{
    // Pages may be laid out off the window's thread.
    return loadOnce(&load, error);
}

} // namespace ruduzav::report
