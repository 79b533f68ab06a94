# Installs Debian packages with apt-get, as root or with sudo, for build.sh and test.sh (read with
# `source ./packages.sh`). install_packages NAME PACKAGE... installs the packages given, if any;
# without root and without sudo, or without apt-get, it names them, says how to install them and
# ends the calling script with status 1.
install_packages() {
  local script=$1
  shift
  [ $# -gt 0 ] || return 0
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      cannot_install "$script" "$@"
    fi
    sudo="sudo"
  fi
  command -v apt-get >/dev/null || cannot_install "$script" "$@"
  echo "$script: installing $*"
  local log
  log=$(mktemp)
  if ! { $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$@"; } \
    >"$log" 2>&1; then
    tail -20 "$log" >&2
    rm -f "$log"
    echo "$script: apt-get could not install $*" >&2
    exit 1
  fi
  rm -f "$log"
}

cannot_install() {
  local script=$1
  shift
  {
    echo "$script: missing Debian packages: $*"
    echo "Installing them needs apt-get as root or with sudo; as root: apt-get install $*"
    echo "(CONTRIBUTING.md: what each package is for, and building by hand with CMake.)"
  } >&2
  exit 1
}
