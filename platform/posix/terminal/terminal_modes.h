// The terminal in raw input mode with bracketed paste while the program runs,
// and its own modes back on every way out: release, exit, Ctrl-C, a fatal
// signal, and while the program is stopped by Ctrl-Z. No way out waits on a
// terminal that takes no output, and a dumb terminal gets no paste switch.
#pragma once

// False, changing nothing, when the descriptor is not a terminal. The paste
// switch is sent only to a terminal that takes escape sequences.
bool HoldTerminal(int descriptor, bool takesEscapeSequences);
// Restores the modes the terminal had and the stop and continue actions there
// were; the fatal signals stay caught, without the terminal's duty.
void ReleaseTerminal();
