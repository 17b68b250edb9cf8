// Terminal input bytes turned into key events, one at a time: escape
// sequences become one key without a character, and the bytes of a
// character of the path text one key with that character. A bracketed paste of one
// dropped file becomes the keys of its plain path; any other paste, the keys
// of its printable bytes alone, so that a paste never presses Enter. Bytes
// that arrived together without paste markers, in the shape of a drop,
// become the keys of its plain path too.
#pragma once

#include <cstddef>

#include "platform/console_io.h"
#include "platform/key_event_ring.h"
#include "platform/path_text.h"

// A longer paste is never taken for a path: its printable bytes stream out.
constexpr std::size_t PasteCapacity = 4096;
constexpr std::size_t SequenceParameterCapacity = 8;
// How long a started sequence or paste waits for its next byte before it is
// taken as it stands (an Escape key alone, a paste whose end never came).
constexpr int EscapePatienceMilliseconds = 50;
constexpr int PastePatienceMilliseconds = 1000;

enum class DecoderState : unsigned char {
  Ground,
  Escape,           // ESC seen
  ControlSequence,  // ESC [ seen, parameters being collected
  SingleShift,      // ESC O seen
  Paste,            // inside a bracketed paste, collecting it
  PasteStreaming,   // inside a paste too long to collect: each printable byte is a key
};

struct KeyDecoder {
  DecoderState state;
  char parameters[SequenceParameterCapacity];
  std::size_t parameterLength;
  bool parametersOverflowed;
  char paste[PasteCapacity];
  std::size_t pasteLength;
  std::size_t endMarkerMatched;  // bytes of ESC [ 2 0 1 ~ seen so far in a paste
  char path[PasteCapacity];
  // Keys for a run of bytes (a collected paste or its path), handed out before the ring.
  const char* delivery;
  std::size_t deliveryLength;
  std::size_t deliveryNext;
  bool deliveryIsName;  // a dropped file's name: Key::DroppedName keys
  // Keys whose character is still one byte of the text, in the order of
  // their bytes, behind the delivery.
  KeyEventRing keyBytes;
  // The first bytes of a character not yet complete, each with its key.
  char character[LongestPathCharacter];
  Key characterKeys[LongestPathCharacter];
  std::size_t characterLength;
  // Keys with whole characters, ready to be taken.
  KeyEventRing events;
};

void ResetKeyDecoder(KeyDecoder& decoder);
// Decodes one input byte. Only to be called when no decoded event is waiting,
// so that events come out in the order of their bytes.
void DecodeByte(KeyDecoder& decoder, unsigned char byte);
// Bytes that arrived together while the decoder was between keys. True when
// they are one dropped file in the shape terminals type it without paste
// markers: the keys of its plain path are then waiting in their place. False
// changes nothing, and the bytes are to be decoded one by one, as typed.
bool DecodeUnmarkedDrop(KeyDecoder& decoder, const char* bytes, std::size_t length);
// Ends a sequence or paste that waits for more bytes as it stands.
void FinishPendingInput(KeyDecoder& decoder);
// How long to wait for more bytes before FinishPendingInput; -1 when nothing waits.
int PendingInputPatience(const KeyDecoder& decoder);
bool HasDecodedEvent(const KeyDecoder& decoder);
// False when no event is waiting.
bool TakeDecodedEvent(KeyDecoder& decoder, KeyEvent& event);
// Drops every event waiting, and the bytes of a character under way.
void DropDecodedEvents(KeyDecoder& decoder);
