#!/usr/bin/env bash
# Sets up a fresh machine, builds the host program and runs it on the bundled demo.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target gameshell
home=${GS_DEMO_HOME:-$(mktemp -d)}
exec ./build/src/gameshell --bundle demo --home "$home" --events demo/events.txt --seconds 30 "$@"
