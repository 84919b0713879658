#pragma once
#include <cstdint>
#include <cstring>
#include <string>

namespace kv {

// Reads a command's parameter block: 32-bit little-endian words, bytes, and
// inline NUL-terminated strings, packed without gaps. A missing block reads as zeros.
class KVParams {
public:
    explicit KVParams(const void* in) : p_(static_cast<const uint8_t*>(in)) {}

    int32_t Int() {
        if (!p_) return 0;
        const uint32_t v = static_cast<uint32_t>(p_[0]) | (static_cast<uint32_t>(p_[1]) << 8) |
                           (static_cast<uint32_t>(p_[2]) << 16) | (static_cast<uint32_t>(p_[3]) << 24);
        p_ += 4;
        return static_cast<int32_t>(v);
    }
    uint8_t Byte() { return p_ ? *p_++ : 0; }
    std::string Str() {
        if (!p_) return {};
        const char* s = reinterpret_cast<const char*>(p_);
        const size_t n = std::strlen(s);
        p_ += n + 1;
        return std::string(s, n);
    }

private:
    const uint8_t* p_;
};

}  // namespace kv
