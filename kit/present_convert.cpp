// present_convert.cpp -- the back buffer widened and scaled into a window's pixels:
// the letterbox, the SSE2 widening and the choice of the AVX2 build, the sampling
// tables and the row loop that repeats a row instead of sampling it again.
#include "kit/present_convert.h"
#include "kit/internal.h"
#include <algorithm>
#include <cstring>
#include <emmintrin.h>

// Widens a 5-6-5 picture to 32-bit pixels and fits it into a window. LayoutOfMasks turns a
// window's channel masks into the PixelLayout that the widening functions take.
// ScaledPresent::Draw gets its box from LetterboxOf and its sample tables from Nearest, keeps both
// until a size changes, and sends source rows through WidenRow. The macros below are the
// parameters of present_widen_row.h, so they must stand before its include.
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
#include "kit/present_widen_row.h"

namespace kit {

// A source or window without area gives the empty box, which makes Draw paint only bars.
Letterbox LetterboxOf(int sourceWidth, int sourceHeight, int windowWidth, int windowHeight)
{
    Letterbox box;
    if (sourceWidth <= 0 || sourceHeight <= 0 || windowWidth <= 0 || windowHeight <= 0)
        return box;
    // The aspects are compared by cross-multiplying, in 64 bits so the products cannot overflow.
    // For 640x480 in 1920x1080, 921600 exceeds 691200, so the height is 1080, the width 691200 /
    // 480 = 1440 and x = 240.
    long long byWidth = (long long)windowWidth * sourceHeight, byHeight = (long long)windowHeight * sourceWidth;
    if (byWidth <= byHeight) { // narrower than the picture: full width, bars above and below
        box.width = windowWidth;
        // A very flat picture would round down to no rows: 1000x1 in a 100x100 window gives 100 /
        // 1000 = 0, raised to 1.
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
    // Only a full byte on a byte boundary has a shift: 0x00FF0000 gives 16, while a 5-bit or
    // straddling mask gives -1.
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
    // Using the alpha mask itself as fill sets every alpha bit, so pixels come out opaque; without
    // alpha it is 0.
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

static bool allowAvx2 = true;

void WidenAllowAvx2(bool allow) { allowAvx2 = allow; }

// The vector builds handle green in the second byte, red and blue in the first and
// third, and anything in the top byte; other layouts go pixel by pixel.
static bool VectorLayout(const PixelLayout& l, bool* swap)
{
    *swap = l.redShift == 0;
    // The fill must stay in the top byte because the vector code receives only its upper 16 bits.
    return l.greenShift == 8 && (l.fill & 0x00FFFFFFu) == 0 &&
           ((l.redShift == 16 && l.blueShift == 0) || (l.redShift == 0 && l.blueShift == 16));
}

void WidenRowSse2(const uint16_t* source, int n, uint32_t* out, const PixelLayout& layout)
{
    bool swap = false;
    int i = 0;
    if (VectorLayout(layout, &swap))
        i = sse2::WidenVectors(source, n, out, swap, (uint16_t)(layout.fill >> 16));
    // Finishes the pixels the vectors left over, or the whole row when the layout has no vector
    // form.
    for (; i < n; i++)
        out[i] = WidenPixel(source[i], layout);
}

void WidenRow(const uint16_t* source, int n, uint32_t* out, const PixelLayout& layout)
{
    // The processor is asked once, but allowAvx2 is read on every call, so a change applies from
    // the next row.
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    if (hasAvx2 && allowAvx2)
        WidenRowAvx2(source, n, out, layout);
    else
        WidenRowSse2(source, n, out, layout);
}

// Drawn pixel i of n over t samples takes sample (2i + 1) t / 2n: the one under its centre.
static void Nearest(std::vector<int>& map, int samples, int drawn)
{
    map.resize(drawn);
    // Four samples drawn over eight pixels give 0 0 1 1 2 2 3 3. The result stays below samples,
    // since (2i + 1) / 2n is less than 1, and it never decreases.
    for (int i = 0; i < drawn; i++)
        map[i] = (int)(((2LL * i + 1) * samples) / (2LL * drawn));
}

void ScaledPresent::Draw(const uint16_t* source, int sw, int sh, void* target, int pitch, int tw, int th,
                         const PixelLayout& layout, bool bars)
{
    if (sw != sourceWidth || sh != sourceHeight || tw != width || th != height) {
        sourceWidth = sw;
        sourceHeight = sh;
        width = tw;
        height = th;
        box = LetterboxOf(sw, sh, tw, th);
        Nearest(columns, sw, box.width);
        Nearest(rows, sh, box.height);
        widened.resize(sw);
        // A new size moves the box, so the bars are repainted even if the caller did not ask.
        bars = true;
    }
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
    // At equal widths the column table is the identity, so rows can be widened straight into the
    // target without the intermediate row.
    const bool sameWidth = box.width == sw;
    int last = -1;
    uint32_t* lastRow = nullptr;
    for (int y = 0; y < box.height; y++) {
        uint32_t* out = (uint32_t*)(base + (size_t)(box.y + y) * pitch) + box.x;
        const int sy = rows[y];
        // Equal source rows are always neighbours because the table never decreases, so
        // remembering one row is enough. The initial -1 matches no row, which keeps lastRow from
        // being read while null.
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

} // namespace kit
