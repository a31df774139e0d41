#pragma once

#include <string>

#ifndef _WIN32
#include <locale.h>
#endif

namespace ruduzav {

/// While it lives, the C library formats and reads numbers on this thread with a decimal point and no
/// grouping, whatever the process locale. For libraries that write file formats with printf (on a Turkish
/// machine "%g" gives "0,5", which no spreadsheet reader accepts). Other threads are not affected.
class CNumericScope
{
public:
    CNumericScope();
    ~CNumericScope();
    CNumericScope(const CNumericScope&) = delete;
    CNumericScope& operator=(const CNumericScope&) = delete;

private:
#ifdef _WIN32
    int m_threadMode = 0;
    std::string m_previous;
#else
    locale_t m_numeric = nullptr;
    locale_t m_previous = nullptr;
#endif
};

/// Makes the process's C library number syntax the "C" one (the rest of the user's locale stays): the
/// program calls it once after Qt has taken the user's locale.
void useCNumericLocale();

} // namespace ruduzav
