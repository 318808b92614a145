// SPDX-License-Identifier: MIT
#include "platform/MessageBox.h"

#include <cstdio>

namespace platform {

namespace {
MessageBoxHandler& Handler() {
    // Built on first call, so installing a handler works even during another file's static
    // initialisation.
    static MessageBoxHandler handler;
    return handler;
}
} // namespace

void MessageBoxA(const std::string& text, const std::string& caption, unsigned style) {
    if (Handler()) {
        Handler()(text, caption, style);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

void InstallMessageBox(MessageBoxHandler handler) {
    // Replaces any earlier handler; an empty one makes messages go to standard error again.
    Handler() = std::move(handler);
}

} // namespace platform
