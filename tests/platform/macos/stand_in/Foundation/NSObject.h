// Stand-in for the Objective-C basics platform/macos uses (the root class NSObject, its
// protocol, BOOL and the integer types), for the syntax check on machines without Apple's SDK.
// Written for this project from Apple's published API documentation (developer.apple.com,
// Objective-C Runtime and Foundation); not Apple's header.
#pragma once

#include <stdint.h>

// BOOL is bool on Apple silicon and signed char on Intel Macs; the check runs once with each.
#ifdef SF_STAND_IN_BOOL_IS_BOOL
typedef bool BOOL;
#define YES true
#define NO false
#else
typedef signed char BOOL;
#define YES ((BOOL)1)
#define NO ((BOOL)0)
#endif

#define nil nullptr  // as in Objective-C++ on Apple platforms

typedef long NSInteger;
typedef unsigned long NSUInteger;

@protocol NSObject
- (BOOL)isEqual:(id)object;
@property(readonly) NSUInteger hash;
@end

__attribute__((objc_root_class))
@interface NSObject<NSObject>
+ (instancetype)alloc;
+ (instancetype)new;
- (instancetype)init;
@end
