// What the decoder accepts. Every event is one key going down, once.
//
//   CR (0x0D), LF (0x0A)   Enter: character CR, Key::Enter
//   DEL (0x7F), BS (0x08)  Backspace: that byte as its character, Key::Backspace
//   NUL (0x00)             a key without a character, Key::Other
//   any other byte         the character of the path text (platform/path_text.h)
//                          that it begins, Key::Other (controls too: the editor
//                          drops them), once its bytes are all there. A byte
//                          that is part of no character, or one of a character
//                          that a byte which cannot follow cut short, is
//                          Key::StrayByte with that byte's value. Keys without
//                          a character leave a character under way as it is;
//                          every other key cuts it short.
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
constexpr std::size_t PasteEndMarkerLength = sizeof PasteEndMarker - 1;

// The key that one typed byte makes, its character still that byte.
KeyEvent KeyForByte(unsigned char byte) {
  if (byte == CarriageReturn || byte == LineFeed) return KeyEvent{Key::Enter, CarriageReturn};
  if (byte == Delete || byte == Backspace) return KeyEvent{Key::Backspace, byte};
  return KeyEvent{Key::Other, byte};
}

// A key without a character: a sequence's.
constexpr KeyEvent NoCharacterKey{Key::Other, 0};

void Push(KeyDecoder& decoder, const KeyEvent& event) {
  PushKeyEvent(decoder.keyBytes, event);
}

void Deliver(KeyDecoder& decoder, const char* bytes, std::size_t length, bool isName) {
  decoder.delivery = bytes;
  decoder.deliveryLength = length;
  decoder.deliveryNext = 0;
  decoder.deliveryIsName = isName;
}

// A paste that is no path is typed, but only Enter typed outside a paste
// ends the line: its line breaks, and its other controls, are dropped.
void DeliverPasteAsText(KeyDecoder& decoder) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < decoder.pasteLength; ++i) {
    if (!IsControlByte(static_cast<unsigned char>(decoder.paste[i]))) {
      decoder.paste[kept++] = decoder.paste[i];
    }
  }
  Deliver(decoder, decoder.paste, kept, false);
}

bool ParametersAre(const KeyDecoder& decoder, const char* text) {
  return !decoder.parametersOverflowed && decoder.parameterLength == std::strlen(text) &&
         std::memcmp(decoder.parameters, text, decoder.parameterLength) == 0;
}

