#!/usr/bin/env bash
# Builds the Debian package (cpack -G DEB) from a release build of the programs alone; its
# library dependencies come from dpkg-shlibdeps. Prints the package's path.
# Usage: scripts/package.sh   (then, for example: sudo apt-get install ./build/package/kromby_*.deb)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build package
build=build/package
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKD_TESTS=OFF -DKD_BENCH=OFF \
  -DKD_GUI=ON ${CMAKE_CXX_COMPILER_LAUNCHER:+-DCMAKE_CXX_COMPILER_LAUNCHER=$CMAKE_CXX_COMPILER_LAUNCHER} \
  >/dev/null
cmake --build "$build"
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/*.deb
