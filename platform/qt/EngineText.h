// SPDX-License-Identifier: MIT
// The one crossing between the windows' Unicode text and the engine's 8-bit byte strings.
#pragma once

#include <QString>
#include <string>

namespace platform {

// No table entry has this byte, so a character that Latin-1 cannot hold is dropped by
// translation instead of turning into some table character.
inline constexpr char UnmappableByte = '\x1A';

// Latin-1 characters keep their byte; every other character becomes UnmappableByte.
std::string ToEngineText(const QString& text);
QString FromEngineText(const std::string& text);

} // namespace platform
