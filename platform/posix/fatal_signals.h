// Every catchable signal whose default action ends the process, real-time
// signals included. Once caught, each runs the duties set at that moment
// (what must be put right before the process goes: the terminal's modes, the
// files a conversion has made) and the process then dies of it by its default
// action. A signal the program was started to ignore stays ignored.
#pragma once

enum FatalSignalDuty {
  RestoreTerminalDuty,
  RemoveMadeFilesDuty,
  FatalSignalDutyCount,
};

// Catches them from now on, for the rest of the process; each call catches
// again those whose action has since been set back.
void CatchFatalSignals();
// action runs inside the handler, so it must be async-signal-safe; nullptr
// withdraws the duty.
void SetFatalSignalDuty(FatalSignalDuty duty, void (*action)());
