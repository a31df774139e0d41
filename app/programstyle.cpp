#include "app/programstyle.h"

#include "app/glyphs.h"

namespace ruduzav {

QIcon ProgramStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option, const QWidget* widget) const
{
    switch (standardIcon) {
    case SP_ToolBarHorizontalExtensionButton:
        return moreItemsIcon(Qt::Horizontal);
    case SP_ToolBarVerticalExtensionButton:
        return moreItemsIcon(Qt::Vertical);
    default:
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    }
}

} // namespace ruduzav
