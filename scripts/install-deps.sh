#!/usr/bin/env bash
# Installs the Debian packages that building, testing and fuzzing need; does nothing when all are present.
set -euo pipefail
pkgs=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-dev
  libluajit2-5.1-dev lua-lpeg-dev lua-cjson-dev lua-zlib-dev lua-socket-dev lua-socket
  rapidjson-dev zlib1g-dev libcurl4-openssl-dev libexpat1-dev libplist-dev libsqlite3-dev
  libpsl-dev publicsuffix
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev libbrotli-dev libssl-dev libcapnp-dev
  libhowardhinnant-date-dev tzdata
  time openssl
  chromium-headless-shell fonts-wqy-microhei
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
