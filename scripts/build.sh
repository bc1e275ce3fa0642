#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR) with Ninja and ccache.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
# Debug info embeds the build folder; do not let it split the cache between checkouts.
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
if [ ! -f "$build/build.ninja" ]; then
  # ZANTO_CMAKE_ARGS: extra configure options (scripts/test.sh passes -DZANTO_SANITIZE=ON).
  # shellcheck disable=SC2086
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Debug}" ${ZANTO_CMAKE_ARGS:-}
fi
# ZANTO_TARGETS: build only these targets (space separated), e.g. one test program.
# shellcheck disable=SC2086
cmake --build "$build" --parallel "${ZANTO_JOBS:-$(nproc)}" ${ZANTO_TARGETS:+--target $ZANTO_TARGETS}
