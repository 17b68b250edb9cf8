/*
 * Turns the bytes of a descriptor into key events on the caller's own thread. A wait first decodes
 * what is buffered and polls only when that gives no event; a read is such a wait followed by
 * taking one event. A sequence left unfinished is closed once its patience, counted from the last
 * bytes read, runs out. After the input has ended, waits return at once and reads give Enter when
 * the decoder holds nothing more.
 */
#include "platform/posix/key_event_input.h"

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

// Decodes bytes already read until an event is ready or none are left.
bool PrepareEvent(KeyEventInput& input) {
  // Stops at the first event, so the bytes after it stay buffered for later calls.
  while (!HasDecodedEvent(input.decoder) && input.byteNext < input.byteEnd) {
    DecodeByte(input.decoder, input.bytes[input.byteNext++]);
  }
  return HasDecodedEvent(input.decoder);
}

void EndInput(KeyEventInput& input) {
  input.ended = true;
  FinishPendingInput(input.decoder);
}

// Refills from the start of the buffer, so every earlier byte must have been decoded. EINTR and
// EAGAIN change nothing, and the caller's loop polls again.
void ReadBytes(KeyEventInput& input) {
  const ssize_t count = read(input.descriptor, input.bytes, sizeof input.bytes);
  if (count > 0) {
    input.byteNext = 0;
    input.byteEnd = static_cast<std::size_t>(count);
    input.lastByteMilliseconds = MonotonicMilliseconds();
  } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
    EndInput(input);
  }
}

// Milliseconds to the nearer of the caller's deadline (-1: none) and the end
// of a pending sequence's patience, both still ahead; -1 when neither applies.
int WaitLength(const KeyEventInput& input, long long deadline, long long now) {
  // With deadline 1000, now 900, last byte at 880 and patience 50, the wait starts as 100 and is
  // cut to 880 + 50 - 900 = 30.
  long long wait = deadline < 0 ? -1 : deadline - now;
  const int patience = PendingInputPatience(input.decoder);
  if (patience >= 0) {
    const long long untilPatienceEnds = input.lastByteMilliseconds + patience - now;
    if (wait < 0 || untilPatienceEnds < wait) wait = untilPatienceEnds;
  }
  return static_cast<int>(wait);
}

bool PatienceIsOver(const KeyEventInput& input, long long now) {
  const int patience = PendingInputPatience(input.decoder);
  return patience >= 0 && now >= input.lastByteMilliseconds + patience;
}

bool WaitForKeyEvent(void* context, int timeoutMilliseconds) {
  KeyEventInput& input = *static_cast<KeyEventInput*>(context);
  const long long deadline =
      timeoutMilliseconds < 0 ? -1 : MonotonicMilliseconds() + timeoutMilliseconds;
  for (;;) {
    if (PrepareEvent(input) || input.ended) return true;
    const long long now = MonotonicMilliseconds();
    // Checked before the deadline, so that even a wait of 0 can deliver what an expired sequence
    // yields.
    if (PatienceIsOver(input, now)) {
      FinishPendingInput(input.decoder);
      continue;
    }
    if (deadline >= 0 && now >= deadline) return false;
    pollfd ready{input.descriptor, POLLIN, 0};
    const int result = poll(&ready, 1, WaitLength(input, deadline, now));
    // A hangup also makes poll return above 0; the read then meets the end of input.
    if (result > 0) {
      ReadBytes(input);
    } else if (result < 0 && errno != EINTR && errno != EAGAIN) {
      EndInput(input);
    }
  }
}

void ReadKeyEvent(void* context, InputRecord& event) {
  KeyEventInput& input = *static_cast<KeyEventInput*>(context);
  WaitForKeyEvent(context, InfiniteWait);
  if (!TakeDecodedEvent(input.decoder, event)) event = KeyForByte('\r');
}

}  // namespace

void StartKeyEventInput(KeyEventInput& input, int descriptor) {
  input.descriptor = descriptor;
  ResetKeyDecoder(input.decoder);
  input.byteNext = 0;
  input.byteEnd = 0;
  input.lastByteMilliseconds = MonotonicMilliseconds();
  input.ended = false;
}

InputSource KeyEventInputSource(KeyEventInput& input) {
  return InputSource{&input, WaitForKeyEvent, ReadKeyEvent};
}
