// sound.h -- numbered sound slots, each a whole decoded Ogg Vorbis file played as one voice.
#pragma once

// ---- Sound: services and loading ----
int  SoundInit();                                               // nonzero; without an audio device the show plays silently (offscreen: unless told to fail)
int  SoundLoadFile(int n, const char* path);                    // Ogg Vorbis, decoded whole; 0 and an empty slot on failure

// ---- Sound: the desktop's choices (the command line; offscreen they change nothing) ----
void SoundChooseSilent(int silent);                             // before SoundInit: open no device, play silently
void SoundSetMuted(int muted);                                  // the device plays silence; M switches it too

// ---- Sound: playing ----
void SoundPlay(int n);                                          // once, from the start; restarts only this slot
void SoundStop(int n);                                          // silence this slot
void SoundSetFrequency(int n, int hz);                          // playback rate 100..100000 Hz; other values leave it as it was
void SoundSetPan(int n, int pan);                               // -100 left .. 100 right, clamped; the far side lowered
