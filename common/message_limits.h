// message_limits.h -- the message rocket's limits, in one place: how many patterns it
// spells and how many sparks one burst holds. The pattern table, the rockets and the
// greetings all keep to them.
#pragma once

#define MESSAGE_PATTERNS 40               // the message is patterns 0..39, spelt in order
#define BURST_SPARKS     511              // a burst's particles: a rocket's points 1..511
