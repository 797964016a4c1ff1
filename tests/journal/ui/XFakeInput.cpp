#include "XFakeInput.h"

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <sys/uio.h>

#include <cstdlib>

namespace {

// The request as the protocol lays it out; the library fills in the
// opcodes and the length.
struct FakeInputRequest {
    uint8_t majorOpcode;
    uint8_t minorOpcode;
    uint16_t length;
    uint8_t type;
    uint8_t detail;
    uint8_t pad0[2];
    uint32_t time;
    xcb_window_t root;
    uint8_t pad1[8];
    int16_t rootX;
    int16_t rootY;
    uint8_t pad2[7];
    uint8_t deviceId;
};
static_assert(sizeof(FakeInputRequest) == 36);

xcb_extension_t s_xtest = {"XTEST", 0};
constexpr uint8_t kFakeInputOpcode = 2;

} // namespace

bool HasFakeInput(xcb_connection_t* connection) {
    if (!connection || xcb_connection_has_error(connection))
        return false;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &s_xtest);
    return extension && extension->present;
}

void FakeInput(xcb_connection_t* connection, uint8_t type, uint8_t detail, int16_t x, int16_t y,
               uint32_t delay) {
    FakeInputRequest request{};
    request.type = type;
    request.detail = detail;
    // The protocol's time is a delay: none is XCB_CURRENT_TIME.
    request.time = delay;
    // No root window: the one of the screen the pointer is on.
    request.root = XCB_WINDOW_NONE;
    request.rootX = x;
    request.rootY = y;
    xcb_protocol_request_t protocol{};
    protocol.count = 2;
    protocol.ext = &s_xtest;
    protocol.opcode = kFakeInputOpcode;
    protocol.isvoid = 1;
    iovec parts[4]{};
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof request;
    parts[3].iov_base = nullptr;
    parts[3].iov_len = 0;
    xcb_send_request(connection, 0, parts + 2, &protocol);
}

void WaitForFakeInput(xcb_connection_t* connection) {
    // A round trip: the server answers after the requests before it.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}
