# Debian packages the game needs to build, run and test. Sourced by run.sh and test.sh.
GULL_PACKAGES=(
  cmake ninja-build g++ pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev libsdl2-gfx-dev
  libgl-dev nlohmann-json3-dev libspdlog-dev libfmt-dev libgtest-dev
  libsndfile1-dev libsamplerate0-dev libboost-dev libenet-dev libfluidsynth-dev fluid-soundfont-gm fonts-leckerli-one fonts-dejavu-core libstb-dev xdg-utils
  xvfb xauth libxtst-dev libx11-dev libxext-dev
  dpkg-dev lintian desktop-file-utils appstream xdotool
  clang libclang-rt-14-dev
)

# New build trees use Ninja; a tree made before keeps the generator it was made with.
export CMAKE_GENERATOR="${CMAKE_GENERATOR:-Ninja}"

install_missing_packages() {
  local missing=()
  for p in "${GULL_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Run as root (or install sudo) to install: ${missing[*]}" >&2; return 1; }
    sudo=(sudo)
  fi
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
}

# The presence tests also run the npm client of Discord's IPC protocol; Node.js and npm come from
# Debian when the machine has none (a Node.js that ships its own npm is used as it is).
install_node_if_missing() {
  command -v node >/dev/null && command -v npm >/dev/null && return 0
  echo "Installing Node.js and npm for the tests"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Run as root (or install sudo) to install: nodejs npm" >&2; return 1; }
    sudo=(sudo)
  fi
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq nodejs npm
}
