#!/usr/bin/env bash
# Installs the Debian packages Tovalen needs, only those that are missing.
#   scripts/install-deps.sh          what building and running `tovalen` needs
#   scripts/install-deps.sh --test   also what the test suite needs
# The page is built with Node.js and npm: those already on the machine are used when they are
# recent enough (Node.js 20.19 or later); otherwise Debian's are installed and checked.
set -euo pipefail

build_packages=(
  cmake ninja-build g++ pkg-config
  nlohmann-json3-dev libssl-dev libzip-dev zlib1g-dev libutf8proc-dev
  libpoppler-private-dev poppler-data libcurl4-openssl-dev libseccomp-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libbrotli-dev
)
test_packages=(
  googletest libgtest-dev
  python3 python3-docx python3-openpyxl python3-xlsxwriter python3-fusepy
  unzip zip libxml2-utils poppler-utils qpdf pandoc
  clang-14 libclang-rt-14-dev lld-14
  webkit2gtk-driver xvfb libx11-dev python3-selenium fonts-noto-cjk fonts-noto-color-emoji
)

wanted=("${build_packages[@]}")
if [[ "${1:-}" == "--test" ]]; then
  wanted+=("${test_packages[@]}")
fi
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  wanted+=(nodejs npm)
fi

missing=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done
if [[ ${#missing[@]} -gt 0 ]]; then
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq >&2
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

# Vite 8, which builds the page, needs Node.js 20.19 or later.
node_version=$(node -p 'process.versions.node' 2>/dev/null || echo 0)
if ! node -e 'const [a, b] = process.versions.node.split(".").map(Number); process.exit(a > 20 || (a === 20 && b >= 19) ? 0 : 1)'; then
  echo "Node.js $node_version is too old to build the page: 20.19 or later is needed" >&2
  exit 1
fi
