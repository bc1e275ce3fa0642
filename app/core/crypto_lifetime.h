#pragma once

// Keeps libcrypto's own state until the process ends. By default libcrypto's first use registers
// a clean-up with atexit that frees its state, every thread's included. Qt's threads are detached:
// waiting for a pool or a thread returns before that thread has really ended, and a thread frees
// its libcrypto state in that last moment, so a worker that used libcrypto could free it beside
// that clean-up at exit (twice, or not at all). Without the clean-up, each thread frees its own
// state when it ends and the rest goes with the process.
class CryptoLifetime final
{
public:
    // Called by our code before it, or Qt's TLS on its behalf, uses libcrypto for the first time:
    // the choice only holds when made before libcrypto's first initialisation. Loads libcrypto
    // when it is not loaded yet; does nothing on Windows, where the process's other threads end
    // before a library's clean-up runs.
    static void keepUntilProcessEnd();
};
