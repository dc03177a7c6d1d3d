// Platform detection shared by the framework and the plug-in.
#pragma once

#if defined(_WIN32)
  #define OS_WIN
#elif defined(__APPLE__)
  #define OS_MAC
#elif defined(__linux__)
  #define OS_LINUX
#else
  #error "unsupported platform"
#endif

#define BEGIN_IPLUG_NAMESPACE namespace iplug {
#define END_IPLUG_NAMESPACE }
