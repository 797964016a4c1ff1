#!/usr/bin/env bash
# Runs a test program in a session of its own whose login keyring is locked,
# so that the Secret Service refuses to store a password, as it does for a
# keyring without a collection to put it in. The session's bus, keyring and
# folders are its own: the other tests keep their unlocked keyring.
# Usage: locked-keychain.sh program [arguments...]
set -euo pipefail
session=$(mktemp -d "${TMPDIR:-/tmp}/duderud-locked.XXXXXX")
trap 'rm -rf "$session"' EXIT
mkdir -m 700 "$session/runtime"
mkdir "$session/data"
export XDG_RUNTIME_DIR="$session/runtime" XDG_DATA_HOME="$session/data"
unset GNOME_KEYRING_CONTROL
dbus-run-session -- bash -c '
  eval "$(printf headless | gnome-keyring-daemon --unlock --components=secrets --daemonize)"
  gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets \
    --method org.freedesktop.Secret.Service.Lock \
    "[\"/org/freedesktop/secrets/collection/login\"]" >/dev/null
  DUDERUD_KEYCHAIN_LOCKED=1 "$@"
' locked-keychain "$@"
