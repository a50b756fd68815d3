// present_convert.cpp -- the back buffer widened and scaled into a window's pixels:
// the letterbox, the SSE2 widening and the choice of the AVX2 build, the sampling
// tables and the row loop that repeats a row instead of sampling it again; the
// bilinear path filters each source row across once and blends two of them down.
#include "kit/sdl/present_convert.h"
#include "kit/internal/groups.h"
#include "kit/sdl/desktop_state.h"
#include <algorithm>
#include <cstring>
#include <emmintrin.h>

#define VEC __m128i
#define LANES 8
#define WIDEN_NS sse2
#define V_LOAD(p) _mm_loadu_si128((const __m128i*)(p))
#define V_STORE(p, v) _mm_storeu_si128((__m128i*)(p), v)
#define V_SET1 _mm_set1_epi16
#define V_AND _mm_and_si128
#define V_OR _mm_or_si128
#define V_SRLI _mm_srli_epi16
#define V_SLLI _mm_slli_epi16
#define V_INTERLEAVE(lo, hi, first, second) \
    (first) = _mm_unpacklo_epi16(lo, hi);   \
    (second) = _mm_unpackhi_epi16(lo, hi)
#include "kit/sdl/present_widen_row.h"

namespace kit {

Letterbox LetterboxOf(int sourceWidth, int sourceHeight, int windowWidth, int windowHeight)
{
    Letterbox box;
    if (sourceWidth <= 0 || sourceHeight <= 0 || windowWidth <= 0 || windowHeight <= 0)
        return box;
    long long byWidth = (long long)windowWidth * sourceHeight, byHeight = (long long)windowHeight * sourceWidth;
    if (byWidth <= byHeight) { // narrower than the picture: full width, bars above and below
        box.width = windowWidth;
        box.height = (int)std::max(1LL, byWidth / sourceWidth);
    } else {
        box.height = windowHeight;
        box.width = (int)std::max(1LL, byHeight / sourceHeight);
    }
    box.x = (windowWidth - box.width) / 2;
    box.y = (windowHeight - box.height) / 2;
    return box;
}

bool LayoutOfMasks(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha, PixelLayout* out)
{
    auto shiftOf = [](uint32_t mask) {
        for (int s = 0; s <= 24; s += 8)
            if (mask == 0xFFu << s)
                return s;
        return -1;
    };
    PixelLayout l;
    l.redShift = shiftOf(red);
    l.greenShift = shiftOf(green);
    l.blueShift = shiftOf(blue);
    if (l.redShift < 0 || l.greenShift < 0 || l.blueShift < 0 || (red | green | blue) & alpha ||
        (red & green) || (red & blue) || (green & blue))
        return false;
    l.fill = alpha;
    *out = l;
    return true;
}

uint32_t WidenPixel(uint16_t p, const PixelLayout& layout)
{
    uint32_t c = Widen565(p); // 0x00BBGGRR
    return ((c & 255) << layout.redShift) | (((c >> 8) & 255) << layout.greenShift) |
           (((c >> 16) & 255) << layout.blueShift) | layout.fill;
}

void WidenAllowAvx2(bool allow) { desktop.widenAvx2 = allow; }

// The vector builds handle green in the second byte, red and blue in the first and
// third, and anything in the top byte; other layouts go pixel by pixel.
static bool VectorLayout(const PixelLayout& l, bool* swap)
{
    *swap = l.redShift == 0;
    return l.greenShift == 8 && (l.fill & 0x00FFFFFFu) == 0 &&
           ((l.redShift == 16 && l.blueShift == 0) || (l.redShift == 0 && l.blueShift == 16));
}

void WidenRowSse2(const uint16_t* source, int n, uint32_t* out, const PixelLayout& layout)
{
    bool swap = false;
    int i = 0;
    if (VectorLayout(layout, &swap))
        i = sse2::WidenVectors(source, n, out, swap, (uint16_t)(layout.fill >> 16));
    for (; i < n; i++)
        out[i] = WidenPixel(source[i], layout);
}

void WidenRow(const uint16_t* source, int n, uint32_t* out, const PixelLayout& layout)
{
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    if (hasAvx2 && desktop.widenAvx2)
        WidenRowAvx2(source, n, out, layout);
    else
        WidenRowSse2(source, n, out, layout);
}

bool WholeScale(int sw, int sh, int bw, int bh)
{
    return sw > 0 && sh > 0 && bw % sw == 0 && bh % sh == 0 && bw / sw == bh / sh;
}

// Bilinear taps: drawn pixel i's centre in source coordinates, (2i + 1) t / 2n - 1/2,
// split into the sample at or left of it and the weight of the next one, in 1/128.
static void Bilinear(std::vector<int>& map, std::vector<uint16_t>& weights, int samples, int drawn)
{
    map.resize(drawn);
    weights.resize(drawn);
    for (int i = 0; i < drawn; i++) {
        long long at = ((2LL * i + 1) * samples * 128) / (2LL * drawn) - 64; // in 1/128 of a sample
        if (at < 0)
            at = 0;
        int left = (int)(at / 128), weight = (int)(at % 128);
        if (left >= samples - 1) {
            left = samples - 1;
            weight = 0;
        }
        map[i] = left;
        weights[i] = (uint16_t)weight;
    }
}

// a + (b - a) w / 128 for each byte of four pixels, in 16-bit lanes: the weights of
// the first two pixels in `wLo`, of the last two in `wHi`.
static inline __m128i Lerp4(__m128i a, __m128i b, __m128i wLo, __m128i wHi)
{
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(128);
    __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), _mm_sub_epi16(full, wLo)),
                               _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wLo));
    __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), _mm_sub_epi16(full, wHi)),
                               _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), wHi));
    return _mm_packus_epi16(_mm_srli_epi16(lo, 7), _mm_srli_epi16(hi, 7));
}

