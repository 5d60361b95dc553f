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
