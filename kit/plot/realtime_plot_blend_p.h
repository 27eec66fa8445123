#pragma once

// The source-over blend of one premultiplied colour on eight pixels at a time, shared by the curve
// writer and the fill so that both give the painter's rounding.
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>

namespace LumoraQt::Private {

// Colour + pixel × inverse / 255 per channel, t = c × a rounded as (t + t / 256 + 128) / 256.
__attribute__((target("avx2"))) inline __m256i blendEightAvx2(__m256i destination, __m256i colors, __m256i inverses)
{
    const __m256i redBlueMask = _mm256_set1_epi32(0x00ff00ff);
    const __m256i half = _mm256_set1_epi16(0x80);
    __m256i alphaGreen = _mm256_mullo_epi16(_mm256_srli_epi16(destination, 8), inverses);
    __m256i redBlue = _mm256_mullo_epi16(_mm256_and_si256(destination, redBlueMask), inverses);
    alphaGreen = _mm256_add_epi16(_mm256_add_epi16(alphaGreen, _mm256_srli_epi16(alphaGreen, 8)), half);
    redBlue = _mm256_add_epi16(_mm256_add_epi16(redBlue, _mm256_srli_epi16(redBlue, 8)), half);
    const __m256i product =
        _mm256_or_si256(_mm256_andnot_si256(redBlueMask, alphaGreen), _mm256_srli_epi16(redBlue, 8));
    return _mm256_add_epi32(product, colors);
}

} // namespace LumoraQt::Private
#endif
