// SPDX-License-Identifier: MIT
// A small component model: ownership, a name, the loading and designing states, and the
// streaming of published properties and of declared binary properties.
//
// A stored component is a text, one property a line, in the order the component publishes
// them:
//
//     object ToneGen1: TToneGen
//       Frequency = 800
//       Loop = True
//       AMArrayData = {07000000...}
//     end
//
// A published property is written only when it differs from its storage default (or
// always, when it has none); binary properties follow, as hexadecimal bytes. Reading
// applies the lines in the same order with the component in the loading state.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// A stored value or stream that cannot be read.
class EReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An in-memory byte stream, read and written from a position.
class TMemoryStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

    void WriteBuffer(const void* data, std::size_t count);
    // Reads exactly count bytes or throws EReadError, having consumed nothing.
    void ReadBuffer(void* data, std::size_t count);

    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    std::size_t Remaining() const { return bytes_.size() - position_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

struct TPublishedProperty {
    std::string name;
    std::function<std::string()> get;
    std::function<void(const std::string&)> set; // throws EReadError on a bad value
    std::optional<std::string> storageDefault;   // none: always stored
};

struct TBinaryProperty {
    std::string name;
    std::function<void(TMemoryStream&)> read;
    std::function<void(TMemoryStream&)> write;
    bool hasData = true;
};

// Collects the binary properties that a component declares.
class TFiler {
public:
    void DefineBinaryProperty(std::string name, std::function<void(TMemoryStream&)> read,
                              std::function<void(TMemoryStream&)> write, bool hasData);
    const std::vector<TBinaryProperty>& Properties() const { return properties_; }

private:
    std::vector<TBinaryProperty> properties_;
};

class TComponent {
public:
    explicit TComponent(TComponent* owner);
    virtual ~TComponent(); // destroys the components it owns, last owned first
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    virtual std::string ClassName() const { return "TComponent"; }

    bool Loading() const { return loading_; }
    // Designing is inherited from the owner at construction, as a designer hosts a whole form.
    bool Designing() const { return designing_; }
    void SetDesigning(bool designing) { designing_ = designing; }

    virtual std::vector<TPublishedProperty> PublishedProperties() { return {}; }
    virtual void DefineProperties(TFiler& filer);

    void SetLoading(bool loading) { loading_ = loading; }

private:
    TComponent* owner_;
    std::vector<TComponent*> owned_;
    std::string name_;
    bool loading_ = false;
    bool designing_ = false;
};

// Writes the component's stored form.
std::string WriteComponent(TComponent& component);
// Applies a stored form to the component in the loading state. Throws EReadError for a
// text that is not a stored form, an unknown property or a bad value; the properties read
// before the fault stay applied.
void ReadComponent(TComponent& component, const std::string& stored);

std::string BytesToHex(const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> HexToBytes(const std::string& hex); // throws EReadError

} // namespace platform
