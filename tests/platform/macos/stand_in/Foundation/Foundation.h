// Stand-in for the declarations platform/macos uses from Foundation, for the syntax check on
// machines without Apple's SDK. Written for this project from Apple's published API
// documentation (developer.apple.com, Foundation); not Apple's header. Only the classes,
// methods and constants the backend uses, with their documented types; the values of the
// activity options are placeholders.
#pragma once

#import <CoreFoundation/CoreFoundation.h>
#import <Foundation/NSObject.h>
#include <stdint.h>

typedef double NSTimeInterval;

typedef struct {
  unsigned long state;
  id __unsafe_unretained* itemsPtr;
  unsigned long* mutationsPtr;
  unsigned long extra[5];
} NSFastEnumerationState;

@protocol NSFastEnumeration
- (NSUInteger)countByEnumeratingWithState:(NSFastEnumerationState*)state
                                  objects:(id __unsafe_unretained[])buffer
                                    count:(NSUInteger)len;
@end

@interface NSArray<__covariant ObjectType> : NSObject <NSFastEnumeration>
@property(readonly) NSUInteger count;
- (ObjectType)objectAtIndex:(NSUInteger)index;
@end

typedef NSUInteger NSStringEncoding;
enum { NSUTF8StringEncoding = 4 };

@interface NSString : NSObject
- (instancetype)initWithBytes:(const void*)bytes
                       length:(NSUInteger)len
                     encoding:(NSStringEncoding)encoding;
@end

@interface NSFileManager : NSObject
@property(class, readonly, strong) NSFileManager* defaultManager;
- (NSString*)stringWithFileSystemRepresentation:(const char*)str length:(NSUInteger)len;
- (BOOL)fileExistsAtPath:(NSString*)path;
@end

@interface NSTimer : NSObject
+ (NSTimer*)scheduledTimerWithTimeInterval:(NSTimeInterval)interval
                                   repeats:(BOOL)repeats
                                     block:(void (^)(NSTimer* timer))block;
- (void)invalidate;
@end

typedef uint64_t NSActivityOptions;
enum : uint64_t {
  NSActivityBackground = (1ULL << 0),
  NSActivityUserInitiated = (1ULL << 1),
  NSActivityUserInitiatedAllowingIdleSystemSleep = (1ULL << 2),
  NSActivityLatencyCritical = (1ULL << 3),
};

@interface NSProcessInfo : NSObject
@property(class, readonly, strong) NSProcessInfo* processInfo;
- (id<NSObject>)beginActivityWithOptions:(NSActivityOptions)options reason:(NSString*)reason;
- (void)endActivity:(id<NSObject>)activity;
@end
