// SPDX-License-Identifier: MIT
// The keys the sending tab keys with beyond the keyboard's own (Z/X and [/] as paddles, any
// key as a straight key): those of a USB key adapter, which in keyboard mode sends Left
// Ctrl for the straight key and the dot paddle and Right Ctrl for the dash paddle. Each
// can be another key, chosen by pressing it; the choice is kept between sessions in the
// course's settings (~/.config/quivel/curso.conf), apart from the progress file.
#pragma once

#include "platform/qt/KeySide.h"

namespace curso {

struct SendingKeys {
    platform::KeyChoice dot{Qt::Key_Control, platform::KeySide::Left};
    platform::KeyChoice dash{Qt::Key_Control, platform::KeySide::Right};
    platform::KeyChoice straight{Qt::Key_Control, platform::KeySide::Left};
    bool operator==(const SendingKeys&) const = default;
};

// The keys kept, the defaults for any not kept or not readable.
SendingKeys LoadSendingKeys();
void SaveSendingKeys(const SendingKeys& keys);

} // namespace curso
