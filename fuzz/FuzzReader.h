// The fields of a fuzzer's input, read from the front one after another; a field past the end
// reads 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zmfuzz {

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t U8() { return at_ < size_ ? data_[at_++] : 0; }
    int8_t S8() { return static_cast<int8_t>(U8()); }
    uint16_t U16() { return static_cast<uint16_t>(U8() | U8() << 8); }
    int32_t S32() { return static_cast<int32_t>(U16() | static_cast<uint32_t>(U16()) << 16); }
    double F64() {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(U8()) << (8 * i);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    bool done() const { return at_ >= size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace zmfuzz
