// SPDX-License-Identifier: MIT
#include "platform/Component.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace platform {

// Turns a component's properties into a line-based text and applies such a text back to a
// component. Published properties travel as strings through their own getters and setters, while
// binary ones pass through a memory stream and are stored as hexadecimal digits. Writing and
// reading each ask the component afresh for both kinds, so a stored name is matched against what
// the component declares at that moment. The ownership tree is kept here too: a component enters
// its owner's list when constructed and leaves it when destroyed.
void TMemoryStream::WriteBuffer(const void* data, std::size_t count) {
    auto* bytes = static_cast<const std::uint8_t*>(data);
    // Grows only when the write passes the end: with 8 bytes held and position 2, writing 4 keeps
    // the size at 8 and moves the position to 6.
    if (position_ + count > bytes_.size()) bytes_.resize(position_ + count);
    std::copy(bytes, bytes + count, bytes_.begin() + static_cast<std::ptrdiff_t>(position_));
    position_ += count;
}

void TMemoryStream::ReadBuffer(void* data, std::size_t count) {
    if (count > Remaining()) throw EReadError("Stream read error");
    std::memcpy(data, bytes_.data() + position_, count);
    position_ += count;
}

void TFiler::DefineBinaryProperty(std::string name, std::function<void(TMemoryStream&)> read,
                                  std::function<void(TMemoryStream&)> write, bool hasData) {
    // The handlers are only stored here and run later, so whatever they capture must live until
    // the write or read is over.
    properties_.push_back({std::move(name), std::move(read), std::move(write), hasData});
}

TComponent::TComponent(TComponent* owner) : owner_(owner) {
    if (owner_) {
        // The owner will delete this pointer, so the component must come from new unless it is
        // destroyed before its owner.
        owner_->owned_.push_back(this);
        designing_ = owner_->designing_;
    }
}

TComponent::~TComponent() {
    while (!owned_.empty()) {
        TComponent* last = owned_.back();
        owned_.pop_back();
        // The child is already off the list, and clearing its owner stops its destructor from
        // searching that list again.
        last->owner_ = nullptr;
        delete last;
    }
    // A component deleted directly leaves its owner's list, or the owner would delete it a second
    // time.
    if (owner_) std::erase(owner_->owned_, this);
}

void TComponent::DefineProperties(TFiler&) {}

std::string BytesToHex(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 0xF]);
    }
    return hex;
}

std::vector<std::uint8_t> HexToBytes(const std::string& hex) {
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    // An even length also keeps hex[i + 1] inside the string below.
    if (hex.size() % 2 != 0) throw EReadError("Invalid binary value: odd number of digits");
    std::vector<std::uint8_t> bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0) throw EReadError("Invalid binary value: not a hex digit");
        // The high digit comes first: "2F" gives 2 * 16 + 15 = 47.
        bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return bytes;
}

std::string WriteComponent(TComponent& component) {
    std::ostringstream out;
    out << "object " << component.Name() << ": " << component.ClassName() << "\n";
    for (const TPublishedProperty& p : component.PublishedProperties()) {
        std::string value = p.get();
        // The comparison is between texts, so a default must be spelled exactly as the getter
        // spells it. Reading does not reset an omitted property; it keeps the value the component
        // already has.
        if (p.storageDefault && *p.storageDefault == value) continue;
        out << "  " << p.name << " = " << value << "\n";
    }
    TFiler filer;
    component.DefineProperties(filer);
    for (const TBinaryProperty& p : filer.Properties()) {
        if (!p.hasData) continue;
        TMemoryStream stream;
        p.write(stream);
        out << "  " << p.name << " = {" << BytesToHex(stream.Bytes()) << "}\n";
    }
    out << "end\n";
    return out.str();
}

namespace {
std::string Trim(const std::string& s) {
    // Stripping the carriage return lets text with CRLF line ends read the same, since getline
    // removes only the newline.
    auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// Leaves the loading state however reading ends.
struct LoadingScope {
    TComponent& component;
    explicit LoadingScope(TComponent& c) : component(c) { component.SetLoading(true); }
    ~LoadingScope() { component.SetLoading(false); }
};
} // namespace

void ReadComponent(TComponent& component, const std::string& stored) {
    std::istringstream in(stored);
    std::string line;
    bool inObject = false, ended = false;
    // Set before the properties are requested, so the component already sees itself as loading
    // while it declares them.
    LoadingScope loading(component);
    auto published = component.PublishedProperties();
    TFiler filer;
    component.DefineProperties(filer);

    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty()) continue;
        if (!inObject) {
            if (line.rfind("object ", 0) != 0)
                throw EReadError("Stored form must begin with 'object'");
            inObject = true;
            continue;
        }
        if (line == "end") {
            ended = true;
            break;
        }
        // The first '=' splits the line, so "Caption = a=b" gives the value "a=b".
        auto eq = line.find('=');
        if (eq == std::string::npos) throw EReadError("Stored line without '=': " + line);
        std::string name = Trim(line.substr(0, eq));
        std::string value = Trim(line.substr(eq + 1));
        auto p = std::find_if(published.begin(), published.end(),
                              [&](const TPublishedProperty& q) { return q.name == name; });
        if (p != published.end()) {
            p->set(value);
            continue;
        }
        auto b = std::find_if(filer.Properties().begin(), filer.Properties().end(),
                              [&](const TBinaryProperty& q) { return q.name == name; });
        if (b == filer.Properties().end()) throw EReadError("Unknown property: " + name);
        // The length test keeps a lone "{" from reaching the subtraction below; "{}" passes and
        // gives an empty stream.
        if (value.size() < 2 || value.front() != '{' || value.back() != '}')
            throw EReadError("Binary value must stand between braces: " + name);
        TMemoryStream stream(HexToBytes(value.substr(1, value.size() - 2)));
        b->read(stream);
    }
    // Empty or truncated text is caught only here, after any complete lines were applied.
    if (!ended) throw EReadError("Stored form ends without 'end'");
}

} // namespace platform
