// SPDX-License-Identifier: MIT
#include "platform/qt/EngineText.h"

#include <QList>

namespace platform {

std::string ToEngineText(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (char32_t c : text.toUcs4()) // whole code points: an emoji is one character, not two
        bytes.push_back(c <= 0xFF ? static_cast<char>(static_cast<unsigned char>(c))
                                  : UnmappableByte);
    return bytes;
}

QString FromEngineText(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace platform
