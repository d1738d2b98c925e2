// Counts the program's heap allocations through operator new (every form), while counting is
// switched on. Linking this file replaces the global allocation functions of the program.
#pragma once

// Starts counting from zero.
void startCountingAllocations();
// Stops counting and returns how many allocations were made since the start.
long stopCountingAllocations();
