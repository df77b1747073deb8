#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include "platform/value.h"

namespace sf::platform {

// How deep valueFromCoreFoundation descends into nested arrays and dictionaries. A window
// list is three levels deep (list, entry, bounds); anything nested deeper than this limit
// becomes nothing.
inline constexpr int maxValueDepth = 16;

// A Core Foundation property-list object as a loosely typed value, with every distinction the
// readers of the value rely on kept:
// - CFBoolean becomes a bool (never a number, although Foundation bridges both to NSNumber);
// - CFNumber becomes a floating-point number when it is stored as one, an integer otherwise;
//   an integer outside the signed 64-bit range becomes nothing;
// - CFString becomes its UTF-8 bytes; a string that has no UTF-8 form becomes nothing;
// - CFArray becomes an array of the converted elements, in order, nothing kept in place;
// - CFDictionary becomes a dictionary of the members whose keys are strings; other keys are
//   left out;
// - anything else, a null pointer, and whatever lies beyond `depthLeft` levels becomes nothing.
// The object is only read: ownership stays with the caller.
Value valueFromCoreFoundation(CFTypeRef object, int depthLeft = maxValueDepth);

}  // namespace sf::platform
