// Terminal input bytes turned into key events in one pass: escape
// sequences become one key without a character, and the bytes of a
// character of the path text one key with that character and its bytes. A
// bracketed paste of one dropped file becomes the keys of its plain path;
// any other paste, the keys of its printable bytes alone, so that a paste
// never presses Enter. Bytes that arrived together without paste markers, in
// the shape of a drop, become the keys of its plain path too.
#pragma once

#include <cstddef>

#include "platform/console_io.h"
#include "platform/key_event_ring.h"
#include "platform/path_text.h"

// A longer paste is never taken for a path: its printable bytes stream out.
constexpr std::size_t PasteCapacity = 4096;
constexpr std::size_t SequenceParameterCapacity = 8;
// ESC [ 2 0 1 ~, which ends a paste.
constexpr std::size_t PasteEndMarkerLength = 6;
// How long a started sequence, character or paste waits for its next byte
// before it is taken as it stands: an Escape key alone, a byte that begins a
// character in UTF-8 but is one on its own in the terminal's encoding (é in
// ISO-8859-1, a Cyrillic letter in KOI8-R), a paste whose end never came.
constexpr int EscapePatienceMilliseconds = 50;
constexpr int CharacterPatienceMilliseconds = 150;
constexpr int PastePatienceMilliseconds = 1000;

// The most keys that one byte makes ready: a paste's worth, one for each byte
// of its text, behind the bytes of a character that it cut short, then the
// bytes of an end marker found to be text and the byte itself.
constexpr std::size_t DecodedKeyCapacity =
    (LongestPathCharacter - 1) + PasteCapacity + PasteEndMarkerLength + 1;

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
  // A dropped file's plain path, decoded from its paste or burst.
  char path[PasteCapacity];
  // The first bytes of a character not yet complete, and the key of the
  // first, which the character's key takes.
  char character[LongestPathCharacter];
  std::size_t characterLength;
  Key characterKey;
  // The keys ready to be taken, in the order of their bytes: the one queue.
  KeyEventRing<DecodedKeyCapacity> events;
};

void ResetKeyDecoder(KeyDecoder& decoder);
// Decodes one input byte. Only to be called when no decoded event is waiting,
// so that the keys it makes fit in the queue.
void DecodeByte(KeyDecoder& decoder, unsigned char byte);
// Bytes that arrived together while the decoder was between keys. True when
// they are one dropped file in the shape terminals type it without paste
// markers: the keys of its plain path are then waiting in their place. False
// changes nothing, and the bytes are to be decoded one by one, as typed.
bool DecodeUnmarkedDrop(KeyDecoder& decoder, const char* bytes, std::size_t length);
// Ends what waits for more bytes as it stands: a sequence or a paste, or,
// when none is under way, a character. A character under way before a
// sequence still waits after it, with a patience of its own.
void FinishPendingInput(KeyDecoder& decoder);
// How long to wait for more bytes before FinishPendingInput; -1 when nothing waits.
int PendingInputPatience(const KeyDecoder& decoder);
bool HasDecodedEvent(const KeyDecoder& decoder);
// False when no event is waiting.
bool TakeDecodedEvent(KeyDecoder& decoder, KeyEvent& event);
// Drops every event waiting, and the bytes of a character under way.
void DropDecodedEvents(KeyDecoder& decoder);
