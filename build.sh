#!/usr/bin/env bash
# Installs what the build needs (on Debian, with apt-get, as root or with sudo) and builds a Release
# binary in build/ with its tests. Without root and sudo it names what is missing and how to build
# the program alone.
set -euo pipefail
cd "$(dirname "$0")"

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v make >/dev/null || need+=(make)
command -v flex >/dev/null || need+=(flex)
command -v bison >/dev/null || need+=(bison)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
# clingo serves as an independent reference in the differential tests and the benchmarks.
command -v clingo >/dev/null || need+=(gringo)
# The differential tests and benchmark generators are Python scripts.
command -v python3 >/dev/null || need+=(python3)
# clang and its runtimes build the parser's libFuzzer target in ./test.sh.
command -v clang++ >/dev/null || need+=(clang)
dpkg -s libclang-rt-dev >/dev/null 2>&1 || need+=(libclang-rt-dev)
# Without root and without sudo (or without apt-get) nothing can be installed: name what is
# missing, and the CMake commands that build the program alone, which needs only the first five.
cannot_install() {
  local program=() p
  for p in "$@"; do
    case "$p" in cmake|g++|make|flex|bison) program+=("$p") ;; esac
  done
  {
    echo "build.sh: missing Debian packages: $*"
    echo "Installing them needs apt-get as root or with sudo; as root: apt-get install $*"
    if [ ${#program[@]} -gt 0 ]; then
      echo "The program alone needs cmake (3.20 or later), g++ (C++20), make, flex and bison;" \
        "of these, missing: ${program[*]}. With them installed, build it without the test tools:"
    else
      echo "The program alone needs none of the missing ones; build it without the test tools:"
    fi
    echo "  cmake -S . -B build -DQUARN_TESTS=OFF && cmake --build build --target quarn"
    echo "(CONTRIBUTING.md: building, and running one test.)"
  } >&2
  exit 1
}

if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || cannot_install "${need[@]}"
    sudo="sudo"
  fi
  command -v apt-get >/dev/null || cannot_install "${need[@]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}"
fi

# QUARN_JOBS caps the parallel jobs (on a shared machine); the default is one per core.
jobs=${QUARN_JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs"
echo "built build/quarn"
