#!/usr/bin/env bash
# Remakes the pictures of the user guide (resources/guide/pictures/): the real
# program showing a generated journal of twelve years, on a private X server
# (Xvfb) with a private HOME, driven with xdotool. Each picture is one window,
# the journal window or a dialog, cropped to it. The program runs under
# en_US.UTF-8, as a person's desktop does: lists sort and dates read as they
# do for a reader of the guide (under C.UTF-8, AC10 would sort before AC2).
# Usage: scripts/guide-screenshots.sh [build-dir] [picture-dir]   (the build
# must hold src/app/duderud and bench/make_journal: configure with
# -DDUDERUD_BUILD_BENCH=ON; the pictures go into resources/guide/pictures/
# unless another folder is given)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
out=${2:-"$root/resources/guide/pictures"}
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "guide-screenshots: $tool is missing" >&2; exit 1; }
done
if ! locale -a | grep -qix 'en_US\.utf-\?8'; then
  echo "guide-screenshots: the en_US.UTF-8 locale is missing (scripts/install-deps.sh makes it)" >&2
  exit 1
fi

session=$(mktemp -d "${TMPDIR:-/tmp}/duderud-guide.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$session"
}
trap cleanup EXIT

mkdir -p "$session/home" "$session/runtime" "$out"
chmod 700 "$session/runtime"
export HOME="$session/home" XDG_RUNTIME_DIR="$session/runtime"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config"
export XDG_STATE_HOME="$HOME/.local/state" XDG_CACHE_HOME="$HOME/.cache"
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
unset LANGUAGE
export QT_QPA_PLATFORM=xcb LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8

"$build/bench/make_journal" 12 "$XDG_DATA_HOME/TesslyWren/Duderud.REvudorer" >/dev/null

Xvfb -displayfd 3 -nolisten tcp -screen 0 1200x800x24 3>"$session/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  [ -s "$session/display" ] && break
  sleep 0.2
done
export DISPLAY=":$(head -n 1 "$session/display")"

"$build/src/app/duderud" &
pids+=($!)
main=$(timeout 60 xdotool search --sync --onlyvisible --name "Tessly Duderud" | head -n 1)
xdotool windowmove --sync "$main" 0 0 windowsize --sync "$main" 1100 720
sleep 3

# shoot <window> <file>: writes the window as a PNG of fewer than 300 KB.
shoot() {
  import -window "$1" -strip "$out/$2"
  if [ "$(stat -c %s "$out/$2")" -ge 300000 ]; then
    import -window "$1" -strip -colors 256 "PNG8:$out/$2"
  fi
  echo "guide-screenshots: wrote $out/$2"
}
# keys <key>...: types into the journal window; "click:X" clicks the menu bar
# X pixels from the window's left edge instead.
keys() {
  xdotool windowfocus --sync "$main"
  for key in "$@"; do
    case $key in
      click:*) xdotool mousemove --window "$main" "${key#click:}" 8 click 1 ;;
      *) xdotool key --clearmodifiers "$key" ;;
    esac
    sleep 0.5
  done
}
# dialog <title> <file> <key>...: opens a window with the keys, shoots it and
# closes it with Escape.
dialog() {
  local title=$1 file=$2
  shift 2
  keys "$@"
  local id
  id=$(timeout 20 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1)
  sleep 1.5
  shoot "$id" "$file"
  xdotool windowfocus --sync "$id" key Escape
  sleep 1
}

shoot "$main" journal-window.png
keys ctrl+alt+5
sleep 2
shoot "$main" month-view.png
keys ctrl+alt+3
sleep 1
dialog "Find" find.png ctrl+f
dialog "Find and Replace" find-replace.png ctrl+alt+f
# A menu opened with Alt and its letter; the item chosen by its underlined
# letter, which stays the same when items are added around it.
dialog "Go to Date" goto.png alt+v g
dialog "Acronyms" acronyms.png alt+e n
dialog "Field Names" field-names.png alt+i n
dialog "Preferences" preferences.png ctrl+comma
