// Prints how the linked ICU's UTS #46 data maps each code point, one line per code point whose
// result is not the code point itself: "<hex> D" (disallowed), "<hex> I" (ignored) or
// "<hex> M <hex> <hex>..." (mapped), plus "<hex> U" for code points ICU knows as unassigned.
// Input to generate_uts46_updates.py; not part of the build.
#include <cstdio>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>

int main() {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* uts46 = unorm2_getInstance(nullptr, "uts46", UNORM2_COMPOSE, &status);
    if (U_FAILURE(status)) return 1;
    std::printf("# ICU %s, Unicode %s\n", U_ICU_VERSION, U_UNICODE_VERSION);
    for (UChar32 cp = 0x80; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        UChar in[2];
        int32_t in_length = 0;
        UBool error = false;
        U16_APPEND(in, in_length, 2, cp, error);
        UChar out[64];
        status = U_ZERO_ERROR;
        const int32_t length = unorm2_normalize(uts46, in, in_length, out, 64, &status);
        if (U_FAILURE(status)) return 2;
        if (u_charType(cp) == U_UNASSIGNED) {
            std::printf("%X U\n", cp);
            continue;
        }
        if (length == in_length && out[0] == in[0] && (length == 1 || out[1] == in[1])) continue;
        if (length == 0) {
            std::printf("%X I\n", cp);
            continue;
        }
        bool disallowed = false;
        for (int32_t i = 0; i < length; ++i)
            disallowed |= out[i] == 0xFFFD;
        if (disallowed && cp != 0xFFFD) {
            std::printf("%X D\n", cp);
            continue;
        }
        std::printf("%X M", cp);
        for (int32_t i = 0; i < length;) {
            UChar32 c;
            U16_NEXT(out, i, length, c);
            std::printf(" %X", c);
        }
        std::printf("\n");
    }
    return 0;
}
