#!/usr/bin/env bash
# Sets up a fresh machine, builds the host program and the platform simulator, then runs the
# bundled demo against the simulator: demo/events.txt plays the login page, the recharge page and
# the payment kits while the demo scripts sign in and pay twice (GS_DEMO_ENGINE below for the pages
# running their own scripts in a real browser).
#
#   bash scripts/demo.sh [GAMESHELL OPTION]...   (e.g. --trace)
#
# GS_DEMO_HOME: the home directory to use (default: a fresh one, removed afterwards).
# GS_SIM_ARGS: more gameshell-sim options (e.g. "--record FILE").
# GS_DEMO_BUILD: a build directory that already holds both programs; skips set-up and build.
# GS_DEMO_ENGINE: the web view engine, "headless" (default: demo/events.txt plays the pages) or
#   "chromium" (the pages run their own scripts in chromium-headless-shell; the simulator is
#   started with --autoplay signin,alipay,xqtweixin and demo/events-chromium.txt plays the kits).
# Exits with gameshell's status (1 when a line of the events file could not be played), after
# stopping the simulator.
set -euo pipefail
cd "$(dirname "$0")/.."
engine=${GS_DEMO_ENGINE:-headless}
case "$engine" in
  headless)
    events_source=demo/events.txt
    sim_extra=()
    host_extra=()
    ;;
  chromium)
    events_source=demo/events-chromium.txt
    sim_extra=(--autoplay signin,alipay,xqtweixin)
    host_extra=(--set webview.engine=chromium)
    ;;
  *)
    echo "demo: GS_DEMO_ENGINE must be headless or chromium, not \"$engine\"" >&2
    exit 2
    ;;
esac
if [[ -n "${GS_DEMO_BUILD:-}" ]]; then
  build=$GS_DEMO_BUILD
else
  bash scripts/install-deps.sh
  cmake --preset default >/dev/null
  cmake --build --preset default -j "$(nproc)" --target gameshell gameshell-sim
  build=build
fi

work=$(mktemp -d)
sim_pid=
stop_sim() {
  if [[ -n "$sim_pid" ]]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=
  fi
  rm -rf "$work"
}
trap stop_sim EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The simulator prints one "NAME URL" line per site, then "ready".
mkfifo "$work/sim.out"
# shellcheck disable=SC2086
"$build/sim/gameshell-sim" --set-file "$work/settings" "${sim_extra[@]}" ${GS_SIM_ARGS:-} \
  </dev/null >"$work/sim.out" &
sim_pid=$!
exec 3<"$work/sim.out"
declare -A sites=()
ready=
while IFS=' ' read -r -t 60 name url <&3; do
  if [[ "$name" == ready ]]; then
    ready=1
    break
  fi
  sites[$name]=$url
done
if [[ -z "$ready" ]]; then
  echo "demo: the simulator did not start" >&2
  exit 1
fi
# Its later lines (none are expected) must not block it.
cat <&3 >/dev/null &
exec 3<&-

# The events file names the simulator's sites as ${SITE}; their ports are only known now.
events=$work/events.txt
cp "$events_source" "$events"
for name in "${!sites[@]}"; do
  sed -i "s|\${$name}|${sites[$name]}|g" "$events"
done

sets=()
while IFS= read -r line; do
  [[ -n "$line" ]] && sets+=(--set "$line")
done <"$work/settings"

home=${GS_DEMO_HOME:-$work/home}
status=0
"$build/src/gameshell" --bundle demo --home "$home" --events "$events" --seconds 120 \
  "${sets[@]}" "${host_extra[@]}" "$@" || status=$?
exit "$status"
