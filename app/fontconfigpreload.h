#pragma once

#include <thread>

namespace ruduzav {

/// Reads the system's font configuration (fontconfig) on a thread of its own while Qt starts: the main window's
/// first text needs it, and reading it (its files parsed, the font caches opened) takes about 5 ms. wait()
/// before the first font is used, as a reader started meanwhile would read the configuration again. Does
/// nothing where Qt does not use fontconfig (Windows).
class FontConfigurationPreload
{
public:
    FontConfigurationPreload();
    ~FontConfigurationPreload();
    FontConfigurationPreload(const FontConfigurationPreload&) = delete;
    FontConfigurationPreload& operator=(const FontConfigurationPreload&) = delete;

    void wait();

private:
    std::thread m_reader;
};

} // namespace ruduzav
