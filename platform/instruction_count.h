// Counts the instructions this process runs in user space, for make bench,
// where the machine and its kernel count them.
#pragma once

// False, with errno saying why, where nothing counts them.
bool OpenInstructionCounter(int& counter);
void StartCountingInstructions(int counter);
// The instructions counted since the start; -1 when they cannot be read.
long long StopCountingInstructions(int counter);
void CloseInstructionCounter(int counter);
