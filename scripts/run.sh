#!/usr/bin/env bash
# Installs what is missing, builds, and starts the terminal.
#
#   bash scripts/run.sh                          demo back office on 127.0.0.1 + terminal
#   bash scripts/run.sh https://bo.example.com   terminal on that back office (no demo)
#   TILLO_ZANTO_BASE_URL=https://... bash scripts/run.sh   the same
#
# Other arguments go to the terminal. ZANTO_DEMO_PORT (8700) and ZANTO_DEMO_DIR (build/demo)
# move the demo.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/install_deps.sh"
bash "$root/scripts/build.sh"

origin=${TILLO_ZANTO_BASE_URL:-}
if [ $# -gt 0 ] && [[ "$1" =~ ^https?:// ]]; then
  origin=$1
  shift
fi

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
  "$build/zanto_demo_back_office" "$demo_port" --folder "$demo_dir" >"$demo_dir/demo.log" 2>&1 &
  demo_pid=$!
  for _ in $(seq 1 100); do
    [ -f "$demo_dir/demo.txt" ] && break
    kill -0 "$demo_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -f "$demo_dir/demo.txt" ]; then
    echo "The demo back office did not start:" >&2
    cat "$demo_dir/demo.log" >&2 || true
    exit 1
  fi
  origin="http://127.0.0.1:$demo_port"
  echo "----------------------------------------------------------------------"
  cat "$demo_dir/demo.txt"
  echo "(also in $demo_dir/demo.txt)"
  echo "----------------------------------------------------------------------"
  # The demo terminal keeps its own data folder, apart from a terminal of a real back office.
  export TILLO_ZANTO_DATA_DIR="${TILLO_ZANTO_DATA_DIR:-$demo_dir/terminal}"
  keyring_name=demo
else
  keyring_name=default
fi
export TILLO_ZANTO_BASE_URL="$origin"

terminal=("$build/tillo_zanto" "$@")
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
