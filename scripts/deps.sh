#!/usr/bin/env bash
# Installs every Debian package the build, the app and the tests need, when missing.
set -euo pipefail
PACKAGES=(
  cmake ninja-build ccache g++ pkg-config git openssl ca-certificates
  qt6-base-dev qt6-declarative-dev libqt6opengl6-dev
  qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtquick-layouts
  qml6-module-qtquick-shapes qml6-module-qtqml-workerscript qml6-module-qttest
  qml6-module-qtquick-controls qml6-module-qtquick-templates
  qt6-image-formats-plugins qt6-qpa-plugins
  qcoro-qt6-dev libssl-dev libsimdjson-dev nlohmann-json3-dev libqt6sql6-sqlite
  libmpv-dev mpv libbenchmark-dev
  xvfb xauth libgl1-mesa-dri ffmpeg fonts-dejavu-core fonts-jetbrains-mono imagemagick dbus
  clang libclang-rt-14-dev
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
