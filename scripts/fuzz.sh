#!/usr/bin/env bash
# Builds the libFuzzer targets under ASan/UBSan and runs each for a bounded time (default 60 s)
# on a copy of its seed corpus, at most one per processor at a time, each within its share of the
# available memory. Fails when any target finds a crash; the crashing inputs are kept in
# build-fuzz/artifacts/TARGET/ and printed in Base64.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
jobs=$(nproc)
available=$(awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo)
rss=$((available / jobs))
((rss <= 2048)) || rss=2048
artifacts=$(realpath build-fuzz/artifacts)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "fuzzing at most $jobs targets at a time, each with -rss_limit_mb=$rss"

declare -A running=()  # pid -> target
status=0

# Reaps one finished target and reports it.
reap() {
  local pid rc=0
  wait -n -p pid "${!running[@]}" || rc=$?
  local target=${running[$pid]}
  unset "running[$pid]"
  if ((rc == 0)); then
    echo "fuzz $target: no finding"
    rm -rf "${artifacts:?}/$target"
    return
  fi
  echo "fuzz $target: FAILED ($rc)"
  tail -n 60 "$work/$target.log"
  echo "fuzz $target: log and crashing inputs kept in $artifacts/$target/"
  cp "$work/$target.log" "$artifacts/$target/"
  local input
  for input in "$artifacts/$target"/*; do
    [ "$input" != "$artifacts/$target/$target.log" ] || continue
    echo "fuzz $target: input $input (Base64): $(base64 -w 0 "$input")"
  done
  status=1
}

while read -r target; do
  [ -n "$target" ] || continue
  bin=$(realpath "$(find build-fuzz/fuzz -type f -name "$target" -perm -u+x | head -n 1)")
  mkdir -p "$work/$target"
  if [ -d "fuzz/corpus/$target" ]; then cp -r "fuzz/corpus/$target/." "$work/$target/"; fi
  rm -rf "${artifacts:?}/$target"
  mkdir -p "$artifacts/$target"
  while ((${#running[@]} >= jobs)); do reap; done
  echo "fuzzing $target for ${seconds}s"
  (cd "$work" && "$bin" -max_total_time="$seconds" -rss_limit_mb="$rss" -timeout=20 \
     -artifact_prefix="$artifacts/$target/" -print_final_stats=0 "$work/$target" \
     >"$work/$target.log" 2>&1) &
  running[$!]=$target
done < build-fuzz/fuzz-targets.txt
while ((${#running[@]} > 0)); do reap; done
rmdir "$artifacts" 2>/dev/null || true
exit $status
