// What the decoder accepts. Every event is one key going down, once.
//
//   CR (0x0D), LF (0x0A)   Enter: character CR, Key::Enter
//   DEL (0x7F), BS (0x08)  Backspace: that byte as its character, Key::Backspace
//   NUL (0x00)             a key without a character, Key::Other
//   any other byte         the character of the path text (platform/path_text.h)
//                          that it begins, with its bytes, Key::Other (controls
//                          too: the editor drops them), once its bytes are all
//                          there. A byte that is part of no character, or one
//                          of a character that a byte which cannot follow cut
//                          short or that no byte followed for
//                          CharacterPatienceMilliseconds, is Key::StrayByte
//                          with that byte's value. Keys without a character
//                          leave a character under way as it is; every other
//                          key cuts it short.
//   ESC [ P... F           CSI: parameter bytes P in 0x20-0x3F (the first
//                          SequenceParameterCapacity kept), final byte F in
//                          0x40-0x7E; one key, no character, Key::Other
//   ESC O F                SS3, F in 0x40-0x7E: likewise one such key
//   ESC [ 200 ~            paste start; ESC [ 201 ~ paste end. One dropped file's
//                          path gives its plain path's characters, Key::DroppedName;
//                          any other paste, its bytes less the controls; one
//                          longer than PasteCapacity streams them
//   ESC x                  x not [ or O: Escape (ESC, Key::Escape), then x decoded anew
//   ESC                    alone for EscapePatienceMilliseconds: Escape
//
// A CSI or SS3 cut by a byte that cannot belong to it, or left unfinished for
// the escape patience, is one key, no character; the cutting byte is decoded
// anew. A paste whose end marker is not seen within PastePatienceMilliseconds
// of its last byte is text, never a path. Without paste markers, bytes that
// came after a pause, each within key_event_input's BurstGapMilliseconds of
// the one before, are one burst; a burst shorter than its BurstCapacity in the
// shape of a drop (HasUnmarkedDropShape) gives its plain path's keys
// (Key::DroppedName), any other is typed.
#include "platform/posix/terminal/key_decoder.h"

#include <cstring>

#include "platform/posix/terminal/pasted_path.h"

