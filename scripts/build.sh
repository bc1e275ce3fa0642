#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR) with clang 16, lld, Ninja and ccache.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
# Debug info embeds the build folder; do not let it split the cache between checkouts.
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
# Files compiled with a precompiled header are cached only with these (the header's own
# dependencies are still checked).
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
cc=${CC:-clang-16}
cxx=${CXX:-clang++-16}
# A folder configured with another compiler (an older checkout built with GCC) starts afresh.
if [ -f "$build/CMakeCache.txt" ] &&
  ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=$(command -v "$cxx")\$" "$build/CMakeCache.txt"; then
  echo "Rebuilding $build from scratch with $cxx"
  rm -rf "$build"
fi
if [ ! -f "$build/build.ninja" ]; then
  # ZANTO_CMAKE_ARGS: extra configure options (scripts/test.sh passes -DZANTO_SANITIZE=ON).
  # shellcheck disable=SC2086
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Debug}" \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" ${ZANTO_CMAKE_ARGS:-}
fi
# ZANTO_TARGETS: build only these targets (space separated), e.g. one test program.
jobs=${ZANTO_JOBS:-$(nproc)}
build_with() {
  # shellcheck disable=SC2086
  cmake --build "$build" --parallel "$1" ${ZANTO_TARGETS:+--target $ZANTO_TARGETS}
}
if ! build_with "$jobs"; then
  # A compiler killed from outside (memory short on a shared machine) fails with no message at
  # all. Say what the machine had, then build what is left again with half the jobs: a fault in
  # the code fails again, this time with its message, and nothing already built is redone.
  echo "Build failed with $jobs jobs; memory and disk at that moment:"
  free -m || true
  df -h "$build" || true
  build_with "$(((jobs + 1) / 2))"
fi
