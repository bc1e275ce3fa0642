#pragma once

#include "data/local/zanto_database.h"

#include "support/await.h"

#include <chrono>

// Times a floor's work (raw SQLite calls) inside a job on the database thread, in microseconds.
// Both sides of a ratio then run their statements on one thread, so on one CPU: the CPUs of a
// shared virtual machine need not run at one speed, and a floor timed on this thread could land
// on a faster or slower CPU than the engine's, swinging the ratio by tens of percent from run to
// run. The engine still pays its hand-off to that thread and back; the floor does not.
template<typename Work>
double floorMicroseconds(ZantoDatabase &db, Work &&work)
{
    return await(db.run([&work](Connection &) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    }));
}
