// SPDX-License-Identifier: MIT
#include "platform/qt/KeyboardState.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <xcb/xcb.h>
// xkb.h names a field "explicit", a C++ keyword: renamed for the one include.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit

namespace platform {

bool ReleasesAreReal() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Qt's offscreen platform answers as X11 too, without a connection.
    if (!x11 || !x11->connection()) return true;
    // The flag belongs to the connection, which is Qt's for the whole program: asking again
    // changes nothing.
    static const bool granted = [connection = x11->connection()] {
        xcb_xkb_use_extension_reply_t* use = xcb_xkb_use_extension_reply(
            connection, xcb_xkb_use_extension(connection, 1, 0), nullptr);
        const bool hasXkb = use && use->supported;
        std::free(use);
        if (!hasXkb) return false;
        constexpr std::uint32_t detectable = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
        xcb_xkb_per_client_flags_reply_t* flags = xcb_xkb_per_client_flags_reply(
            connection,
            xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, detectable, detectable, 0,
                                     0, 0),
            nullptr);
        const bool on = flags && (flags->value & detectable);
        std::free(flags);
        return on;
    }();
    return granted;
}

} // namespace platform
