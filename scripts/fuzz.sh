#!/usr/bin/env bash
# Builds the libFuzzer targets under ASan/UBSan and runs each for a bounded time (default 60 s)
# on a copy of its seed corpus, all at once. Fails when any target finds a crash.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pids=()
names=()
while read -r target; do
  [ -n "$target" ] || continue
  bin=$(realpath "$(find build-fuzz/fuzz -type f -name "$target" -perm -u+x | head -n 1)")
  mkdir -p "$work/$target"
  if [ -d "fuzz/corpus/$target" ]; then cp -r "fuzz/corpus/$target/." "$work/$target/"; fi
  echo "fuzzing $target for ${seconds}s"
  (cd "$work" && "$bin" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 \
     -print_final_stats=0 "$work/$target" >"$work/$target.log" 2>&1) &
  pids+=($!)
  names+=("$target")
done < build-fuzz/fuzz-targets.txt
status=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz ${names[$i]}: no finding"
  else
    echo "fuzz ${names[$i]}: FAILED"
    tail -n 60 "$work/${names[$i]}.log"
    status=1
  fi
done
exit $status
