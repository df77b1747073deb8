// The part of AppKit that platform/macos uses, declared for this project from Apple's published
// API documentation (developer.apple.com, AppKit); not Apple's header. Only the classes,
// methods and constants the backend uses, with their documented types and the documented value
// of the accessory activation policy; the stubs beside it (AppKit.tbd) list the symbols linked.
#pragma once

#import <CoreGraphics/CoreGraphics.h>
#import <Foundation/Foundation.h>
#include <sys/types.h>

typedef CGRect NSRect;

typedef NSInteger NSApplicationActivationPolicy;
enum : NSInteger {
  NSApplicationActivationPolicyRegular = 0,
  NSApplicationActivationPolicyAccessory = 1,
  NSApplicationActivationPolicyProhibited = 2,
};

@interface NSApplication : NSObject
@property(class, readonly, strong) NSApplication* sharedApplication;
@property(getter=isRunning, readonly) BOOL running;
- (BOOL)setActivationPolicy:(NSApplicationActivationPolicy)activationPolicy;
- (void)run;
- (void)terminate:(id)sender;
@end

extern NSApplication* NSApp;

@interface NSRunningApplication : NSObject
@property(class, readonly) NSRunningApplication* currentApplication;
@property(readonly, getter=isTerminated) BOOL terminated;
@property(readonly) pid_t processIdentifier;
@property(readonly, copy) NSString* bundleIdentifier;
+ (NSArray<NSRunningApplication*>*)runningApplicationsWithBundleIdentifier:
    (NSString*)bundleIdentifier;
@end

@interface NSWorkspace : NSObject
@property(class, readonly, strong) NSWorkspace* sharedWorkspace;
@property(readonly, strong) NSRunningApplication* frontmostApplication;
@end

@interface NSScreen : NSObject
@property(class, readonly, copy) NSArray<NSScreen*>* screens;
@property(readonly) NSRect frame;
@property(readonly) NSRect visibleFrame;
@end
