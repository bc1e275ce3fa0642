#!/usr/bin/env bash
# Installs what is missing, builds, and starts the terminal.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install_deps.sh"
bash "$root/scripts/build.sh"
exec "${BUILD_DIR:-$root/build}/tillo_zanto" "$@"
