#pragma once

// The limit of a wait on real I/O (loopback sockets, the database thread, a fake server): the
// value given is enough on a plain build; the sanitized build runs the same code several times
// slower, so its limits are scaled. A wait still ends as soon as its condition holds: only a
// failing test waits the whole limit.
#if defined(ZANTO_TEST_SANITIZED) || defined(__SANITIZE_ADDRESS__)
inline constexpr int ioWaitScale = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr int ioWaitScale = 4;
#else
inline constexpr int ioWaitScale = 1;
#endif
#else
inline constexpr int ioWaitScale = 1;
#endif

constexpr int ioWait(int milliseconds)
{
    return milliseconds * ioWaitScale;
}
