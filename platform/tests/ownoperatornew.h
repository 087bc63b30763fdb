#pragma once
// Whether a test program may replace the global operator new to make
// allocations fail: AddressSanitizer keeps operator new for itself.

#if defined(__SANITIZE_ADDRESS__)
#define KVX_OWN_OPERATOR_NEW 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KVX_OWN_OPERATOR_NEW 0
#endif
#endif
#ifndef KVX_OWN_OPERATOR_NEW
#define KVX_OWN_OPERATOR_NEW 1
#endif
