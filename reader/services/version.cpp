// The library's version text, "<product version> (<build>)". Linux shared
// objects carry no version resources, so both parts come from the build
// (zef_version.h, generated from the top-level CMakeLists.txt).
#include <cstring>

#include "zef_version.h"
#include "zefreader.h"

extern "C" int zefReader_version(char* dst, unsigned int len) {
    const char* product = ZEF_PRODUCT_VERSION;
    const char* build = ZEF_BUILD_NUMBER;
    size_t product_len = std::strlen(product);
    size_t build_len = std::strlen(build);
    // An empty part stands for a missing one; a zero-length buffer cannot
    // even hold the terminating NUL.
    if (!dst || len == 0 || product_len == 0 || build_len == 0) return 0;

    if (product_len + build_len + 4 < len) {
        std::memcpy(dst, product, product_len);
        std::memcpy(dst + product_len, " (", 2);
        std::memcpy(dst + product_len + 2, build, build_len);
        std::memcpy(dst + product_len + 2 + build_len, ")", 2);  // with its NUL
        return static_cast<int>(product_len + build_len + 3);
    }
    size_t n = product_len < len ? product_len : len - 1;
    std::memcpy(dst, product, n);
    dst[n] = '\0';
    return static_cast<int>(n);
}
