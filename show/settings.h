// settings.h -- the values the show leaves to whoever builds it.
#pragma once

#define CONTACT_ADDRESS "hello@nivaflare.example" // shown after "mailto: " in the launcher
