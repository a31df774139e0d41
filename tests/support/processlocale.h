#pragma once

#include <clocale>
#include <string>

namespace ruduzav::test {

/// Switches the whole process to a locale for one scope (every C library call, as on a clerk's machine).
class ProcessLocale
{
public:
    explicit ProcessLocale(const char* name)
    {
#ifdef _WIN32
        // The Windows C library names a locale after its language and country, with the ANSI code page.
        if (std::string(name) == "tr_TR.UTF-8") {
            name = "Turkish_Turkey.1254";
        }
#endif
        const char* current = std::setlocale(LC_ALL, nullptr);
        m_previous = current ? current : "C";
        m_ok = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ProcessLocale() { std::setlocale(LC_ALL, m_previous.c_str()); }
    ProcessLocale(const ProcessLocale&) = delete;
    ProcessLocale& operator=(const ProcessLocale&) = delete;
    bool ok() const { return m_ok; }

private:
    std::string m_previous;
    bool m_ok = false;
};

} // namespace ruduzav::test
