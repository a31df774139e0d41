#pragma once

#include <QProxyStyle>

namespace ruduzav {

/// The program's style: the desktop's own, except the pictures that it would read from image files while
/// the main window is built (the menu bar's button for menus that do not fit). Reading the first picture
/// file loads every image format plugin the machine has; these are drawn in code instead, alike.
class ProgramStyle : public QProxyStyle
{
public:
    ProgramStyle() = default;

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

} // namespace ruduzav
