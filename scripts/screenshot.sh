#!/usr/bin/env bash
# Makes docs/screenshots/journal.png: Duderud showing a generated journal of
# twelve years in view mode 3 (today's date in every year), on a private X
# server (Xvfb) with a private HOME, so nothing of the user's own journal or
# settings is read or written.
# Usage: scripts/screenshot.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-screenshot"}
out="$root/docs/screenshots/journal.png"

bash "$root/scripts/install-deps.sh"
# The X server, a tool that waits for the window, and one that captures it.
tools=(xvfb xauth xdotool imagemagick)
missing=()
for p in "${tools[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "screenshot: missing packages (run as root to install): ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

bash "$root/scripts/build.sh" --target duderud --target make_journal "$build" \
  -DDUDERUD_BUILD_BENCH=ON

session=$(mktemp -d "${TMPDIR:-/tmp}/duderud-screenshot.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$session"
}
trap cleanup EXIT

mkdir -p "$session/home" "$session/runtime"
chmod 700 "$session/runtime"
export HOME="$session/home" XDG_RUNTIME_DIR="$session/runtime"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config"
export XDG_STATE_HOME="$HOME/.local/state" XDG_CACHE_HOME="$HOME/.cache"
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb LANG=C.UTF-8

"$build/bench/make_journal" 12 "$XDG_DATA_HOME/TesslyWren/Duderud.REvudorer"

# Xvfb writes the number of the display it took to the given descriptor.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1440x900x24 3>"$session/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  [ -s "$session/display" ] && break
  sleep 0.2
done
export DISPLAY=":$(head -n 1 "$session/display")"

"$build/src/app/duderud" &
pids+=($!)
window=$(timeout 60 xdotool search --sync --onlyvisible --name "Tessly Duderud" | head -n 1)
# Let the list lay itself out and draw after the window appears.
sleep 3
mkdir -p "$(dirname "$out")"
import -window "$window" "$out"
echo "screenshot: wrote $out"
