/*
 * Linux entry point; the result of GuardedMain becomes the exit code.
 */
#include "Launch.h"

int main(int ArgC, char** ArgV)
{
    return GuardedMain(ArgC, ArgV);
}
