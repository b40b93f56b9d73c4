# Set-up shared by scripts/run, scripts/test and scripts/bench: Debian packages, the build.
# Sourced, not run.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${QUILLON_BUILD_DIR:-$ROOT/build}
JOBS=${QUILLON_JOBS:-$(nproc 2>/dev/null || echo 2)}

# What building and testing need, all from Debian's packages.
BUILD_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
  unixodbc unixodbc-dev libsqliteodbc odbc-postgresql sqlite3
  libcups2-dev libcrypt-dev
  fonts-noto-cjk
  libgtest-dev libgmock-dev
)

say() { printf '%s\n' "$*" >&2; }

# Installs the packages that are missing; apt-get runs only when something is.
ensure_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  ((${#missing[@]} == 0)) && return 0
  say "Installing: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { say "Packages missing (${missing[*]}) and no root rights to install them."; exit 1; }
    sudo=(sudo)
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Configures $BUILD (extra CMake arguments pass through).
configure() {
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE="${QUILLON_BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
}

# Builds the named targets, or everything.
compile() {
  local targets=()
  (($#)) && targets=(--target "$@")
  cmake --build "$BUILD" -j "$JOBS" "${targets[@]}"
}

# A TCP port on loopback that nothing listens on.
free_port() {
  local p
  for p in $(seq "${1:-55432}" "${2:-55999}"); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
      echo "$p"
      return 0
    fi
  done
  return 1
}
