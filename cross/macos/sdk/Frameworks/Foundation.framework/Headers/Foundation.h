// The part of Foundation that platform/macos and the Objective-C parent of
// platform/macos/README.md use, declared for this project from Apple's published API
// documentation (developer.apple.com, Foundation); not Apple's header. It sits on the real
// Objective-C runtime headers (NSObject, BOOL, NSInteger) of the toolchain. The constants carry
// their documented values; the stubs beside it (Foundation.tbd) list the symbols linked.
#pragma once

#import <CoreFoundation/CoreFoundation.h>
#import <objc/NSObject.h>
#include <os/availability.h>
#include <stdint.h>

// In seconds, so a fraction such as 0.3 is a valid timer interval.
typedef double NSTimeInterval;

// The compiler generates for-in loops against this exact layout. Changing the order, the types or
// the five spare words would make loops over an NSArray read the wrong memory.
typedef struct {
  unsigned long state;
  // The batch of objects is borrowed: enumeration does not retain them, so they stay valid only
  // while something else, normally the collection, holds them.
  id __unsafe_unretained* itemsPtr;
  // A for-in loop compares the value behind this pointer as it goes and raises an exception when
  // it changes, which is how mutation during enumeration is caught.
  unsigned long* mutationsPtr;
  unsigned long extra[5];
} NSFastEnumerationState;

// A for-in loop calls this method again for each batch and stops when it returns 0.
@protocol NSFastEnumeration
- (NSUInteger)countByEnumeratingWithState:(NSFastEnumerationState*)state
                                  objects:(id __unsafe_unretained[])buffer
                                    count:(NSUInteger)len;
@end

@interface NSArray<__covariant ObjectType> : NSObject <NSFastEnumeration>
@property(readonly) NSUInteger count;
- (ObjectType)objectAtIndex:(NSUInteger)index;
// What an array literal (@[ ... ]) is made with.
+ (instancetype)arrayWithObjects:(const ObjectType[])objects count:(NSUInteger)count;
@end

typedef NSUInteger NSStringEncoding;
enum { NSUTF8StringEncoding = 4 };

@interface NSString : NSObject
- (instancetype)initWithBytes:(const void*)bytes
                       length:(NSUInteger)len
                     encoding:(NSStringEncoding)encoding;
@end

@interface NSNumber : NSObject
// What a boxed int (@(...)) is made with.
+ (NSNumber*)numberWithInt:(int)value;
@property(readonly, copy) NSString* stringValue;
@end

@interface NSData : NSObject
@property(readonly) NSUInteger length;
@end

@interface NSError : NSObject
@end

@interface NSURL : NSObject
- (NSURL*)URLByAppendingPathComponent:(NSString*)pathComponent;
@end

@interface NSBundle : NSObject
@property(class, readonly, strong) NSBundle* mainBundle;
@property(readonly, copy) NSURL* bundleURL;
@property(readonly, copy) NSString* bundlePath;
@end

@interface NSFileManager : NSObject
@property(class, readonly, strong) NSFileManager* defaultManager;
- (NSString*)stringWithFileSystemRepresentation:(const char*)str length:(NSUInteger)len;
- (BOOL)fileExistsAtPath:(NSString*)path;
@end

@interface NSFileHandle : NSObject
@property(readonly, copy) NSData* availableData;
// Copied because a block may start on the stack and must outlive the call that sets it. The handle
// then keeps whatever the block captures until the handler is replaced or set to nil, so a block
// that captures its own handle strongly forms a cycle.
@property(copy) void (^readabilityHandler)(NSFileHandle* handle);
- (BOOL)closeAndReturnError:(NSError* __autoreleasing*)error API_AVAILABLE(macos(10.15));
@end

@interface NSPipe : NSObject
+ (NSPipe*)pipe;
@property(readonly, strong) NSFileHandle* fileHandleForReading;
// A reader sees end of file only after every copy of this end is closed, including one inherited
// by a child process.
@property(readonly, strong) NSFileHandle* fileHandleForWriting;
@end

@interface NSTask : NSObject
@property(copy) NSURL* executableURL API_AVAILABLE(macos(10.13));
@property(copy) NSArray<NSString*>* arguments;
// Typed id because either an NSPipe or an NSFileHandle is accepted.
@property(strong) id standardInput;
@property(strong) id standardOutput;
- (BOOL)launchAndReturnError:(NSError* __autoreleasing*)error API_AVAILABLE(macos(10.13));
@end

@interface NSTimer : NSObject
+ (NSTimer*)scheduledTimerWithTimeInterval:(NSTimeInterval)interval
                                   repeats:(BOOL)repeats
                                     block:(void (^)(NSTimer* timer))block
    API_AVAILABLE(macos(10.12));
- (void)invalidate;
@end

typedef uint64_t NSActivityOptions;
enum : uint64_t {
  NSActivityIdleSystemSleepDisabled = (1ULL << 20),
  // Bit 20 (0x00100000) already lies within 0x00FFFFFF, so the OR leaves the value at 0x00FFFFFF.
  NSActivityUserInitiated = (0x00FFFFFFULL | NSActivityIdleSystemSleepDisabled),
  // Clears bit 20 alone, which gives 0x00EFFFFF.
  NSActivityUserInitiatedAllowingIdleSystemSleep =
      (NSActivityUserInitiated & ~NSActivityIdleSystemSleepDisabled),
};

// The object returned when an activity begins is its token: keep it and pass that same object to
// endActivity.
@interface NSProcessInfo : NSObject
@property(class, readonly, strong) NSProcessInfo* processInfo;
@property(readonly) int processIdentifier;
- (id<NSObject>)beginActivityWithOptions:(NSActivityOptions)options reason:(NSString*)reason;
- (void)endActivity:(id<NSObject>)activity;
@end

#ifdef __cplusplus
extern "C" {
#endif
// The attribute lets the compiler check the arguments from the second onwards against the format
// string.
void NSLog(NSString* format, ...) __attribute__((format(__NSString__, 1, 2)));
#ifdef __cplusplus
}
#endif
