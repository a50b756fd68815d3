// main.cpp -- the program: the show on the desktop.
#include "show/show.h"

int main()
{
    return ShowMain();
}
