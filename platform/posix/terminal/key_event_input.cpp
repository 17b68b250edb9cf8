#include "platform/posix/terminal/key_event_input.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace {

long long MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool DecoderAtRest(const KeyDecoder& decoder) {
  return PendingInputPatience(decoder) < 0 && !HasDecodedEvent(decoder);
}

bool BurstIsOver(const KeyEventInput& input, long long now) {
  return input.ended || input.byteEnd == BurstCapacity ||
         now >= input.lastByteMilliseconds + BurstGapMilliseconds;
}

// A burst that is one dropped file gives its path's keys; any other is
// decoded byte by byte, as typed. One that fills the buffer may go on beyond
// it, so it is never taken for a path.
void CloseBurst(KeyEventInput& input) {
  input.burstOpen = false;
  if (input.byteEnd == BurstCapacity) return;
  const char* burst = reinterpret_cast<const char*>(input.bytes + input.byteNext);
  if (DecodeUnmarkedDrop(input.decoder, burst, input.byteEnd - input.byteNext)) {
    input.byteNext = input.byteEnd;
  }
}

// Decodes bytes already read until an event is ready or none are left; a
// burst is judged whole once it is over.
bool PrepareEvent(KeyEventInput& input, long long now) {
  if (input.burstOpen) {
    if (!BurstIsOver(input, now)) return false;
    CloseBurst(input);
  }
  while (!HasDecodedEvent(input.decoder) && input.byteNext < input.byteEnd) {
    DecodeByte(input.decoder, input.bytes[input.byteNext++]);
  }
  // Nothing more can come to end a sequence or a paste under way.
  if (!HasDecodedEvent(input.decoder) && input.ended) FinishPendingInput(input.decoder);
  return HasDecodedEvent(input.decoder);
}

void EndInput(KeyEventInput& input) {
  input.ended = true;
  FinishPendingInput(input.decoder);
}

// Called only when every byte read so far is decoded, or into an open burst.
void ReadBytes(KeyEventInput& input) {
  if (!input.burstOpen) {
    input.byteNext = 0;
    input.byteEnd = 0;
  }
  const ssize_t count =
      read(input.descriptor, input.bytes + input.byteEnd, BurstCapacity - input.byteEnd);
  if (count > 0) {
    const long long now = MonotonicMilliseconds();
    // Bytes after a pause, with no key under way, start a burst; those that
    // follow without one belong to the bytes before.
    if (!input.burstOpen && input.pauseSeen && DecoderAtRest(input.decoder)) {
      input.burstOpen = true;
    }
    input.pauseSeen = false;
    input.byteEnd += static_cast<std::size_t>(count);
    input.lastByteMilliseconds = now;
  } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
    EndInput(input);
  }
}

// When a started sequence or paste is to be taken as it stands; -1 when none is.
long long PatienceDeadline(const KeyEventInput& input) {
  const int patience = PendingInputPatience(input.decoder);
  return patience < 0 ? -1 : input.lastByteMilliseconds + patience;
}

// When what is held must be taken as it stands: a burst after its gap, a
// started sequence or paste after its patience; -1 when nothing is held.
long long HeldInputDeadline(const KeyEventInput& input) {
  if (input.burstOpen) return input.lastByteMilliseconds + BurstGapMilliseconds;
  return PatienceDeadline(input);
}

// Milliseconds to the nearer of the caller's deadline (-1: none) and the
// held input's, both still ahead; -1 when neither applies.
int WaitLength(const KeyEventInput& input, long long deadline, long long now) {
  long long wait = deadline < 0 || deadline <= now ? -1 : deadline - now;
  const long long held = HeldInputDeadline(input);
  if (held >= 0 && (wait < 0 || held - now < wait)) wait = held - now;
  return static_cast<int>(wait);
}

// Held input: a burst, a started sequence, character or paste, each of
// which ends within its gap or patience of its last byte.
bool HoldsKeyUnderWay(const KeyEventInput& input) {
  return input.burstOpen || PendingInputPatience(input.decoder) >= 0;
}

bool PatienceIsOver(const KeyEventInput& input, long long now) {
  const long long deadline = PatienceDeadline(input);
  return deadline >= 0 && now >= deadline;
}

bool WaitForKeyEvent(void* context, int timeoutMilliseconds) {
  KeyEventInput& input = *static_cast<KeyEventInput*>(context);
  const long long deadline =
      timeoutMilliseconds < 0 ? -1 : MonotonicMilliseconds() + timeoutMilliseconds;
  for (;;) {
    const long long now = MonotonicMilliseconds();
    if (PrepareEvent(input, now) || input.ended) return true;
    if (PatienceIsOver(input, now)) {
      FinishPendingInput(input.decoder);
      continue;
    }
    // A key that began to come before the deadline came within it, though
    // its bytes, or its burst's gap or its patience, end only after it.
    if (deadline >= 0 && now >= deadline && !HoldsKeyUnderWay(input)) return false;
    pollfd ready{input.descriptor, POLLIN, 0};
    int result = poll(&ready, 1, 0);
    if (result == 0) {
      if (now >= input.lastByteMilliseconds + BurstGapMilliseconds) input.pauseSeen = true;
      result = poll(&ready, 1, WaitLength(input, deadline, now));
    }
    if (result > 0) {
      ReadBytes(input);
    } else if (result < 0 && errno != EINTR && errno != EAGAIN) {
      EndInput(input);
    }
  }
}

// After the end of input, Enter cuts a character under way short, as typed.
bool ReadKeyEvent(void* context, KeyEvent& event) {
  KeyEventInput& input = *static_cast<KeyEventInput*>(context);
  WaitForKeyEvent(context, InfiniteWait);
  if (TakeDecodedEvent(input.decoder, event)) return true;
  DecodeByte(input.decoder, static_cast<unsigned char>(CarriageReturn));
  return TakeDecodedEvent(input.decoder, event);
}

}  // namespace

void StartKeyEventInput(KeyEventInput& input, int descriptor) {
  input.descriptor = descriptor;
  ResetKeyDecoder(input.decoder);
  input.byteNext = 0;
  input.byteEnd = 0;
  // As if the last byte came a pause ago: the first bytes start a burst.
  input.lastByteMilliseconds = MonotonicMilliseconds() - BurstGapMilliseconds;
  input.burstOpen = false;
  input.pauseSeen = true;
  input.ended = false;
}

InputSource KeyEventInputSource(KeyEventInput& input) {
  return InputSource{&input, WaitForKeyEvent, ReadKeyEvent};
}

// The bytes go through the decoder, so that a paste under way is known and
// followed to its end marker, or to the end of its patience.
void DiscardInputUnderWay(KeyEventInput& input) {
  for (;;) {
    input.burstOpen = false;
    DropDecodedEvents(input.decoder);
    while (input.byteNext < input.byteEnd) {
      DecodeByte(input.decoder, input.bytes[input.byteNext++]);
      DropDecodedEvents(input.decoder);
    }
    if (input.ended) return;
    // A paste or sequence under way is followed to its end; otherwise the
    // burst's gap decides.
    const long long patienceEnd = PatienceDeadline(input);
    const long long until =
        patienceEnd >= 0 ? patienceEnd : input.lastByteMilliseconds + BurstGapMilliseconds;
    const long long now = MonotonicMilliseconds();
    if (now >= until) return;
    pollfd ready{input.descriptor, POLLIN, 0};
    const int result = poll(&ready, 1, static_cast<int>(until - now));
    if (result > 0) {
      ReadBytes(input);
    } else if (result < 0 && errno != EINTR && errno != EAGAIN) {
      return;
    }
  }
}
