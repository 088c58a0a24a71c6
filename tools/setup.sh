#!/usr/bin/env bash
# Installs everything Quillmoor needs on a Debian 12 machine. Safe to run again.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
else
  SUDO=
fi

sources=/etc/apt/sources.list.d/debian.sources
backports=/etc/apt/sources.list.d/quillmoor-backports.sources

# The software GL 4.6 driver with bindless textures comes from the backports suite.
# Its archive address is taken from the machine's own main Debian entry.
add_backports() {
  [ -f "$backports" ] && return 0
  local uri
  uri=$(awk '
    /^URIs:/   { uris = $2 }
    /^Suites:/ { if ($0 ~ /bookworm( |$)/ && uris !~ /security/) { print uris; exit } }
  ' "$sources")
  if [ -z "$uri" ]; then
    echo "setup: no main Debian entry in $sources to derive the backports suite from" >&2
    exit 1
  fi
  printf 'Types: deb\nURIs: %s\nSuites: bookworm-backports\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$uri" | $SUDO tee "$backports" >/dev/null
}

packages=(
  build-essential cmake ninja-build pkg-config git clang libclang-rt-14-dev clang-format
  libglfw3-dev libglew-dev libassimp-dev libstb-dev nlohmann-json3-dev libinih-dev libglm-dev
  libopenal-dev libsndfile1-dev libasound2-dev libaubio-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev ffmpeg
  libimgui-dev
  xvfb xdotool imagemagick lame sox libsox-fmt-mp3 xauth x11-utils
  python3 parallel openssh-server openssh-client rsync gnuplot-nox strace
)
mesa=(libgl1-mesa-dri libglx-mesa0 libegl-mesa0 libgbm1 libglapi-mesa mesa-vulkan-drivers libdrm2 mesa-utils)

needs_mesa() {
  local v
  v=$(dpkg-query -W -f='${Version}' libgl1-mesa-dri 2>/dev/null || true)
  [ -z "$v" ] && return 0
  dpkg --compare-versions "$v" lt 25 && return 0
  dpkg-query -W -f='${Status}' mesa-vulkan-drivers 2>/dev/null | grep -q "install ok installed" || return 0
  return 1
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ] && ! needs_mesa; then
  echo "setup: everything is installed"
  exit 0
fi

add_backports
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
if needs_mesa; then
  $SUDO apt-get install -y -q --no-install-recommends -t bookworm-backports "${mesa[@]}"
fi
echo "setup: done"
