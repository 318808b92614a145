// SPDX-License-Identifier: MIT
// The message pump: runs the handler of every pending event of the application, then
// returns. Long blocking work on the user-interface thread calls it to stay responsive.
#pragma once

namespace platform {
void PumpMessages();
}
