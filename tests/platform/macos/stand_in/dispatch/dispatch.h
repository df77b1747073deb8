// Stand-in for the declarations platform/macos uses from libdispatch, for the syntax check on
// machines without Apple's SDK. Written for this project from Apple's published API
// documentation (developer.apple.com, Dispatch); not Apple's header. Under Objective-C a
// dispatch queue is an object, as the documentation declares it. The value of
// QOS_CLASS_DEFAULT is a placeholder.
#pragma once

#include <stdint.h>

#ifdef __OBJC__
#import <Foundation/NSObject.h>
@protocol OS_dispatch_queue <NSObject>
@end
typedef NSObject<OS_dispatch_queue>* dispatch_queue_t;
#else
typedef struct dispatch_queue_s* dispatch_queue_t;
#endif

typedef void (^dispatch_block_t)(void);

typedef unsigned int qos_class_t;
enum { QOS_CLASS_DEFAULT = 0x15 };

#ifdef __cplusplus
extern "C" {
#endif

dispatch_queue_t dispatch_get_main_queue(void);
dispatch_queue_t dispatch_get_global_queue(intptr_t identifier, uintptr_t flags);
void dispatch_async(dispatch_queue_t queue, dispatch_block_t block);

#ifdef __cplusplus
}
#endif
