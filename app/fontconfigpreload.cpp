#include "app/fontconfigpreload.h"

#ifdef RUDUZAV_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace ruduzav {

FontConfigurationPreload::FontConfigurationPreload()
{
#ifdef RUDUZAV_HAVE_FONTCONFIG
    m_reader = std::thread([] { FcInit(); });
#endif
}

FontConfigurationPreload::~FontConfigurationPreload()
{
    wait();
}

void FontConfigurationPreload::wait()
{
    if (m_reader.joinable()) {
        m_reader.join();
    }
}

} // namespace ruduzav
