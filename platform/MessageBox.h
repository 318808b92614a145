// SPDX-License-Identifier: MIT
// The message box. Only the tone generator's range message uses it, and only while a
// component is being designed; the running program never shows one.
#pragma once

#include <functional>
#include <string>

namespace platform {

inline constexpr unsigned MB_ICONERROR = 0x10;

using MessageBoxHandler =
    std::function<void(const std::string& text, const std::string& caption, unsigned style)>;

// Shows a modal message and returns when it is closed. Without a handler installed the
// message goes to standard error, since a designer host installs its own.
void MessageBoxA(const std::string& text, const std::string& caption, unsigned style);
void InstallMessageBox(MessageBoxHandler handler);

} // namespace platform