static inline uint32_t LerpPixel(uint32_t a, uint32_t b, int w)
{
    uint32_t rb = (((a & 0x00FF00FFu) * (128 - w) + (b & 0x00FF00FFu) * w) >> 7) & 0x00FF00FFu;
    uint32_t ag = ((((a >> 8) & 0x00FF00FFu) * (128 - w) + ((b >> 8) & 0x00FF00FFu) * w) >> 7) & 0x00FF00FFu;
    return rb | (ag << 8);
}

// Source row sy widened and filtered across to the drawn width; the last two are kept,
// as neighbouring drawn rows share them.
const uint32_t* ScaledPresent::FilteredRow(const uint16_t* source, int sy, const PixelLayout& layout)
{
    for (int k = 0; k < 2; k++)
        if (filteredRow[k] == sy)
            return filtered[k].data();
    int k = filteredRow[0] < filteredRow[1] ? 0 : 1;   // the older (upper) one goes
    filtered[k].resize(box.width);
    WidenRow(source + (size_t)sy * sourceWidth, sourceWidth, widened.data(), layout);
    const uint32_t* in = widened.data();
    uint32_t* out = filtered[k].data();
    const int last = sourceWidth - 1;
    const int* left = columns.data();
    const uint16_t* lanes = columnLanes.data();
    int x = 0;
    // Four at a time while the right-hand taps stay inside the row.
    for (; x + 4 <= box.width && left[x + 3] < last; x += 4) {
        __m128i a = _mm_set_epi32((int)in[left[x + 3]], (int)in[left[x + 2]], (int)in[left[x + 1]], (int)in[left[x]]);
        __m128i b = _mm_set_epi32((int)in[left[x + 3] + 1], (int)in[left[x + 2] + 1], (int)in[left[x + 1] + 1],
                                  (int)in[left[x] + 1]);
        _mm_storeu_si128((__m128i*)(out + x), Lerp4(a, b, _mm_loadu_si128((const __m128i*)(lanes + 4 * x)),
                                                    _mm_loadu_si128((const __m128i*)(lanes + 4 * x + 8))));
    }
    for (; x < box.width; x++)
        out[x] = LerpPixel(in[left[x]], in[left[x] < last ? left[x] + 1 : left[x]], columnWeights[x]);
    filteredRow[k] = sy;
    return out;
}

// Drawn rows first .. end - 1, row `first` at `origin`. A frame starts at row 0, where
// the filtered rows of the last frame are forgotten.
void ScaledPresent::RowsSmooth(const uint16_t* source, uint8_t* origin, int pitch, int first, int end,
                               const PixelLayout& layout)
{
    if (first == 0)
        filteredRow[0] = filteredRow[1] = -1;
    const int last = sourceHeight - 1;
    for (int y = first; y < end; y++) {
        uint32_t* out = (uint32_t*)(origin + (size_t)(y - first) * pitch);
        int top = rows[y], w = rowWeights[y];
        const uint32_t* a = FilteredRow(source, top, layout);
        if (w == 0 || top == last) {
            std::memcpy(out, a, (size_t)box.width * 4);
            continue;
        }
        const uint32_t* b = FilteredRow(source, top + 1, layout);
        BlendRows(a, b, out, box.width, w);
    }
}

