// The X server's atom of a name, for the tests that ask an X server
// themselves through xcb (each such test program links libxcb).
#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

// The atom named `name` on `connection`, made when the server has none yet;
// XCB_ATOM_NONE when the server does not answer.
inline xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}
