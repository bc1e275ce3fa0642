#!/usr/bin/env bash
# Installs what is missing, builds what it runs, and starts the terminal.
#
#   bash scripts/run.sh                          demo back office on 127.0.0.1 + terminal
#   bash scripts/run.sh --release-version 9.0.0  the same, the demo announcing release 9.0.0
#   bash scripts/run.sh https://bo.example.com   terminal on that back office (no demo)
#   TILLO_ZANTO_BASE_URL=https://... bash scripts/run.sh   the same
#
# The demo's own options (--release-version <version>, --auto-pair, --printer-port <port>) go to
# the demo back office; every other argument goes to the terminal. ZANTO_DEMO_PORT (8700) and
# ZANTO_DEMO_DIR (build/demo) move the demo.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}

origin=${TILLO_ZANTO_BASE_URL:-}
if [ $# -gt 0 ] && [[ "$1" =~ ^https?:// ]]; then
  origin=$1
  shift
fi

demo_args=()
terminal_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --auto-pair | --release-version=* | --printer-port=*)
      demo_args+=("$1")
      ;;
    --release-version | --printer-port)
      if [ $# -lt 2 ]; then
        echo "$1 needs a value." >&2
        exit 2
      fi
      demo_args+=("$1" "$2")
      shift
      ;;
    *)
      terminal_args+=("$1")
      ;;
  esac
  shift
done
if [ -n "$origin" ] && [ ${#demo_args[@]} -gt 0 ]; then
  echo "${demo_args[0]} is an option of the demo back office, which does not start when a back office origin is given." >&2
  exit 2
fi

bash "$root/scripts/install_deps.sh"
# Only the program, the library it loads and, for the demo, the demo back office: not the tests.
targets="tillo_zanto app"
if [ -z "$origin" ]; then
  targets="$targets zanto_demo_back_office"
fi
ZANTO_TARGETS="$targets" bash "$root/scripts/build.sh"

demo_pid=""
stop_demo() {
  if [ -n "$demo_pid" ]; then
    kill "$demo_pid" 2>/dev/null || true
    wait "$demo_pid" 2>/dev/null || true
  fi
}
trap stop_demo EXIT

if [ -z "$origin" ]; then
  demo_dir=${ZANTO_DEMO_DIR:-$build/demo}
  demo_port=${ZANTO_DEMO_PORT:-8700}
  mkdir -p "$demo_dir"
  rm -f "$demo_dir/demo.txt"
  # Appended to across starts, like printed.txt: what the demo answered earlier stays readable.
  log="$demo_dir/demo.log"
  log_start=$(stat -c %s "$log" 2>/dev/null || echo 0)
  echo "#### Demo back office started $(date '+%Y-%m-%d %H:%M:%S') ####" >>"$log"
  "$build/zanto_demo_back_office" "$demo_port" --folder "$demo_dir" "${demo_args[@]}" >>"$log" 2>&1 &
  demo_pid=$!
  for _ in $(seq 1 100); do
    [ -f "$demo_dir/demo.txt" ] && break
    kill -0 "$demo_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -f "$demo_dir/demo.txt" ]; then
    echo "The demo back office did not start:" >&2
    tail -c +"$((log_start + 1))" "$log" >&2 || true
    exit 1
  fi
  origin="http://127.0.0.1:$demo_port"
  echo "----------------------------------------------------------------------"
  cat "$demo_dir/demo.txt"
  echo "(also in $demo_dir/demo.txt; requests in $log)"
  echo "----------------------------------------------------------------------"
  # The demo terminal keeps its own data folder, apart from a terminal of a real back office.
  export TILLO_ZANTO_DATA_DIR="${TILLO_ZANTO_DATA_DIR:-$demo_dir/terminal}"
  keyring_name=demo
else
  keyring_name=default
fi
export TILLO_ZANTO_BASE_URL="$origin"

terminal=("$build/tillo_zanto" "${terminal_args[@]}")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: the terminal runs under Xvfb (a virtual screen)."
  terminal=(xvfb-run -a -s "-screen 0 1366x768x24" "${terminal[@]}")
fi

secret_service_running() {
  [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || return 1
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'
}

if secret_service_running; then
  "${terminal[@]}"
  exit $?
fi

# No Secret Service (no desktop session): a private session bus with a keyring of our own,
# unlocked for this run with a password kept in a file only this user can read. The keyring's
# own file is encrypted; tokens never go to a plain file.
keyring_home="$HOME/.local/share/tillo-zanto/keyring-$keyring_name"
password_file="$HOME/.config/tillo-zanto/keyring-$keyring_name.password"
(umask 077 && mkdir -p "$keyring_home" "$(dirname "$password_file")")
if [ ! -s "$password_file" ]; then
  (umask 077 && head -c 32 /dev/urandom | base64 >"$password_file")
fi
chmod 600 "$password_file"
echo "No keyring in this session: a private keyring is unlocked for the terminal ($keyring_home)."
export ZANTO_KEYRING_HOME="$keyring_home" ZANTO_KEYRING_PASSWORD_FILE="$password_file"
# The daemon alone sees the keyring's folder as its data folder, so a desktop keyring is untouched.
dbus-run-session -- sh -c '
  tr -d "\n" <"$ZANTO_KEYRING_PASSWORD_FILE" |
    XDG_DATA_HOME="$ZANTO_KEYRING_HOME" gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
  unset ZANTO_KEYRING_HOME ZANTO_KEYRING_PASSWORD_FILE
  exec "$@"' sh "${terminal[@]}"
