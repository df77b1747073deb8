#pragma once

#include <cstdint>

namespace sf::platform::x11 {

// Window levels given to windows that float above ordinary ones: the levels of the same kinds
// of window on macOS, whose window server the follower was written for. Sixteen bits hold
// them.
inline constexpr std::int16_t normalLayer = 0;
inline constexpr std::int16_t aboveLayer = 3;          // _NET_WM_STATE_ABOVE (floating)
inline constexpr std::int16_t dockLayer = 20;          // _NET_WM_WINDOW_TYPE_DOCK
inline constexpr std::int16_t notificationLayer = 25;  // _NET_WM_WINDOW_TYPE_NOTIFICATION
inline constexpr std::int16_t menuLayer = 101;         // (DROPDOWN_/POPUP_)MENU
inline constexpr std::int16_t tooltipLayer = 200;      // _NET_WM_WINDOW_TYPE_TOOLTIP

}  // namespace sf::platform::x11
