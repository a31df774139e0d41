#include "common/cnumeric.h"

#include <clocale>

namespace ruduzav {

#ifdef _WIN32

CNumericScope::CNumericScope()
{
    m_threadMode = _configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    m_previous = previous ? previous : "C";
    std::setlocale(LC_NUMERIC, "C");
}

CNumericScope::~CNumericScope()
{
    std::setlocale(LC_NUMERIC, m_previous.c_str());
    _configthreadlocale(m_threadMode);
}

#else

CNumericScope::CNumericScope()
{
    // The thread's current locale with only its number part replaced.
    const locale_t base = duplocale(uselocale(static_cast<locale_t>(nullptr)));
    if (base) {
        m_numeric = newlocale(LC_NUMERIC_MASK, "C", base);
        if (!m_numeric) {
            freelocale(base);
        }
    }
    if (m_numeric) {
        m_previous = uselocale(m_numeric);
    }
}

CNumericScope::~CNumericScope()
{
    if (m_numeric) {
        uselocale(m_previous);
        freelocale(m_numeric);
    }
}

#endif

void useCNumericLocale()
{
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace ruduzav
