#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the terminal and the tests need. Idempotent: only what
# is missing is installed, so a warm machine spends no time here.
set -euo pipefail
packages=(
  build-essential clang-16 lld-16 libclang-rt-16-dev cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-private-dev qt6-httpserver-dev qcoro-qt6-dev qtkeychain-qt6-dev
  libqrencode-dev libsqlite3-dev sqlite3 nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libgl-dev libxcb1-dev fonts-noto-core fonts-material-design-icons-iconfont xvfb xauth x11-utils imagemagick
  libcups2-dev cups cups-bsd
  gnome-keyring dbus dbus-x11 libsecret-tools
  openssl iproute2
  # The "clock" label's runs preload its libfaketime to start the clock at a chosen moment.
  faketime
  binutils-mingw-w64-x86-64
  # The Windows headers and MinGW's C++ library headers: a test compiles the Windows-only files for
  # Windows with clang over them.
  mingw-w64-x86-64-dev g++-mingw-w64-x86-64-posix
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
