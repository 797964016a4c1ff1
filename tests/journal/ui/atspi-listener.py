#!/usr/bin/python3
# A screen reader's ears on the accessibility bus, for the tests of keys
# typed while one listens: a keystroke listener for every key under every set
# of modifiers, leaving each key to the program, and listeners for the focus,
# window and showing events screen readers follow. Each key it hears goes to
# the log, one a line, after a line "listening" once it is registered.
# Needs python3-gi and gir1.2-atspi-2.0, and the accessibility bus started
# on the session bus.
# Usage: atspi-listener.py LOG
import sys

import gi

gi.require_version('Atspi', '2.0')
from gi.repository import Atspi

log = open(sys.argv[1], 'a', buffering=1)


def heard_key(event):
    pressed = event.type == Atspi.EventType.KEY_PRESSED_EVENT
    log.write('key %s %s\n' % ('press' if pressed else 'release', event.event_string))
    # The key goes on to the program.
    return False


def heard(event):
    return False


keys = Atspi.DeviceListener.new(heard_key)
for modifiers in range(16):
    Atspi.register_keystroke_listener(keys, None, modifiers,
                                      Atspi.KeyEventType.PRESSED | Atspi.KeyEventType.RELEASED,
                                      Atspi.KeyListenerSyncType.NOSYNC)
events = Atspi.EventListener.new(heard)
for kind in ('object:state-changed:focused', 'window:activate', 'object:state-changed:showing'):
    events.register(kind)
log.write('listening\n')
Atspi.event_main()