namespace {

constexpr unsigned char Escape = 0x1B;
constexpr unsigned char LineFeed = 0x0A;
constexpr unsigned char Delete = 0x7F;
constexpr unsigned char Backspace = 0x08;
constexpr char PasteEndMarker[] = "\x1b[201~";
static_assert(sizeof PasteEndMarker - 1 == PasteEndMarkerLength, "the end marker's length");

// A key without a character: a sequence's.
constexpr KeyEvent NoCharacterKey{Key::Other, 0, {}, 0};

void Push(KeyDecoder& decoder, const KeyEvent& event) {
  PushKeyEvent(decoder.events, event);
}

// The bytes of the character under way were none: each is a stray byte.
void CutCharacterShort(KeyDecoder& decoder) {
  for (std::size_t i = 0; i < decoder.characterLength; ++i) {
    Push(decoder, CharacterKeyEvent(Key::StrayByte, static_cast<unsigned char>(decoder.character[i])));
  }
  decoder.characterLength = 0;
}

// One byte of a key that types it, typed or pasted: the character under way
// takes it, or it begins one. A whole character is one key, with its bytes;
// a byte that cannot follow those before leaves them stray and begins anew.
void TypeByte(KeyDecoder& decoder, unsigned char byte, Key key) {
  if (decoder.characterLength == 0) decoder.characterKey = key;
  decoder.character[decoder.characterLength++] = static_cast<char>(byte);
  uint32_t codePoint = 0;
  std::size_t size = 0;
  switch (ScanPathCharacter(decoder.character, decoder.characterLength, codePoint, size)) {
    case CharacterScan::Incomplete:
      return;
    case CharacterScan::Complete: {
      KeyEvent event{decoder.characterKey, codePoint, {}, static_cast<unsigned char>(size)};
      std::memcpy(event.bytes, decoder.character, size);
      Push(decoder, event);
      decoder.characterLength = 0;
      return;
    }
    case CharacterScan::Stray:
      --decoder.characterLength;
      if (decoder.characterLength == 0) {
        Push(decoder, CharacterKeyEvent(Key::StrayByte, byte));
        return;
      }
      CutCharacterShort(decoder);
      TypeByte(decoder, byte, key);
      return;
  }
}

// The key that a byte typed outside a sequence makes; Enter types CR, from
// either byte.
void TypeKeyByte(KeyDecoder& decoder, unsigned char byte) {
  if (byte == CarriageReturn || byte == LineFeed) {
    TypeByte(decoder, CarriageReturn, Key::Enter);
  } else if (byte == Delete || byte == Backspace) {
    TypeByte(decoder, byte, Key::Backspace);
  } else if (byte == 0) {
    Push(decoder, NoCharacterKey);
  } else {
    TypeByte(decoder, byte, Key::Other);
  }
}

// The keys of a run of text: a dropped file's name, whose bytes hold no
// control, or a paste's text less its controls, so that only Enter typed
// outside a paste ends the line.
void TypeText(KeyDecoder& decoder, const char* bytes, std::size_t length, Key key) {
  for (std::size_t i = 0; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (!IsControlByte(byte)) TypeByte(decoder, byte, key);
  }
}

bool ParametersAre(const KeyDecoder& decoder, const char* text) {
  return !decoder.parametersOverflowed && decoder.parameterLength == std::strlen(text) &&
         std::memcmp(decoder.parameters, text, decoder.parameterLength) == 0;
}

void DecodeGround(KeyDecoder& decoder, unsigned char byte) {
  if (byte == Escape) {
    decoder.state = DecoderState::Escape;
  } else {
    TypeKeyByte(decoder, byte);
  }
}

void StartSequence(KeyDecoder& decoder, DecoderState state) {
  decoder.state = state;
  decoder.parameterLength = 0;
  decoder.parametersOverflowed = false;
}

void StartPaste(KeyDecoder& decoder) {
  decoder.state = DecoderState::Paste;
  decoder.pasteLength = 0;
  decoder.endMarkerMatched = 0;
}

// One byte of the paste's own text. When the paste outgrows its buffer, the
// bytes collected go out less the controls, and so do those of the rest as
// they come.
void TakePasteByte(KeyDecoder& decoder, char byte) {
  if (decoder.state == DecoderState::Paste && decoder.pasteLength == PasteCapacity) {
    TypeText(decoder, decoder.paste, decoder.pasteLength, Key::Other);
    decoder.state = DecoderState::PasteStreaming;
  }
  if (decoder.state == DecoderState::Paste) {
    decoder.paste[decoder.pasteLength++] = byte;
  } else {
    TypeText(decoder, &byte, 1, Key::Other);
  }
}

// The bytes of a partly matched end marker were the paste's own text after all.
void TakeUnmatchedMarker(KeyDecoder& decoder) {
  const std::size_t matched = decoder.endMarkerMatched;
  decoder.endMarkerMatched = 0;
  for (std::size_t i = 0; i < matched; ++i) TakePasteByte(decoder, PasteEndMarker[i]);
}

void EndPaste(KeyDecoder& decoder) {
  if (decoder.state == DecoderState::Paste) {
    std::size_t pathLength = 0;
    if (DecodePastedPath(decoder.paste, decoder.pasteLength, decoder.path, PasteCapacity,
                         pathLength)) {
      TypeText(decoder, decoder.path, pathLength, Key::DroppedName);
    } else {
      TypeText(decoder, decoder.paste, decoder.pasteLength, Key::Other);
    }
  }
  decoder.state = DecoderState::Ground;
}

void DecodePasted(KeyDecoder& decoder, unsigned char byte) {
  if (static_cast<char>(byte) == PasteEndMarker[decoder.endMarkerMatched]) {
    if (++decoder.endMarkerMatched == PasteEndMarkerLength) EndPaste(decoder);
    return;
  }
  TakeUnmatchedMarker(decoder);
  if (byte == Escape) {
    decoder.endMarkerMatched = 1;
  } else {
    TakePasteByte(decoder, static_cast<char>(byte));
  }
}

bool IsFinalByte(unsigned char byte) {
  return byte >= 0x40 && byte <= 0x7E;
}

// A sequence cut short by a byte that cannot belong to it still was one key;
// the byte is decoded afresh.
void AbandonSequence(KeyDecoder& decoder, unsigned char byte) {
  Push(decoder, NoCharacterKey);
  decoder.state = DecoderState::Ground;
  DecodeGround(decoder, byte);
}

void DecodeControlSequence(KeyDecoder& decoder, unsigned char byte) {
  if (byte >= 0x20 && byte <= 0x3F) {
    if (decoder.parameterLength == SequenceParameterCapacity) {
      decoder.parametersOverflowed = true;
    } else {
      decoder.parameters[decoder.parameterLength++] = static_cast<char>(byte);
    }
  } else if (IsFinalByte(byte)) {
    if (byte == '~' && ParametersAre(decoder, "200")) {
      StartPaste(decoder);
    } else {
      Push(decoder, NoCharacterKey);
      decoder.state = DecoderState::Ground;
    }
  } else {
    AbandonSequence(decoder, byte);
  }
}

// Not a sequence: the Escape key, then this byte as typed (Alt and a key).
void EndEscape(KeyDecoder& decoder) {
  TypeByte(decoder, Escape, Key::Escape);
  decoder.state = DecoderState::Ground;
}

void DecodeEscaped(KeyDecoder& decoder, unsigned char byte) {
  if (byte == '[') {
    StartSequence(decoder, DecoderState::ControlSequence);
  } else if (byte == 'O') {
    StartSequence(decoder, DecoderState::SingleShift);
  } else {
    EndEscape(decoder);
    DecodeGround(decoder, byte);
  }
}

}  // namespace

