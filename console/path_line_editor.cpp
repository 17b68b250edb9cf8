#include "console/path_line_editor.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "console/text_cells.h"
#include "platform/path_text.h"

namespace {

constexpr char CarriageReturn = 0x0D;
constexpr char DoubleQuote = 0x22;
// The longest character of the path text, in bytes.
constexpr std::size_t LongestCharacter = 4;

InputRecord NextEvent(const InputSource& input) {
  while (!input.waitForEvent(input.context, PathLineWaitMilliseconds)) {
  }
  InputRecord event{};
  input.readEvent(input.context, event);
  return event;
}

// Where a grapheme cluster of the path begins, in the text and on the console.
struct ClusterStart {
  std::size_t offset;
  CellPlace place;
};

class PathLine {
 public:
  PathLine(const TextOutput& output, int promptCells) : output_(output) {
    toldPlaces_ = output_.cursor(output_.context, cursor_);
    if (!toldPlaces_) cursor_ = CellPlace{0, promptCells};
  }

  // One byte of a character as the console input gives it.
  void TakeByte(char byte) {
    pending_[pendingLength_++] = byte;
    for (;;) {
      uint32_t codePoint = 0;
      std::size_t size = 0;
      const CharacterScan scan = ScanPathCharacter(pending_, pendingLength_, codePoint, size);
      if (scan == CharacterScan::Incomplete) return;
      TakeCharacter(scan == CharacterScan::Complete ? codePoint : StrayByte, size);
      if (pendingLength_ == 0) return;
    }
  }

  // The bytes of a character that something else cut short are characters of
  // their own, taken before it.
  void FinishCharacter() {
    while (pendingLength_ > 0) TakeCharacter(StrayByte, 1);
  }

  void EraseLastCluster() {
    if (clusters_.empty()) return;
    const ClusterStart last = clusters_.back();
    clusters_.pop_back();
    path_.resize(last.offset);
    const CellPlace here = Here();
    const int cells = here.column - last.place.column;
    const int columns = output_.columns(output_.context);
    if (here.row == last.place.row && (columns == 0 || here.column < columns)) {
      // Within a row, as far as a backspace reaches: "\b \b" for each cell.
      std::string erase(cells, '\b');
      erase.append(cells, ' ');
      erase.append(cells, '\b');
      if (cells > 0) Write(erase);
    } else {
      output_.erase(output_.context, last.place, here);
    }
    cursor_ = last.place;
    RescanLastCluster();
  }

  std::string TakePath() { return std::move(path_); }

 private:
  void TakeCharacter(uint32_t codePoint, std::size_t size) {
    const std::string bytes(pending_, size);
    pendingLength_ -= size;
    std::memmove(pending_, pending_ + size, pendingLength_);
    if (codePoint != StrayByte && IsControlCharacter(codePoint)) return;
    const ClusterStep step = TakeClusterCharacter(state_, codePoint);
    const int cells = EchoCells(codePoint, step.joinsPictograph);
    if (!toldPlaces_) {
      const int columns = output_.columns(output_.context);
      // A character that no longer fits in the row goes to the next, as
      // terminals place it.
      if (columns > 0 && cells > 0 && cursor_.column + cells > columns) {
        cursor_ = CellPlace{cursor_.row + 1, 0};
      }
    }
    if (step.startsCluster) clusters_.push_back(ClusterStart{path_.size(), Here()});
    path_ += bytes;
    Write(ShownAsReplacement(codePoint) ? std::string(ReplacementCharacter) : bytes);
    cursor_.column += cells;
  }

  // The state after the last cluster, which is all that decides how the next
  // character joins it.
  void RescanLastCluster() {
    state_ = ClusterState{};
    if (clusters_.empty()) return;
    std::size_t at = clusters_.back().offset;
    while (at < path_.size()) {
      uint32_t codePoint = StrayByte;
      at += NextPathCharacter(path_.data() + at, path_.size() - at, codePoint);
      TakeClusterCharacter(state_, codePoint);
    }
  }

  CellPlace Here() {
    if (toldPlaces_) output_.cursor(output_.context, cursor_);
    return cursor_;
  }

  void Write(const std::string& text) { output_.write(output_.context, text.data(), text.size()); }

  const TextOutput& output_;
  bool toldPlaces_;
  CellPlace cursor_{};
  std::string path_;
  std::vector<ClusterStart> clusters_;
  ClusterState state_{};
  char pending_[LongestCharacter]{};
  std::size_t pendingLength_ = 0;
};

}  // namespace

// The order of the tests decides the edges: Enter is judged by its character
// whatever its key, modifiers and Backspace by their key whatever their character.
std::string ReadPathLine(const InputSource& input, const TextOutput& output, int promptCells) {
  PathLine line(output, promptCells);
  for (;;) {
    const InputRecord event = NextEvent(input);
    if (event.EventType != KeyEventType) continue;
    const KeyEventRecord& key = event.Event.KeyEvent;
    if (key.bKeyDown == 0) continue;
    const char c = key.uChar.AsciiChar;
    if (c == CarriageReturn) {
      line.FinishCharacter();
      return line.TakePath();
    }
    const uint16_t code = key.wVirtualKeyCode;
    if (code == ShiftKey || code == ControlKey || code == AltKey) continue;
    if (c == DoubleQuote) {
      line.FinishCharacter();
      continue;
    }
    if (code == BackspaceKey) {
      line.FinishCharacter();
      line.EraseLastCluster();
      continue;
    }
    // A key that types no character.
    if (c == 0) continue;
    line.TakeByte(c);
  }
}
