// Arbitrary terminal input through the key decoder, byte by byte as the key
// source feeds it, judged against the keys that the decoder's table (atop
// key_decoder.cpp) says: a model of the table of its own, in two steps as
// the table reads, first the sequences, pastes and keys of single bytes,
// then the bytes they type made into characters. Every key must come out
// as the model makes it, with its character and its bytes, and the
// patience the decoder waits with must be the table's.
//
// The first three bytes say where input pauses and what arrives together:
// bit k of the first, a pause past every patience after each byte whose
// index is k modulo 8; of the second, a pause past the shortest patience
// of what waits; the third, when not 0, how many bytes after the start and
// after each long pause arrive together, a burst, judged as a drop without
// paste markers when nothing is under way. The rest are the input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/path_text.h"
#include "platform/posix/terminal/key_decoder.h"
#include "platform/posix/terminal/pasted_path.h"

namespace {

void Require(bool holds) {
  if (!holds) __builtin_trap();
}

KeyDecoder Decoder;

bool SameKey(const KeyEvent& a, const KeyEvent& b) {
  return a.key == b.key && a.character == b.character && a.size == b.size &&
         std::memcmp(a.bytes, b.bytes, a.size) == 0;
}

// The table's keys, as a model apart from the decoder.
struct TableModel {
  enum class Step { Ground, Escape, ControlSequence, SingleShift, Paste, PasteStreaming };
  Step step = Step::Ground;
  std::string parameters;  // all of them; only the first eight are kept by the table
  std::string paste;
  std::size_t markerMatched = 0;
  // The bytes typed and not yet a character, each with the key it came with.
  std::string typed;
  std::vector<Key> typedKeys;
  std::vector<KeyEvent> keys;
};

const std::string EndMarker = "\x1b[201~";

// The second step: typed bytes made into characters, in order, each with
// the key of its first byte; a byte that cannot go on is a stray byte.
void MakeCharacters(TableModel& model) {
  while (!model.typed.empty()) {
    uint32_t codePoint = 0;
    std::size_t size = 0;
    const CharacterScan scan =
        ScanPathCharacter(model.typed.data(), model.typed.size(), codePoint, size);
    if (scan == CharacterScan::Incomplete) return;
    if (scan == CharacterScan::Complete) {
      KeyEvent key{model.typedKeys[0], codePoint, {}, static_cast<unsigned char>(size)};
      std::memcpy(key.bytes, model.typed.data(), size);
      model.keys.push_back(key);
    } else {
      model.keys.push_back(CharacterKeyEvent(Key::StrayByte, static_cast<unsigned char>(model.typed[0])));
    }
    model.typed.erase(0, size);
    model.typedKeys.erase(model.typedKeys.begin(), model.typedKeys.begin() + static_cast<long>(size));
  }
}

void Type(TableModel& model, char byte, Key key) {
  model.typed += byte;
  model.typedKeys.push_back(key);
  MakeCharacters(model);
}

// A key without a character leaves the bytes typed as they are.
void NoCharacterKey(TableModel& model) {
  model.keys.push_back(KeyEvent{Key::Other, 0, {}, 0});
}

void CutTyped(TableModel& model) {
  for (const char byte : model.typed) {
    model.keys.push_back(CharacterKeyEvent(Key::StrayByte, static_cast<unsigned char>(byte)));
  }
  model.typed.clear();
  model.typedKeys.clear();
}

void TypeText(TableModel& model, const std::string& text, Key key) {
  for (const char byte : text) {
    if (!IsControlByte(static_cast<unsigned char>(byte))) Type(model, byte, key);
  }
}

void Ground(TableModel& model, unsigned char byte) {
  if (byte == 0x1B) {
    model.step = TableModel::Step::Escape;
  } else if (byte == '\r' || byte == '\n') {
    Type(model, '\r', Key::Enter);
  } else if (byte == 0x7F || byte == 0x08) {
    Type(model, static_cast<char>(byte), Key::Backspace);
  } else if (byte == 0) {
    NoCharacterKey(model);
  } else {
    Type(model, static_cast<char>(byte), Key::Other);
  }
}

void PasteByte(TableModel& model, char byte) {
  if (model.step == TableModel::Step::Paste && model.paste.size() == PasteCapacity) {
    TypeText(model, model.paste, Key::Other);
    model.step = TableModel::Step::PasteStreaming;
  }
  if (model.step == TableModel::Step::Paste) {
    model.paste += byte;
  } else {
    TypeText(model, std::string(1, byte), Key::Other);
  }
}

void UnmatchedMarker(TableModel& model) {
  const std::size_t matched = model.markerMatched;
  model.markerMatched = 0;
  for (std::size_t i = 0; i < matched; ++i) PasteByte(model, EndMarker[i]);
}

void EndPaste(TableModel& model) {
  if (model.step == TableModel::Step::Paste) {
    char path[PasteCapacity];
    std::size_t length = 0;
    if (DecodePastedPath(model.paste.data(), model.paste.size(), path, sizeof path, length)) {
      TypeText(model, std::string(path, length), Key::DroppedName);
    } else {
      TypeText(model, model.paste, Key::Other);
    }
  }
  model.step = TableModel::Step::Ground;
}

void Decode(TableModel& model, unsigned char byte) {
  using Step = TableModel::Step;
  switch (model.step) {
    case Step::Ground:
      Ground(model, byte);
      return;
    case Step::Escape:
      if (byte == '[' || byte == 'O') {
        model.step = byte == '[' ? Step::ControlSequence : Step::SingleShift;
        model.parameters.clear();
        return;
      }
      Type(model, 0x1B, Key::Escape);
      model.step = Step::Ground;
      Ground(model, byte);
      return;
    case Step::ControlSequence:
      if (byte >= 0x20 && byte <= 0x3F) {
        model.parameters += static_cast<char>(byte);
        return;
      }
      if (byte >= 0x40 && byte <= 0x7E) {
        if (byte == '~' && model.parameters == "200") {
          model.step = Step::Paste;
          model.paste.clear();
          model.markerMatched = 0;
        } else {
          NoCharacterKey(model);
          model.step = Step::Ground;
        }
        return;
      }
      NoCharacterKey(model);
      model.step = Step::Ground;
      Ground(model, byte);
      return;
    case Step::SingleShift:
      NoCharacterKey(model);
      model.step = Step::Ground;
      if (byte < 0x40 || byte > 0x7E) Ground(model, byte);
      return;
    case Step::Paste:
    case Step::PasteStreaming:
      if (static_cast<char>(byte) == EndMarker[model.markerMatched]) {
        if (++model.markerMatched == EndMarker.size()) EndPaste(model);
        return;
      }
      UnmatchedMarker(model);
      if (byte == 0x1B) {
        model.markerMatched = 1;
      } else {
        PasteByte(model, static_cast<char>(byte));
      }
      return;
  }
}

// What waits ends as it stands: the innermost only, a sequence or paste
// before a character.
void FinishInnermost(TableModel& model) {
  using Step = TableModel::Step;
  switch (model.step) {
    case Step::Ground:
      CutTyped(model);
      return;
    case Step::Escape:
      Type(model, 0x1B, Key::Escape);
      break;
    case Step::ControlSequence:
    case Step::SingleShift:
      NoCharacterKey(model);
      break;
    case Step::Paste:
    case Step::PasteStreaming:
      UnmatchedMarker(model);
      if (model.step == Step::Paste) TypeText(model, model.paste, Key::Other);
      break;
  }
  model.step = Step::Ground;
}

int Patience(const TableModel& model) {
  using Step = TableModel::Step;
  switch (model.step) {
    case Step::Ground:
      return model.typed.empty() ? -1 : CharacterPatienceMilliseconds;
    case Step::Escape:
    case Step::ControlSequence:
    case Step::SingleShift:
      return EscapePatienceMilliseconds;
    case Step::Paste:
    case Step::PasteStreaming:
      return PastePatienceMilliseconds;
  }
  return -1;
}

bool AtRest(const TableModel& model) {
  return model.step == TableModel::Step::Ground && model.typed.empty();
}

bool DropInBurst(TableModel& model, const char* bytes, std::size_t length) {
  char path[PasteCapacity];
  std::size_t pathLength = 0;
  if (!HasUnmarkedDropShape(bytes, length) ||
      !DecodePastedPath(bytes, length, path, sizeof path, pathLength)) {
    return false;
  }
  TypeText(model, std::string(path, pathLength), Key::DroppedName);
  return true;
}

TableModel Model;
std::vector<KeyEvent> Decoded;

void Drain() {
  KeyEvent event{};
  while (TakeDecodedEvent(Decoder, event)) Decoded.push_back(event);
  Require(!HasDecodedEvent(Decoder));
}

void PauseFully() {
  Drain();
  while (PendingInputPatience(Decoder) >= 0) {
    FinishPendingInput(Decoder);
    Drain();
  }
  while (!AtRest(Model)) FinishInnermost(Model);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const uint8_t longPauses = data[0];
  const uint8_t shortPauses = data[1];
  const std::size_t burst = data[2];
  data += 3;
  size -= 3;
  ResetKeyDecoder(Decoder);
  Model = TableModel{};
  Decoded.clear();
  bool burstMayStart = true;
  for (std::size_t i = 0; i < size;) {
    Drain();
    if (burst > 0 && burstMayStart && PendingInputPatience(Decoder) < 0) {
      burstMayStart = false;
      const std::size_t length = burst < size - i ? burst : size - i;
      const char* bytes = reinterpret_cast<const char*>(data + i);
      const bool modelTook = AtRest(Model) && DropInBurst(Model, bytes, length);
      Require(DecodeUnmarkedDrop(Decoder, bytes, length) == modelTook);
      if (modelTook) {
        i += length;
        continue;
      }
    }
    DecodeByte(Decoder, data[i]);
    Decode(Model, data[i]);
    Require(Decoder.events.count <= DecodedKeyCapacity);
    Require(PendingInputPatience(Decoder) == Patience(Model));
    if ((longPauses >> (i % 8) & 1) != 0) {
      PauseFully();
      burstMayStart = true;
    } else if ((shortPauses >> (i % 8) & 1) != 0) {
      Drain();
      if (PendingInputPatience(Decoder) >= 0) FinishPendingInput(Decoder);
      if (!AtRest(Model)) FinishInnermost(Model);
      Require(PendingInputPatience(Decoder) == Patience(Model));
    }
    ++i;
  }
  PauseFully();
  Require(PendingInputPatience(Decoder) < 0);
  Require(Decoded.size() == Model.keys.size());
  for (std::size_t i = 0; i < Decoded.size(); ++i) Require(SameKey(Decoded[i], Model.keys[i]));
  return 0;
}
