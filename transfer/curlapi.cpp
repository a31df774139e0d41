#include "transfer/curlapi.h"

#include "common/error.h"
#include "common/librarysymbols.h"

#include <QLibrary>
#include <QStringList>

namespace ruduzav {
namespace {

bool load(CurlApi* api, QString* error)
{
    static QLibrary library;
#ifdef Q_OS_WIN
    const QStringList names{QStringLiteral("libcurl"), QStringLiteral("libcurl-x64"), QStringLiteral("curl")};
    for (const QString& name : names) {
        library.setFileName(name);
        if (library.load()) {
            break;
        }
    }
#else
    library.setFileNameAndVersion(QStringLiteral("curl"), 4);
    library.load();
#endif
    if (!library.isLoaded()) {
        *error = library.errorString();
        return false;
    }
    const bool complete = resolveSymbol(library, "curl_global_init", &api->globalInit) &&
                          resolveSymbol(library, "curl_easy_init", &api->easyInit) &&
                          resolveSymbol(library, "curl_easy_setopt", &api->easySetopt) &&
                          resolveSymbol(library, "curl_easy_perform", &api->easyPerform) &&
                          resolveSymbol(library, "curl_easy_cleanup", &api->easyCleanup) &&
                          resolveSymbol(library, "curl_easy_strerror", &api->easyStrerror);
    if (!complete) {
        *error = library.errorString();
        return false;
    }
    return api->globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK || (*error = QStringLiteral("curl_global_init"), false);
}

} // namespace

const CurlApi& CurlApi::get()
{
    // Downloads run on the user-interface thread only; a failed load is tried again at the next download.
    static CurlApi api;
    static bool loaded = false;
    if (!loaded) {
        QString error;
        if (!load(&api, &error)) {
            throw LayerError(QStringLiteral("FTP kitaplığı (libcurl) yüklenemedi: ") + error);
        }
        loaded = true;
    }
    return api;
}

} // namespace ruduzav
