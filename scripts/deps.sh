#!/usr/bin/env bash
# Installs the Debian 12 packages a task needs, only those missing.
# Usage: scripts/deps.sh build|test|run|fuzz|look|lint ...
set -euo pipefail

pkgs=()
for want in "$@"; do
  case "$want" in
    build) pkgs+=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-tools-dev qt6-l10n-tools libzip-dev libinih-dev libspng-dev zlib1g-dev nlohmann-json3-dev libgif-dev) ;;
    test)  pkgs+=(libgtest-dev libgmock-dev libbenchmark-dev libstb-dev qt6-translations-l10n qt6-l10n-tools) ;;
    run)   pkgs+=(qt6-qpa-plugins fonts-noto-cjk qt6-translations-l10n) ;;
    fuzz)  pkgs+=(clang libclang-rt-14-dev) ;;
    look)  pkgs+=(xvfb imagemagick xdotool fonts-noto-cjk) ;;
    lint)  pkgs+=(clang-format git) ;;
    *) echo "deps.sh: unknown group '$want'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
