#!/usr/bin/env bash
# Installs the Debian packages Tovalen needs, only those that are missing.
#   scripts/install-deps.sh          what building and running `tovalen` needs
#   scripts/install-deps.sh --test   also what the test suite needs
set -euo pipefail

build_packages=(
  cmake ninja-build g++ pkg-config
  nlohmann-json3-dev libssl-dev libzip-dev zlib1g-dev
  libpoppler-cpp-dev libcurl4-openssl-dev
)
test_packages=(
  googletest libgtest-dev
  python3 python3-docx python3-openpyxl python3-xlsxwriter
  unzip zip libxml2-utils poppler-utils qpdf pandoc
  clang-14 libclang-rt-14-dev
)

wanted=("${build_packages[@]}")
if [[ "${1:-}" == "--test" ]]; then
  wanted+=("${test_packages[@]}")
fi

missing=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq >&2
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
