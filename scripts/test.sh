#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under ctest; meanwhile builds the same tree
# with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan (or $ASAN_BUILD_DIR), then runs
# the whole suite again there. ZANTO_SKIP_SANITIZERS=1 leaves the second run out (local runs).
# Each phase prints how long it took.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

phase_start=$SECONDS
phase() {
  echo "== $1 took $((SECONDS - phase_start)) s (total $SECONDS s, $(nproc) cores)"
  phase_start=$SECONDS
}

bash "$root/scripts/install_deps.sh"
phase "install"
bash "$root/scripts/build.sh"
phase "normal build"

# The sanitized build starts beside the normal tests, at the lowest priority: the tests wait on
# timers and sockets much of the time, and the compiler takes only the cores they leave idle.
asan=${ASAN_BUILD_DIR:-$root/build-asan}
asan_pid=
if [ "${ZANTO_SKIP_SANITIZERS:-0}" != 1 ]; then
  mkdir -p "$asan"
  BUILD_DIR=$asan ZANTO_CMAKE_ARGS="-DZANTO_SANITIZE=ON" setsid nice -n 19 bash "$root/scripts/build.sh" \
    >"$asan/build.log" 2>&1 &
  asan_pid=$!
  # Its own process group (setsid), so that a failed test run ends the compilers too.
  trap '[ -n "$asan_pid" ] && kill -- "-$asan_pid" 2>/dev/null || true' EXIT
fi
(
  cd "${BUILD_DIR:-$root/build}"
  ctest --output-on-failure --parallel "$(nproc)" --timeout 600 "$@"
)
phase "normal tests"

if [ -z "$asan_pid" ]; then
  exit 0
fi
if ! wait "$asan_pid"; then
  asan_pid=
  cat "$asan/build.log"
  echo "The sanitized build failed."
  exit 1
fi
asan_pid=
tail -n 3 "$asan/build.log"
phase "sanitized build (its rest after the normal tests)"
# Any report fails the test that caused it. Leak checking stays off: Qt's platform plugins,
# fontconfig, glib and the D-Bus libraries keep allocations for the life of the process that a
# test program never frees; scripts/lsan.supp names them for anyone who turns it on
# (ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=scripts/lsan.supp).
# strict_string_checks stays off: it makes strndup read up to a NUL past the length it was given,
# and libxkbcommon-x11 (Qt's xcb plugin at start-up) rightly strndups X atom names that have none.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:halt_on_error=1:detect_stack_use_after_return=0:check_initialization_order=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}
(
  cd "$asan"
  ctest --output-on-failure --parallel "$(nproc)" --timeout 900 "$@"
)
phase "sanitized tests"