static void BlendRowsSse2(const uint32_t* a, const uint32_t* b, uint32_t* out, int n, int w)
{
    const __m128i wv = _mm_set1_epi16((short)w);
    int x = 0;
    for (; x + 4 <= n; x += 4)
        _mm_storeu_si128((__m128i*)(out + x), Lerp4(_mm_loadu_si128((const __m128i*)(a + x)),
                                                    _mm_loadu_si128((const __m128i*)(b + x)), wv, wv));
    for (; x < n; x++)
        out[x] = LerpPixel(a[x], b[x], w);
}

void BlendRows(const uint32_t* a, const uint32_t* b, uint32_t* out, int n, int w)
{
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    if (hasAvx2 && desktop.widenAvx2)
        BlendRowsAvx2(a, b, out, n, w);
    else
        BlendRowsSse2(a, b, out, n, w);
}

// Drawn pixel i of n over t samples takes sample (2i + 1) t / 2n: the one under its centre.
static void Nearest(std::vector<int>& map, int samples, int drawn)
{
    map.resize(drawn);
    for (int i = 0; i < drawn; i++)
        map[i] = (int)(((2LL * i + 1) * samples) / (2LL * drawn));
}

bool ScaledPresent::Fit(int sw, int sh, int tw, int th)
{
    if (sw == sourceWidth && sh == sourceHeight && tw == width && th == height)
        return false;
    sourceWidth = sw;
    sourceHeight = sh;
    width = tw;
    height = th;
    box = LetterboxOf(sw, sh, tw, th);
    filtering = smooth && !WholeScale(sw, sh, box.width, box.height);
    if (filtering) {
        Bilinear(columns, columnWeights, sw, box.width);
        Bilinear(rows, rowWeights, sh, box.height);
        columnLanes.resize((size_t)box.width * 4 + 8);
        for (int x = 0; x < box.width; x++)
            std::fill(&columnLanes[(size_t)x * 4], &columnLanes[(size_t)x * 4 + 4], columnWeights[x]);
    } else {
        Nearest(columns, sw, box.width);
        Nearest(rows, sh, box.height);
    }
    widened.resize(sw);
    return true;
}

void ScaledPresent::Rows(const uint16_t* source, uint8_t* origin, int pitch, int first, int end,
                         const PixelLayout& layout)
{
    if (filtering) {
        RowsSmooth(source, origin, pitch, first, end, layout);
        return;
    }
    const int sw = sourceWidth;
    const bool sameWidth = box.width == sw;
    int last = -1;
    uint32_t* lastRow = nullptr;
    for (int y = first; y < end; y++) {
        uint32_t* out = (uint32_t*)(origin + (size_t)(y - first) * pitch);
        const int sy = rows[y];
        if (sy == last) {
            std::memcpy(out, lastRow, (size_t)box.width * 4);
        } else if (sameWidth) {
            WidenRow(source + (size_t)sy * sw, sw, out, layout);
        } else {
            WidenRow(source + (size_t)sy * sw, sw, widened.data(), layout);
            const uint32_t* in = widened.data();
            const int* col = columns.data();
            for (int x = 0; x < box.width; x++)
                out[x] = in[col[x]];
        }
        last = sy;
        lastRow = out;
    }
}

void ScaledPresent::Draw(const uint16_t* source, int sw, int sh, void* target, int pitch, int tw, int th,
                         const PixelLayout& layout, bool bars)
{
    if (Fit(sw, sh, tw, th))
        bars = true;
    uint8_t* base = (uint8_t*)target;
    if (bars) {
        const uint32_t black = layout.fill;
        for (int y = 0; y < th; y++) {
            uint32_t* row = (uint32_t*)(base + (size_t)y * pitch);
            if (y < box.y || y >= box.y + box.height) {
                std::fill(row, row + tw, black);
            } else {
                std::fill(row, row + box.x, black);
                std::fill(row + box.x + box.width, row + tw, black);
            }
        }
    }
    Rows(source, base + (size_t)box.y * pitch + (size_t)box.x * 4, pitch, 0, box.height, layout);
}

void ScaledPresent::DrawRows(const uint16_t* source, int sw, int sh, int tw, int th, int first, int count,
                             void* target, int pitch, const PixelLayout& layout)
{
    Fit(sw, sh, tw, th);
    int end = std::min(first + count, box.height);
    if (first >= 0 && first < end)
        Rows(source, (uint8_t*)target, pitch, first, end, layout);
}

} // namespace kit
