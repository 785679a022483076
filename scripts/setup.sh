# Shared set-up for the project's commands: installs the Debian packages the build needs when
# they are missing, then configures (from the presets of CMakePresets.json) and builds
# incrementally. Sourced, not run.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${VANTREL_BUILD_DIR:-$ROOT/build}"
# The OPC UA bridge's npm packages, one install for every build folder.
BRIDGE_PACKAGES="$BUILD_DIR/opc-bridge"

# Debian 12 package names; each is checked on its own so a second run installs nothing.
PACKAGES=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev libssl-dev
  qt6-base-dev qt6-charts-dev qt6-svg-dev libqt6opengl6-dev libgl-dev libzip-dev libpugixml-dev
  libcli11-dev nlohmann-json3-dev libeigen3-dev qt6-translations-l10n)
# The OPC UA bridge runs on Node.js. A node and npm already on the PATH (from another packaging
# of Node.js, whose nodejs package conflicts with Debian's npm) are used as they are.
command -v node >/dev/null 2>&1 || PACKAGES+=(nodejs)
command -v npm >/dev/null 2>&1 || PACKAGES+=(npm)

ensure_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# Installs the bridge's npm packages, pinned by its package-lock.json, when they are missing or
# the lock file changed since the last install. They go to the build folder (opc-bridge/), out of
# the way of searches through the sources; src/opc/bridge/node_modules is a link to them, where
# Node looks for the bridge's packages. A checkout that still has them in the source tree has them
# moved over.
ensure_bridge() {
  local dir="$ROOT/src/opc/bridge"
  local packages="$BRIDGE_PACKAGES"
  local stamp="$packages/node_modules/.vantrel-lock.sha256"
  local want
  mkdir -p "$packages"
  if [ -d "$dir/node_modules" ] && [ ! -L "$dir/node_modules" ]; then
    rm -rf "$packages/node_modules"
    mv "$dir/node_modules" "$packages/node_modules"
  fi
  want="$(sha256sum "$dir/package-lock.json" | cut -d' ' -f1)"
  if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
    echo "Installing the OPC UA bridge's packages (npm ci)"
    cp "$dir/package.json" "$dir/package-lock.json" "$packages/"
    (cd "$packages" && npm ci --no-audit --no-fund --loglevel=error)
    echo "$want" >"$stamp"
  fi
  if [ "$(readlink "$dir/node_modules" 2>/dev/null)" != "$packages/node_modules" ]; then
    ln -sfn "$packages/node_modules" "$dir/node_modules"
  fi
}

# configure PRESET DIR [CMAKE_OPTION...]: configures DIR from a preset of CMakePresets.json, with
# the options given on top; the preset's own folder is replaced by DIR.
configure() {
  local preset="$1" dir="$2"
  shift 2
  cmake -S "$ROOT" -B "$dir" --preset "$preset" "$@" >/dev/null
}

# configure_and_build [CMAKE_OPTION...] [-- TARGET...]: the default preset in BUILD_DIR. A folder
# configured before is configured again only when options are given, and they are applied to it
# (a folder configured by scripts/run gets warnings as errors for scripts/test).
configure_and_build() {
  local options=() targets=()
  while (($#)); do
    if [ "$1" = -- ]; then
      shift
      targets=("$@")
      break
    fi
    options+=("$1")
    shift
  done
  if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    cmake -S "$ROOT" -B "$BUILD_DIR" --preset default "${options[@]}"
  elif ((${#options[@]})); then
    cmake -S "$ROOT" -B "$BUILD_DIR" "${options[@]}" >/dev/null
  fi
  if ((${#targets[@]})); then
    cmake --build "$BUILD_DIR" -j "$(nproc)" --target "${targets[@]}"
  else
    cmake --build "$BUILD_DIR" -j "$(nproc)"
  fi
}
