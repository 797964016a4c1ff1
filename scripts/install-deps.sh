#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Duderud needs.
# Only what is missing is installed; everything comes from Debian's own archive.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build ccache pkg-config clang
  # Qt 6.4 and the system libraries the platform layer wraps
  qt6-base-dev qt6-base-dev-tools
  libexpat1-dev libsecret-1-dev libcrypt-dev nettle-dev libheif-dev libjpeg-dev libpng-dev libtiff-dev libhunspell-dev hunspell-en-us
  flite1-dev libpulse-dev libfontconfig-dev
  # the characters a key types under the keyboard's layout (the window
  # cycle's key above Tab)
  libxkbcommon-dev
  qt6-image-formats-plugins qt6-pdf-dev
  # tests, benchmarks, fuzzing
  libgtest-dev libgmock-dev libbenchmark-dev libpugixml-dev
  # libxml2, the conforming XML parser the journal reader's readings are held against
  libxml2-dev
  # the printed PDFs read back as text and pictures
  poppler-utils
  # user input queued as the window system delivers it (the animations' blocking run)
  qt6-base-private-dev
  # the headless session the tests run in, and a keyboard's presses sent
  # through the X server (the window cycle's keys)
  dbus dbus-x11 gnome-keyring libsecret-tools libglib2.0-bin pulseaudio xvfb xauth xdotool
  # the screen caught as a picture (the guide's pictures, the alerts' screenshots)
  imagemagick
  fonts-dejavu-core procps
  # a window manager on that display, for the tests of window placement, and
  # the X client library those tests ask which window has the keyboard
  openbox libxcb1-dev
  # another keyboard layout set on the tests' display (dead keys composing)
  x11-xkb-utils
  # the accessibility bus and a listener registered on it as a screen reader
  # registers, for the tests of keys that pass through Qt's accessibility
  # bridge
  at-spi2-core python3-gi gir1.2-atspi-2.0
  # a family whose only heavy face is "Demi" (the font tests' bold search)
  fonts-urw-base35
  # Thai cut into words (Qt's word boundaries ask libthai) with a Thai
  # dictionary for the spelling tests, Devanagari with a Hindi dictionary
  # for the Hindi screenshots, and a Turkish dictionary, whose words are
  # written with the straight apostrophe, for the spelling tests
  libthai0 hunspell-th fonts-lohit-deva hunspell-hi hunspell-tr
  # the desktop entry's check at install time
  desktop-file-utils
  # the opener every link and web command hands its address to
  xdg-utils
  # the locale the guide's pictures are made under (made below)
  locales
)

# Another package tool may be running, as a desktop's automatic updates do
# after it starts: apt refuses at once while that tool holds apt's locks. The
# script waits for them instead (half an hour at most), and says what it
# waits for. apt-get install waits for the package system's lock itself when
# given a time; apt-get update has no such wait for the lists' lock, so it
# is tried again once that lock is free.
lock_wait=1800
install_locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/cache/apt/archives/lock)
lists_lock=/var/lib/apt/lists/lock

# The command and process that hold one of the lock files named; empty when
# none does.
lock_holder() {
  lslocks -n -o PID,COMMAND,PATH 2>/dev/null |
    awk -v paths="$*" 'BEGIN { n = split(paths, p, " "); for (i = 1; i <= n; i++) wanted[p[i]] = 1 }
                       ($NF in wanted) { print $2 " (process " $1 ")"; exit }'
}

# Waits while another process holds one of the lock files named, saying so
# at first and every half minute.
wait_for_locks() {
  local holder start=$SECONDS told=-30
  while holder=$(lock_holder "$@") && [ -n "$holder" ]; do
    local waited=$((SECONDS - start))
    if [ "$waited" -ge "$lock_wait" ]; then
      echo "install-deps: $holder still holds apt's lock after $((lock_wait / 60)) minutes" >&2
      return 1
    fi
    if [ $((waited - told)) -ge 30 ]; then
      echo "install-deps: waiting for $holder, another package tool, to finish (${waited} s)"
      told=$waited
    fi
    sleep 1
  done
}

update_lists() {
  local start=$SECONDS
  while :; do
    wait_for_locks "$lists_lock"
    if apt-get update -q; then
      return 0
    fi
    # Taken again between the wait and apt-get's own try: wait once more.
    if [ -z "$(lock_holder "$lists_lock")" ] || [ $((SECONDS - start)) -ge "$lock_wait" ]; then
      return 1
    fi
  done
}

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
elif [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages (run as root to install): ${missing[*]}" >&2
  exit 1
else
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  update_lists
  wait_for_locks "${install_locks[@]}"
  apt-get -o DPkg::Lock::Timeout="$lock_wait" install -y -q --no-install-recommends "${missing[@]}"
fi

# en_US.UTF-8, which scripts/guide-screenshots.sh runs the program under
# (building, testing and running need no locale of their own). It is added
# to the machine's list and made alone: the locales made before are kept.
if locale -a | grep -qix 'en_US\.utf-\?8'; then
  :
elif [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: the en_US.UTF-8 locale is missing (run as root to make it)" >&2
else
  echo "install-deps: making the en_US.UTF-8 locale"
  if grep -q '^# *en_US\.UTF-8 UTF-8' /etc/locale.gen; then
    sed -i 's/^# *\(en_US\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  elif ! grep -q '^en_US\.UTF-8 UTF-8' /etc/locale.gen; then
    echo 'en_US.UTF-8 UTF-8' >> /etc/locale.gen
  fi
  locale-gen --keep-existing
fi
