// SPDX-License-Identifier: MIT
// How the window system reports a key that is held down.
//
// A held key repeats. Wayland's repeat is made by Qt on the client's side and marked as
// such. The X server, by default, sends a held key as release-press pairs with one
// timestamp, which Qt can mark only when the press has already arrived; but it can be
// asked (XKB's "detectable auto-repeat") to send repeats as presses alone, so that every
// release it sends is a real one.
#pragma once

namespace platform {

// Asks the window system, once, to send no release for a held key's repeats. True when
// every release that arrives from now on is real: X11 granted the request, or the window
// system marks its repeats (Wayland, offscreen). False on an X server without XKB.
bool ReleasesAreReal();

} // namespace platform
