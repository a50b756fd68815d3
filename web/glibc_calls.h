// glibc_calls.h -- what glibc declares and the WebAssembly C library lacks, for the desktop
// sources that call it (defined in no_processes.cpp, failing with ENOSYS).
#pragma once
#include <fcntl.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

extern "C" int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, unsigned flags);
