#!/usr/bin/env bash
# Installs the benchmark's baseline encoder into <build>/escpos_node (never needed by the build or
# the tests). Usage: bench/escpos_node/install.sh [build dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
target="$build/escpos_node"
mkdir -p "$target"
cp "$here/package.json" "$here/encode_receipt.mjs" "$target/"
cd "$target"
npm install --no-audit --no-fund --ignore-scripts --loglevel=error
