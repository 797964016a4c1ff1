#!/usr/bin/env bash
# Runs a command in a private, headless desktop session: its own HOME and XDG
# folders in a temporary folder, a D-Bus session bus, a gnome-keyring daemon
# unlocked for the Secret Service, a PulseAudio null sink, Qt's offscreen
# platform, and the fonts the tests were written with (scripts/fonts.conf),
# whatever the desktop prefers. Every process it starts is ended and the
# folder removed on exit.
# Usage: scripts/headless.sh command [arguments...]
# DUDERUD_DESKTOP_FONTS=1 keeps the caller's font configuration instead
# (FONTCONFIG_FILE), to try the suite against another desktop's fonts.
set -euo pipefail

if [ "${1:-}" != "--inside" ]; then
  session=$(mktemp -d "${TMPDIR:-/tmp}/duderud-session.XXXXXX")
  cleanup() {
    # Daemons detach from the session; find them by the folder in their environment.
    for env in /proc/[0-9]*/environ; do
      if grep -qzF "XDG_RUNTIME_DIR=$session/runtime" "$env" 2>/dev/null; then
        pid=${env#/proc/}; pid=${pid%/environ}
        kill "$pid" 2>/dev/null || true
      fi
    done
    rm -rf "$session"
  }
  trap cleanup EXIT
  mkdir -p "$session/home" "$session/data" "$session/config" "$session/state" \
           "$session/cache" "$session/runtime"
  chmod 700 "$session/runtime"
  if [ "${DUDERUD_DESKTOP_FONTS:-}" != 1 ]; then
    export FONTCONFIG_FILE="$(cd "$(dirname "$0")" && pwd)/fonts.conf"
  fi
  set +e
  env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY -u WAYLAND_DISPLAY \
    HOME="$session/home" XDG_DATA_HOME="$session/data" XDG_CONFIG_HOME="$session/config" \
    XDG_STATE_HOME="$session/state" XDG_CACHE_HOME="$session/cache" \
    XDG_RUNTIME_DIR="$session/runtime" TMPDIR="$session" \
    QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" \
    dbus-run-session -- bash "$0" --inside "$@"
  rc=$?
  set -e
  exit $rc
fi
shift

trap 'pulseaudio --kill 2>/dev/null || true' EXIT

# The Secret Service: a login keyring created and unlocked with a throw-away
# password (an empty one leaves the daemon without a login collection).
if command -v gnome-keyring-daemon >/dev/null; then
  eval "$(printf 'headless' | gnome-keyring-daemon --unlock --components=secrets --daemonize 2>/dev/null)" || true
  export GNOME_KEYRING_CONTROL
fi

# Speech output goes to a null sink.
if command -v pulseaudio >/dev/null; then
  pulseaudio --daemonize=yes --exit-idle-time=-1 --disallow-exit -n \
    --load="module-null-sink sink_name=null" --load=module-native-protocol-unix \
    >/dev/null 2>&1 || true
fi

"$@"
