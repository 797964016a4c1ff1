#!/usr/bin/env bash
# Runs a command with a screen reader listening, as a person who uses one
# runs the program: a session bus of its own with the accessibility bus on
# it, a listener registered there for every key as screen readers register
# (atspi-listener.py), and Qt's accessibility bridge switched on, which then
# hands each key to the listeners and delivers it to the program once they
# have answered. Fails when the listener heard no key: then none passed the
# bridge.
# Usage: screen-reader.sh python bus-launcher command [arguments...]
set -euo pipefail
if [ "${DUDERUD_SCREEN_READER_BUS:-}" != 1 ]; then
  export DUDERUD_SCREEN_READER_BUS=1
  exec dbus-run-session -- bash "$0" "$@"
fi
python=$1
launcher=$2
shift 2
log=$(mktemp "${TMPDIR:-/tmp}/duderud-listener.XXXXXX")
pids=()
finish() {
  [ ${#pids[@]} -eq 0 ] || kill "${pids[@]}" 2>/dev/null || true
  rm -f "$log"
}
trap finish EXIT
"$launcher" --launch-immediately &
pids+=($!)
"$python" "$(dirname "$0")/atspi-listener.py" "$log" &
pids+=($!)
# The listener says when it has registered.
for _ in $(seq 600); do
  grep -qx listening "$log" && break
  kill -0 "${pids[1]}" 2>/dev/null || break
  sleep 0.1
done
if ! grep -qx listening "$log"; then
  echo "screen-reader.sh: the listener did not register" >&2
  exit 1
fi
status=0
# Under the sanitizers (scripts/sanitize.sh) leaks are not counted here: Qt's
# bridge loses the copy of a key it holds while the window the key was for
# (a menu, an alert) goes away before the listeners answer. The same tests
# run without the bridge in the other X11 entries, where every leak counts;
# memory errors count here too.
if [ -n "${ASAN_OPTIONS:-}" ]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
fi
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$@" || status=$?
heard=$(grep -c '^key press' "$log" || true)
echo "screen-reader.sh: the listener heard $heard key presses"
if [ "$heard" -eq 0 ]; then
  echo "screen-reader.sh: no key passed the accessibility bridge" >&2
  exit 1
fi
exit $status
