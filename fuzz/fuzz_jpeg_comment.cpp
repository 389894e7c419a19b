// Arbitrary bytes as a JPEG picture whose comment is looked for. The copy is
// exactly as long as the input, so the address sanitizer flags any read or
// write past it; the result must be null, the library's empty text, or a
// NUL-terminated text inside the copy.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "frames/jpeg_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::unique_ptr<uint8_t[]> picture(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(picture.get(), data, size);
    const char* begin = reinterpret_cast<const char*>(picture.get());

    char* text = jpeg_find_comment(picture.get(), static_cast<int>(size));
    if (text && *text != '\0') {
        if (text < begin || text >= begin + size) __builtin_trap();
        if (!std::memchr(text, 0, static_cast<size_t>(begin + size - text))) __builtin_trap();
    }
    // Only bytes set to NUL (comment terminators) may differ from the input.
    for (size_t i = 0; i < size; ++i) {
        if (picture[i] != data[i] && picture[i] != 0) __builtin_trap();
    }
    return 0;
}
