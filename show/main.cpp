// main.cpp -- the program: the command line, then the show on the desktop.
#include "show/desktop.h"
#include "show/options.h"
#include <cstdio>

int main(int argc, char** argv)
{
    int code = ParseOptions(argc, argv, &showOptions, stdout, stderr);
    if (code >= 0)
        return code;
    return RunOnDesktop(showOptions);
}
