#pragma once

#include <curl/curl.h>

namespace ruduzav {

/// The libcurl entry points FetchFile uses, loaded at the first download: the program starts without
/// libcurl and the TLS, LDAP and Kerberos libraries it brings.
struct CurlApi
{
    CURLcode (*globalInit)(long flags) = nullptr;
    CURL* (*easyInit)() = nullptr;
    CURLcode (*easySetopt)(CURL* handle, CURLoption option, ...) = nullptr;
    CURLcode (*easyPerform)(CURL* handle) = nullptr;
    void (*easyCleanup)(CURL* handle) = nullptr;
    const char* (*easyStrerror)(CURLcode code) = nullptr;

    /// Loads libcurl once (and initialises it); throws LayerError when it cannot be loaded.
    static const CurlApi& get();
};

} // namespace ruduzav
