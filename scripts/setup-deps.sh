#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with. Cheap when
# everything is already there: apt is only asked when a package is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev zlib1g-dev
  # The editor: X11 windows, cairo for anti-aliased lines and text, fonts
  # whose metrics do not vary between machines.
  libx11-dev libxext-dev libcairo2-dev libfontconfig-dev fonts-dejavu-core fonts-liberation2
  # The editor tests: a virtual X server, synthetic input, window listings.
  xvfb xdotool x11-utils libxtst-dev
  clang libclang-rt-14-dev
  dpf-plugins-vst  # Linux VST 2 plug-ins the host tests load and render
  python3          # reads back the recorders' files with its wave module
  # Real format 1 MIDI files (the MIDI player's tests and the example General
  # MIDI player), and an independent reader to compare note times and
  # recorded events with.
  openttd-openmsx python3-mido
)
# Third-party hosts whose plug-in scanners the tests run on our bundles. Their
# recommended packages (sound servers, fonts, manuals) are not needed for a
# scan: without them the pair installs in about half a minute.
lean_packages=(ardour qtractor)
# Real files the tests read: the sounds of alsa-utils (16-bit 48 kHz WAVE
# files); sox reads back the recorders' files and needs none of its
# recommended format plug-ins.
lean_packages+=(alsa-utils sox)
# `tessaform graph` draws patches with Graphviz's dot.
lean_packages+=(graphviz)
# --peers: the synthesizers bench/peers/ compares the engine's speed with.
if [ "${1:-}" = "--peers" ]; then lean_packages+=(csound time); fi
# `tessaform play` is a JACK client; its tests run JACK's server with the
# dummy driver. (jackd2 recommends a Qt control panel: not needed.)
packages+=(libjack-jackd2-dev)
lean_packages+=(jackd2)

missing_from() {
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      echo "$p"
    fi
  done
}

mapfile -t missing < <(missing_from "${packages[@]}")
mapfile -t missing_lean < <(missing_from "${lean_packages[@]}")

if [ ${#missing[@]} -gt 0 ] || [ ${#missing_lean[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]} ${missing_lean[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  # jackd2 asks whether to allow realtime priority; the answer is no, as
  # the non-interactive default would be, and it is given up front.
  echo "jackd2 jackd/tweak_rt_limits boolean false" | $SUDO debconf-set-selections
  if [ ${#missing[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
  fi
  if [ ${#missing_lean[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing_lean[@]}"
  fi
fi
