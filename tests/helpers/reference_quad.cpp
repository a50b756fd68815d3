// reference_quad.cpp -- the plain quad renderer: for each covered screen pixel,
// find the texture point under its centre, sample it, blend it.
#include "helpers/reference_quad.h"

namespace {

struct Rgb565 {
    int r, g, b;
};

Rgb565 Split(uint16_t p) { return {p >> 11, (p >> 5) & 63, p & 31}; }

int Factor(int code, int alpha)
{
    if (code == 1)
        return 0;
    if (code == 5)
        return alpha;
    if (code == 6)
        return 255 - alpha;
    return 255;
}

long long FloorDiv(long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

int Clamp(long long v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : (int)v; }

// Sample under drawn pixel (i, j). Returns false when transparent.
bool Sample(const ReferenceTexture& t, int w, int h, long long i, long long j, bool bilinear, Rgb565* out)
{
    // The pixel centre (i + 1/2, j + 1/2) maps to texel point ((i + 1/2) tw / w, ...),
    // kept here in 1/256 of a texel.
    long long pu = (2 * i + 1) * t.width * 128 / w;
    long long pv = (2 * j + 1) * t.height * 128 / h;
    int nu = Clamp(pu / 256, 0, t.width - 1), nv = Clamp(pv / 256, 0, t.height - 1);
    uint16_t nearest = t.pixels[nv * t.width + nu];
    if (nearest == t.key)
        return false;
    if (!bilinear) {
        *out = Split(nearest);
        return true;
    }
    // Bilinear grid nodes sit at texel centres: shift back half a texel.
    long long su = pu - 128, sv = pv - 128;
    long long u0 = FloorDiv(su, 256), v0 = FloorDiv(sv, 256);
    int fu = (int)(su - u0 * 256), fv = (int)(sv - v0 * 256);
    long long total = 0, r = 0, g = 0, b = 0;
    for (int dv = 0; dv < 2; dv++) {
        for (int du = 0; du < 2; du++) {
            int u = Clamp(u0 + du, 0, t.width - 1), v = Clamp(v0 + dv, 0, t.height - 1);
            uint16_t texel = t.pixels[v * t.width + u];
            if (texel == t.key)
                continue;
            long long weight = (du ? fu : 256 - fu) * (long long)(dv ? fv : 256 - fv);
            Rgb565 c = Split(texel);
            total += weight;
            r += weight * c.r;
            g += weight * c.g;
            b += weight * c.b;
        }
    }
    *out = {(int)((r + total / 2) / total), (int)((g + total / 2) / total), (int)((b + total / 2) / total)};
    return true;
}

int Mix(int s, int d, int fs, int fd, int max)
{
    int v = (s * fs + d * fd + 127) / 255;
    return v > max ? max : v;
}

} // namespace

void ReferenceQuadDraw(uint16_t* screen, int screenWidth, int screenHeight, const ReferenceTexture& texture,
                       int x, int y, int width, int height, int alpha, int source, int dest, bool bilinear)
{
    if (width <= 0 || height <= 0)
        return;
    alpha &= 255;
    int fs = Factor(source, alpha), fd = Factor(dest, alpha);
    for (int py = 0; py < screenHeight; py++) {
        long long j = (long long)py - y;
        if (j < 0 || j >= height)
            continue;
        for (int px = 0; px < screenWidth; px++) {
            long long i = (long long)px - x;
            if (i < 0 || i >= width)
                continue;
            Rgb565 s;
            if (!Sample(texture, width, height, i, j, bilinear, &s))
                continue;
            uint16_t& p = screen[py * screenWidth + px];
            Rgb565 d = Split(p);
            int r = Mix(s.r, d.r, fs, fd, 31), g = Mix(s.g, d.g, fs, fd, 63), b = Mix(s.b, d.b, fs, fd, 31);
            p = (uint16_t)(r << 11 | g << 5 | b);
        }
    }
}
