#!/usr/bin/env bash
# Installs what the program needs (on Debian, with apt-get, as root or with sudo: cmake, g++, make,
# flex and bison) and builds build/quarn, the program alone: no tests, no test tools, no benchmark
# programs. ./test.sh installs and builds what the tests need. Without root and sudo it names what
# is missing.
set -euo pipefail
cd "$(dirname "$0")"
source ./packages.sh

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v make >/dev/null || need+=(make)
command -v flex >/dev/null || need+=(flex)
command -v bison >/dev/null || need+=(bison)
install_packages build.sh "${need[@]}"

# QUARN_JOBS caps the parallel jobs (on a shared machine); the default is one per core.
jobs=${QUARN_JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQUARN_TESTS=OFF -DQUARN_BENCH=OFF >/dev/null
cmake --build build --target quarn -j "$jobs"
echo "built build/quarn"