void ResetKeyDecoder(KeyDecoder& decoder) {
  decoder.state = DecoderState::Ground;
  decoder.parameterLength = 0;
  decoder.parametersOverflowed = false;
  decoder.pasteLength = 0;
  decoder.endMarkerMatched = 0;
  decoder.characterLength = 0;
  decoder.characterKey = Key::Other;
  ClearKeyEvents(decoder.events);
}

void DecodeByte(KeyDecoder& decoder, unsigned char byte) {
  switch (decoder.state) {
    case DecoderState::Ground:
      DecodeGround(decoder, byte);
      break;
    case DecoderState::Escape:
      DecodeEscaped(decoder, byte);
      break;
    case DecoderState::ControlSequence:
      DecodeControlSequence(decoder, byte);
      break;
    case DecoderState::SingleShift:
      if (IsFinalByte(byte)) {
        Push(decoder, NoCharacterKey);
        decoder.state = DecoderState::Ground;
      } else {
        AbandonSequence(decoder, byte);
      }
      break;
    case DecoderState::Paste:
    case DecoderState::PasteStreaming:
      DecodePasted(decoder, byte);
      break;
  }
}

bool DecodeUnmarkedDrop(KeyDecoder& decoder, const char* bytes, std::size_t length) {
  if (decoder.state != DecoderState::Ground || HasDecodedEvent(decoder)) return false;
  std::size_t pathLength = 0;
  if (!HasUnmarkedDropShape(bytes, length) ||
      !DecodePastedPath(bytes, length, decoder.path, PasteCapacity, pathLength)) {
    return false;
  }
  TypeText(decoder, decoder.path, pathLength, Key::DroppedName);
  return true;
}

void FinishPendingInput(KeyDecoder& decoder) {
  switch (decoder.state) {
    case DecoderState::Ground:
      CutCharacterShort(decoder);
      return;
    case DecoderState::Escape:
      EndEscape(decoder);
      return;
    case DecoderState::ControlSequence:
    case DecoderState::SingleShift:
      Push(decoder, NoCharacterKey);
      break;
    case DecoderState::Paste:
    case DecoderState::PasteStreaming:
      // A paste whose end never came is text, never a dropped path.
      TakeUnmatchedMarker(decoder);
      if (decoder.state == DecoderState::Paste) {
        TypeText(decoder, decoder.paste, decoder.pasteLength, Key::Other);
      }
      break;
  }
  decoder.state = DecoderState::Ground;
}

int PendingInputPatience(const KeyDecoder& decoder) {
  switch (decoder.state) {
    case DecoderState::Ground:
      return decoder.characterLength > 0 ? CharacterPatienceMilliseconds : -1;
    case DecoderState::Escape:
    case DecoderState::ControlSequence:
    case DecoderState::SingleShift:
      return EscapePatienceMilliseconds;
    case DecoderState::Paste:
    case DecoderState::PasteStreaming:
      return PastePatienceMilliseconds;
  }
  return -1;
}

bool HasDecodedEvent(const KeyDecoder& decoder) {
  return decoder.events.count > 0;
}

bool TakeDecodedEvent(KeyDecoder& decoder, KeyEvent& event) {
  return TakeKeyEvent(decoder.events, event);
}

void DropDecodedEvents(KeyDecoder& decoder) {
  ClearKeyEvents(decoder.events);
  decoder.characterLength = 0;
}
