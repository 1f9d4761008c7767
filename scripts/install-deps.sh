#!/usr/bin/env bash
# Installs every build, run and test dependency from Debian's packages.
# Idempotent and quiet: packages already present are not touched, and apt is
# only consulted when something is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build git clang-format ccache lld
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-pdf-dev qt6-l10n-tools
  libqt6svg6 libqt6pdf6 qt6-qpa-plugins
  qt6-translations-l10n
  qtkeychain-qt6-dev
  libsqlite3-dev libcurl4-openssl-dev libssl-dev
  nlohmann-json3-dev libsimdjson-dev libpugixml-dev libzint-dev libzip-dev zlib1g-dev
  libcpp-httplib-dev libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation2 fonts-noto-core fontconfig
  poppler-utils zbar-tools xvfb xauth imagemagick xdotool
  cups-daemon cups-client libcups2-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
else
  SUDO=
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
