// message_limits.h -- the message rocket's limits, in one place: how many patterns it
// spells and how many sparks one burst holds. The pattern table, the rockets and the
// greetings all keep to them.
#pragma once

#define MESSAGE_PATTERNS 40               // the message is patterns 0..39, spelt in order
#define BURST_SPARKS     511              // a burst's particles: a rocket's points 1..511
// The widest line that stays on the 800-pixel screen until a burst is 100 frames old:
// its cells spread 0.1 px a frame from the burst point, which sways up to some 80 px
// right of the screen's middle; a phrase wider than this is broken into two lines.
#define SKY_COLUMNS      68
