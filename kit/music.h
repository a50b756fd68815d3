// music.h -- the tracker-module soundtrack, rendered by libopenmpt and mixed with the sounds.
#pragma once

// ---- Music ----
int  MusicInit();                                               // nonzero on success
int  MusicLoadFile(int n, const char* path);                    // the whole file read, the module loaded; 0 on failure
void MusicPlay(int n);                                          // from the start, repeating forever
