// party_clock.cpp -- the party room's clock at the local time. The quads cannot turn, so a
// hand is drawn pixel by pixel: each pixel of the hands' reach is a 1 x 1 quad of the hands'
// brown at the opacity of the share of it the hands cover, which gives smooth hands at
// any angle. Sizes and colour are the painting's (party-room.svg).
#include "show/party_clock.h"
#include "assets/catalogue.h"
#include "kit/date.h"
#include "kit/quad.h"
#include "kit/sprite.h"
#include "show/state.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#define CLOCK_FACE_X   236         // where sprite 3 covers the painted face
#define CLOCK_FACE_Y   128
#define CLOCK_CENTRE_X 260.0       // the hands' pivot, in the painting's coordinates
#define CLOCK_CENTRE_Y 152.0
#define HOUR_LENGTH    15.0
#define HOUR_WIDTH     3.6
#define MINUTE_LENGTH  22.0
#define MINUTE_WIDTH   2.2
#define PIVOT_RADIUS   3.0
#define HANDS_REACH    24          // pixels from the pivot that a hand can touch

void PartyClockAngles(int hour, int minute, int second, int milliseconds, double* hourHand, double* minuteHand)
{
    double minutes = minute + (second + milliseconds / 1000.0) / 60.0;
    *minuteHand = minutes * 6.0;
    *hourHand = (hour % 12 + minutes / 60.0) * 30.0;
}

// Distance from (px, py) to the segment from the pivot to `length` along `degrees`.
static double DistanceToHand(double px, double py, double degrees, double length)
{
    double a = degrees * M_PI / 180.0;
    double dx = std::sin(a), dy = -std::cos(a);
    double rx = px - CLOCK_CENTRE_X, ry = py - CLOCK_CENTRE_Y;
    double t = std::clamp(rx * dx + ry * dy, 0.0, length);
    return std::hypot(rx - t * dx, ry - t * dy);
}

// The share of a pixel inside a round-ended stroke whose edge is `distance - radius`
// from the pixel's centre: one pixel of soft edge.
static double Coverage(double distance, double radius) { return std::clamp(radius - distance + 0.5, 0.0, 1.0); }

void PartyClockDraw()
{
    int64_t nowMs = DateNowMilliseconds();
    int hour = 0, minute = 0, second = 0;
    std::string local = DateFormat("%hh %ii %ss", nowMs / 1000);
    if (std::sscanf(local.c_str(), "%d %d %d", &hour, &minute, &second) != 3)
        return;                    // no local time: the painted clock stays
    double hourHand, minuteHand;
    PartyClockAngles(hour, minute, second, (int)(nowMs % 1000), &hourHand, &minuteHand);

    SpriteDraw(SPRITE_CLOCK_FACE, CLOCK_FACE_X, CLOCK_FACE_Y);
    QuadBegin();
    QuadSetSize(QUAD_CLOCK_INK, 1, 1);
    int cx = (int)CLOCK_CENTRE_X, cy = (int)CLOCK_CENTRE_Y;
    for (int y = cy - HANDS_REACH; y < cy + HANDS_REACH; y++)
        for (int x = cx - HANDS_REACH; x < cx + HANDS_REACH; x++) {
            double px = x + 0.5, py = y + 0.5;
            double cover = std::max({Coverage(DistanceToHand(px, py, hourHand, HOUR_LENGTH), HOUR_WIDTH / 2),
                                     Coverage(DistanceToHand(px, py, minuteHand, MINUTE_LENGTH), MINUTE_WIDTH / 2),
                                     Coverage(std::hypot(px - CLOCK_CENTRE_X, py - CLOCK_CENTRE_Y), PIVOT_RADIUS)});
            int alpha = RoundToInt((float)(cover * 255.0));
            if (alpha > 0)
                QuadDraw(QUAD_CLOCK_INK, x, y, alpha);
        }
    QuadEnd();
}
