# Sourced by the developer's scripts: what they need from Debian's packages.
# Nothing is ever fetched from anywhere else.

# Installs the named Debian packages, quietly.
install_packages() {
  echo "Installing: $*"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "$@" >/dev/null
}

# Installs those of the named packages that are not installed yet.
need_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    install_packages "${missing[@]}"
  fi
}

# The build tools, unless they are on the PATH already (however they came).
need_build_tools() {
  if ! command -v cmake >/dev/null || ! command -v ninja >/dev/null || ! command -v g++ >/dev/null; then
    install_packages cmake ninja-build g++
  fi
}

# Wine for the Windows builds: a prefix of the project's own under build/
# (made on first use, a matter of seconds), quiet, and without the prompts
# for Mono and Gecko, which the programs never need.
use_wine() {
  export WINEPREFIX="${WINEPREFIX:-$root/build/wine}"
  export WINEDEBUG="${WINEDEBUG:--all}"
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
  mkdir -p "$WINEPREFIX"
  # Made once, before programs start side by side and would race to make it.
  [ -f "$WINEPREFIX/system.reg" ] || wineboot --init >/dev/null 2>&1 || true
  # One server for the whole run, kept for 30 s after its last program: a
  # program started while a server is just shutting down can fail to start.
  wineserver -p30 >/dev/null 2>&1 || true
}
