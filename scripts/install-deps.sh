#!/usr/bin/env bash
# The one list of what marlow needs to build, run and test on Debian 12.
# Installs only what is missing, so it is cheap to call before every build.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config ccache git clang-format lld
  # the fuzzing harnesses (scripts/fuzz.sh): clang and its libFuzzer and sanitizer runtimes
  clang libclang-rt-14-dev
  # Qt 6.4 and friends
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-websockets-dev qt6-5compat-dev qt6-svg-dev qt6-translations-l10n
  qml6-module-qtqml qml6-module-qtqml-workerscript qml6-module-qtquick qml6-module-qtquick-window
  qml6-module-qtquick-controls qml6-module-qtquick-templates qml6-module-qtquick-layouts
  qml6-module-qtquick-dialogs qml6-module-qtquick-shapes qml6-module-qt5compat-graphicaleffects
  qml6-module-qt-labs-folderlistmodel qml6-module-qtqml-models
  # the camera's capture dialog (Qt Multimedia, through QML only, loaded when it opens)
  qt6-multimedia-dev qml6-module-qtmultimedia
  # and the media backend's camera source (video4linux)
  gstreamer1.0-plugins-good
  qt6-qpa-plugins qt6-wayland libqt6svg6 libsecret-1-0 tzdata
  # the window manager is asked to bring the window forward over the X protocol
  # (and the real-input suite watches it take the display the same way)
  libxcb1-dev
  # coroutines and the credential store
  qcoro-qt6-dev qtkeychain-qt6-dev
  # OpenGL in software for the suites that draw shader effects (the avatar's round clip)
  libgl1-mesa-dri
  # fonts and icons the views use
  fonts-noto-cjk fonts-noto-color-emoji fonts-material-design-icons-iconfont
  # the MIME database by which programs and launchers are never opened
  shared-mime-info
  # desktop services the client talks to, and what the tests start of them
  dbus dbus-x11 gnome-keyring xvfb xauth x11-apps imagemagick
  # the real-input suite: a window manager, XTest input, keymap and root-window
  # tools, and the accessibility bus it reads the window through
  openbox xdotool x11-utils x11-xserver-utils at-spi2-core
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
