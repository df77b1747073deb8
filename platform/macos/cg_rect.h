#pragma once

#include <CoreGraphics/CoreGraphics.h>

#include "platform/rect.h"

namespace sf::platform {

// A Core Graphics rectangle (NSRect is the same type) as the logic's Rect, coordinates
// unchanged: the space the rectangle is in stays the caller's business.
inline Rect rectFromCGRect(CGRect rect) {
  return Rect{rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
}

}  // namespace sf::platform