void DecodeGround(KeyDecoder& decoder, unsigned char byte) {
  if (byte == Escape) {
    decoder.state = DecoderState::Escape;
  } else {
    Push(decoder, KeyForByte(byte));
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
    DeliverPasteAsText(decoder);
    decoder.state = DecoderState::PasteStreaming;
  }
  if (decoder.state == DecoderState::Paste) {
    decoder.paste[decoder.pasteLength++] = byte;
  } else if (!IsControlByte(static_cast<unsigned char>(byte))) {
    Push(decoder, KeyForByte(static_cast<unsigned char>(byte)));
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
      Deliver(decoder, decoder.path, pathLength, true);
    } else {
      DeliverPasteAsText(decoder);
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

void DecodeEscaped(KeyDecoder& decoder, unsigned char byte) {
  if (byte == '[') {
    StartSequence(decoder, DecoderState::ControlSequence);
  } else if (byte == 'O') {
    StartSequence(decoder, DecoderState::SingleShift);
  } else {
    // Not a sequence: the Escape key, then this byte as typed (Alt and a key).
    Push(decoder, KeyEvent{Key::Escape, Escape});
    decoder.state = DecoderState::Ground;
    DecodeGround(decoder, byte);
  }
}

// The next key whose character is still a byte: the delivery's first.
bool TakeKeyByte(KeyDecoder& decoder, KeyEvent& event) {
  if (decoder.deliveryNext < decoder.deliveryLength) {
    const auto byte = static_cast<unsigned char>(decoder.delivery[decoder.deliveryNext++]);
    // A name holds no control, so none of its bytes is Enter or Backspace.
    event = decoder.deliveryIsName ? KeyEvent{Key::DroppedName, byte} : KeyForByte(byte);
    return true;
  }
  return TakeKeyEvent(decoder.keyBytes, event);
}

// The bytes gathered so far as the characters they are whole, each with
// the key of its first byte, or as stray bytes.
void TakeWholeCharacters(KeyDecoder& decoder) {
  while (decoder.characterLength > 0) {
    uint32_t codePoint = 0;
    std::size_t size = 0;
    const CharacterScan scan =
        ScanPathCharacter(decoder.character, decoder.characterLength, codePoint, size);
    if (scan == CharacterScan::Incomplete) return;
    if (scan == CharacterScan::Complete) {
      PushKeyEvent(decoder.events, KeyEvent{decoder.characterKeys[0], codePoint});
    } else {
      PushKeyEvent(decoder.events,
                   KeyEvent{Key::StrayByte, static_cast<unsigned char>(decoder.character[0])});
    }
    decoder.characterLength -= size;
    std::memmove(decoder.character, decoder.character + size, decoder.characterLength);
    std::memmove(decoder.characterKeys, decoder.characterKeys + size,
                 decoder.characterLength * sizeof(Key));
  }
}

// Keys with characters are made from their bytes until one is ready, so
// that an event is waiting exactly when HasDecodedEvent says so.
void Assemble(KeyDecoder& decoder) {
  KeyEvent key{};
  while (decoder.events.count == 0 && TakeKeyByte(decoder, key)) {
    if (key.character == 0) {
      PushKeyEvent(decoder.events, key);
      continue;
    }
    decoder.character[decoder.characterLength] = static_cast<char>(key.character);
    decoder.characterKeys[decoder.characterLength] = key.key;
    ++decoder.characterLength;
    TakeWholeCharacters(decoder);
  }
}

}  // namespace

void ResetKeyDecoder(KeyDecoder& decoder) {
  decoder.state = DecoderState::Ground;
  decoder.parameterLength = 0;
  decoder.parametersOverflowed = false;
  decoder.pasteLength = 0;
  decoder.endMarkerMatched = 0;
  Deliver(decoder, nullptr, 0, false);
  ClearKeyEvents(decoder.keyBytes);
  decoder.characterLength = 0;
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
  Assemble(decoder);
}

bool DecodeUnmarkedDrop(KeyDecoder& decoder, const char* bytes, std::size_t length) {
  if (decoder.state != DecoderState::Ground || HasDecodedEvent(decoder)) return false;
  std::size_t pathLength = 0;
  if (!HasUnmarkedDropShape(bytes, length) ||
      !DecodePastedPath(bytes, length, decoder.path, PasteCapacity, pathLength)) {
    return false;
  }
  Deliver(decoder, decoder.path, pathLength, true);
  Assemble(decoder);
  return true;
}

void FinishPendingInput(KeyDecoder& decoder) {
  switch (decoder.state) {
    case DecoderState::Ground:
      return;
    case DecoderState::Escape:
      Push(decoder, KeyEvent{Key::Escape, Escape});
      break;
    case DecoderState::ControlSequence:
    case DecoderState::SingleShift:
      Push(decoder, NoCharacterKey);
      break;
    case DecoderState::Paste:
    case DecoderState::PasteStreaming:
      // A paste whose end never came is text, never a dropped path.
      TakeUnmatchedMarker(decoder);
      if (decoder.state == DecoderState::Paste) DeliverPasteAsText(decoder);
      break;
  }
  decoder.state = DecoderState::Ground;
  Assemble(decoder);
}

int PendingInputPatience(const KeyDecoder& decoder) {
  switch (decoder.state) {
    case DecoderState::Ground:
      return -1;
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
  const bool taken = TakeKeyEvent(decoder.events, event);
  Assemble(decoder);
  return taken;
}

void DropDecodedEvents(KeyDecoder& decoder) {
  KeyEvent event{};
  while (TakeDecodedEvent(decoder, event)) {
  }
  decoder.characterLength = 0;
}
