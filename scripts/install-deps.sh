#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages Scrivlet needs that are missing.
#   scripts/install-deps.sh          what building and running need
#   scripts/install-deps.sh --test   and what the tests need
set -euo pipefail

packages=(build-essential cmake ninja-build pkgconf qt6-base-dev libsqlite3-dev zlib1g-dev libxcb1-dev
          libxcb-keysyms1-dev libxcb-xinput-dev libxkbcommon-dev libglib2.0-dev qt6-l10n-tools qt6-tools-dev
          qt6-translations-l10n gettext)
if [[ "${1:-}" == "--test" ]]; then
    # The shortcut in real sessions: GNOME's media keys, sway and its virtual keyboard, the
    # clipboard, and a Wayland-native terminal to hold the keyboard while the keys are pressed.
    packages+=(gnome-settings-daemon xwayland sway waybar grim x11-xserver-utils wtype xclip foot)
    packages+=(python3 dbus-daemon dbus-bin desktop-file-utils appstream python3-dbus python3-gi libqt6svg6 xvfb xauth xdotool trayer openbox x11-utils xterm sqlite3
               imagemagick strace clang libclang-rt-14-dev libxcb-xtest0-dev libsm-dev
               xdg-desktop-portal xdg-desktop-portal-kde libkf5globalaccel-bin lintian debhelper man-db fonts-liberation2
               systemd bindfs libfuse3-dev
               at-spi2-core python3-pyatspi gir1.2-atspi-2.0 xfce4-panel lxqt-panel
               gnome-shell gnome-shell-extension-appindicator x11-xserver-utils xwayland sway
               waybar grim)
    # An input method of the tests' own: fcitx5 with Hangul, and its Qt 6 module.
    packages+=(fcitx5 fcitx5-hangul fcitx5-frontend-qt6)
    # KDE Plasma on Wayland: KWin (its screenshots need OpenGL: Mesa's software one),
    # plasmashell's desktop and tray, menus read back by OCR.
    packages+=(kwin-wayland libgl1-mesa-dri plasma-workspace plasma-desktop qtwayland5
               tesseract-ocr tesseract-ocr-eng)
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [[ $(id -u) -ne 0 ]]; then
    sudo="sudo"
fi
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
