// The console's input records in every form a character arrives in, made
// into key events and read by the line editor: the path is the name, byte
// for byte.
#include "platform/windows/console_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "console/path_line_editor.h"
#include "console/text_cells.h"
#include "platform/windows/wide_text.h"
#include "tests/support/key_events.h"
#include "tests/support/path_names.h"

namespace {

INPUT_RECORD Key(bool down, WORD virtualKey, wchar_t unit) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
  record.Event.KeyEvent.uChar.UnicodeChar = unit;
  return record;
}

INPUT_RECORD Repeated(INPUT_RECORD record, WORD count) {
  record.Event.KeyEvent.wRepeatCount = count;
  return record;
}

// A record that is no key, whose remaining bytes look like a printable key
// going down, so that reading its key fields would take it for one.
INPUT_RECORD Other(WORD eventType) {
  INPUT_RECORD record = Key(true, 'M', L'm');
  record.EventType = eventType;
  return record;
}

using Form = void (*)(std::vector<INPUT_RECORD>& records, wchar_t unit);

// A key of the layout for each unit, a pair's halves each on a key of its own.
void Typed(std::vector<INPUT_RECORD>& records, wchar_t unit) {
  records.push_back(Key(true, 'A', unit));
  records.push_back(Key(false, 'A', unit));
}

void Packets(std::vector<INPUT_RECORD>& records, wchar_t unit) {
  records.push_back(Key(true, VK_PACKET, unit));
  records.push_back(Key(false, VK_PACKET, unit));
}

// Alt held while the unit's decimal digits are typed on the numpad; the
// character comes on Alt's release.
void AltNumpad(std::vector<INPUT_RECORD>& records, wchar_t unit) {
  records.push_back(Key(true, VK_MENU, 0));
  for (const char digit : std::to_string(static_cast<unsigned>(unit))) {
    records.push_back(Key(true, static_cast<WORD>(VK_NUMPAD0 + (digit - '0')), 0));
    records.push_back(Key(false, static_cast<WORD>(VK_NUMPAD0 + (digit - '0')), 0));
  }
  records.push_back(Key(false, VK_MENU, unit));
}

struct Queue {
  std::vector<INPUT_RECORD> records;
  std::size_t next = 0;
  ConsoleKeys keys{};
};

bool WaitForQueued(void*, int) { return true; }

bool ReadQueued(void* context, KeyEvent& event) {
  Queue& queue = *static_cast<Queue*>(context);
  if (TakeConsoleKeyEvent(queue.keys, event)) return true;
  // Past the records: Enter, so that a faulty editor ends.
  const INPUT_RECORD record =
      queue.next < queue.records.size() ? queue.records[queue.next++] : Key(true, VK_RETURN, L'\r');
  TakeConsoleRecord(queue.keys, record);
  return TakeConsoleKeyEvent(queue.keys, event);
}

void Write(void* context, const char* text, std::size_t length) {
  static_cast<std::string*>(context)->append(text, length);
}
int NoColumns(void*) { return 0; }
bool NoCursor(void*, CellPlace&) { return false; }
void NoErase(void*, CellPlace, CellPlace) {}

struct Read {
  std::string path;
  std::string echo;
};

Read ReadRecords(const std::vector<INPUT_RECORD>& records) {
  Queue queue;
  queue.records = records;
  queue.records.push_back(Key(true, VK_RETURN, L'\r'));
  Read read;
  const InputSource input{&queue, WaitForQueued, ReadQueued};
  const TextOutput output{&read.echo, Write, NoColumns, NoCursor, NoErase, nullptr};
  EXPECT_TRUE(ReadPathLine(input, output, ">", read.path));
  return read;
}

std::wstring Wide(const std::string& text) {
  wchar_t wide[256];
  std::size_t length = 0;
  EXPECT_TRUE(WidenText(text.c_str(), wide, 256, length)) << text;
  return std::wstring(wide, length);
}

struct FormCase {
  const char* name;
  Form form;
};

const FormCase Forms[] = {{"Typed", Typed}, {"Packets", Packets}, {"AltNumpad", AltNumpad}};

class ConsoleKeyForms : public testing::TestWithParam<std::tuple<FormCase, PathName>> {};

TEST_P(ConsoleKeyForms, GiveThePathAsItIsNamed) {
  const FormCase& form = std::get<0>(GetParam());
  const PathName& name = std::get<1>(GetParam());
  const std::string path = name.folder.empty() ? name.fileName : name.folder + "\\" + name.fileName;
  std::vector<INPUT_RECORD> records;
  for (const wchar_t unit : Wide(path)) form.form(records, unit);
  const Read read = ReadRecords(records);
  EXPECT_EQ(read.path, path);
  EXPECT_EQ(read.echo, EchoText(path));
}

INSTANTIATE_TEST_SUITE_P(
    Names, ConsoleKeyForms, testing::Combine(testing::ValuesIn(Forms), testing::ValuesIn(WindowsPathNames())),
    [](const testing::TestParamInfo<std::tuple<FormCase, PathName>>& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

struct RecordCase {
  const char* name;
  std::vector<INPUT_RECORD> records;
  std::string path;
};

class ConsoleKeyRecords : public testing::TestWithParam<RecordCase> {};

TEST_P(ConsoleKeyRecords, MakeThePath) {
  EXPECT_EQ(ReadRecords(GetParam().records).path, GetParam().path);
}

const wchar_t Lead = 0xD83C;
const wchar_t Trail = 0xDFAE;  // with Lead, U+1F3AE
const char LoneLead[] = "\xED\xA0\xBC";
const char LoneTrail[] = "\xED\xBE\xAE";
const char Pair[] = "\xF0\x9F\x8E\xAE";

INSTANTIATE_TEST_SUITE_P(
    Edges, ConsoleKeyRecords,
    testing::Values(
        // A pair's halves with keys between them that type nothing.
        RecordCase{"PairAcrossKeysThatTypeNothing",
                   {Key(true, VK_PACKET, Lead), Key(false, VK_PACKET, Lead), Key(true, VK_SHIFT, 0),
                    Key(false, VK_SHIFT, 0), Key(true, VK_PACKET, Trail)},
                   Pair},
        RecordCase{"LeadCutByACharacter", {Key(true, 'A', Lead), Key(true, 'A', L'a')},
                   std::string(LoneLead) + "a"},
        RecordCase{"LeadCutByEnter", {Key(true, 'A', L'x'), Key(true, 'A', Lead)}, std::string("x") + LoneLead},
        RecordCase{"LeadCutByAnotherLead", {Key(true, 'A', Lead), Key(true, 'A', Lead), Key(true, 'A', Trail)},
                   std::string(LoneLead) + Pair},
        // Halves set apart by a key between them never pair up in the path,
        // which would name a file the echo never showed.
        RecordCase{"LeadCutByAQuoteThenTrail",
                   {Key(true, 'A', Lead), Key(true, VK_OEM_7, L'"'), Key(true, 'A', Trail)}, LoneLead},
        RecordCase{"LeadCutByAnEraseThenTrail",
                   {Key(true, 'A', Lead), Key(true, 'A', L'x'), Key(true, VK_BACK, L'\b'),
                    Key(true, 'A', Trail)},
                   LoneLead},
        RecordCase{"TrailAlone", {Key(true, 'A', Trail), Key(true, 'A', L'b')}, std::string(LoneTrail) + "b"},
        RecordCase{"LeadCutByBackspaceThenErased",
                   {Key(true, 'A', L'c'), Key(true, 'A', Lead), Key(true, VK_BACK, L'\b')}, "c"},
        // Releases carry their character too; only the key going down types it.
        RecordCase{"ReleasesTypeNothing",
                   {Key(false, 'A', L'q'), Key(true, 'A', L'r'), Key(false, 'A', L'r')}, "r"},
        // Alt alone, released with no character, stays a modifier.
        RecordCase{"AltWithoutCharacter", {Key(true, VK_MENU, 0), Key(false, VK_MENU, 0), Key(true, 'A', L's')},
                   "s"},
        RecordCase{"ReleaseOfEnterDoesNotEnd", {Key(false, VK_RETURN, L'\r'), Key(true, 'A', L'z')}, "z"},
        RecordCase{"RepeatCountTypesOnce", {Repeated(Key(true, 'A', L'r'), 3)}, "r"},
        RecordCase{"RecordsThatAreNoKeyTypeNothing",
                   {Other(MOUSE_EVENT), Other(FOCUS_EVENT), Other(MENU_EVENT), Other(WINDOW_BUFFER_SIZE_EVENT),
                    Key(true, 'A', L'n')},
                   "n"}),
    [](const testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

// The events that records make, as the editor and the final wait see them.
struct EventCase {
  const char* name;
  std::vector<INPUT_RECORD> records;
  std::vector<KeyEvent> events;
};

class ConsoleKeyEvents : public testing::TestWithParam<EventCase> {};

TEST_P(ConsoleKeyEvents, AreTheKeysGoingDown) {
  ConsoleKeys keys{};
  std::vector<KeyEvent> events;
  for (const INPUT_RECORD& record : GetParam().records) {
    TakeConsoleRecord(keys, record);
    KeyEvent event{};
    while (TakeConsoleKeyEvent(keys, event)) events.push_back(event);
  }
  EXPECT_EQ(events, GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(
    Records, ConsoleKeyEvents,
    testing::Values(
        EventCase{"NamedKeys",
                  {Key(true, VK_RETURN, L'\r'), Key(true, VK_BACK, L'\b'), Key(true, VK_ESCAPE, 0x1B),
                   Key(true, VK_SHIFT, 0), Key(true, VK_CONTROL, 0), Key(true, VK_MENU, 0),
                   Key(true, VK_LEFT, 0), Key(true, 'M', L'\r')},
                  {Pressed('\r', Key::Enter), Pressed('\b', Key::Backspace), Pressed(0x1B, Key::Escape),
                   Pressed(0, Key::Shift), Pressed(0, Key::Control), Pressed(0, Key::Alt), Pressed(0),
                   Pressed('\r')}},
        EventCase{"ReleasesAndOtherRecordsMakeNone",
                  {Key(false, 'A', L'a'), Key(false, VK_SHIFT, 0), Other(MOUSE_EVENT),
                   Other(WINDOW_BUFFER_SIZE_EVENT), Other(FOCUS_EVENT), Other(MENU_EVENT)},
                  {}},
        EventCase{"Characters", {Key(true, 'A', L'a'), Key(true, VK_PACKET, 0xE9), Key(true, 'A', 0x5730)},
                  {Pressed('a'), Pressed(0xE9), Pressed(0x5730)}},
        // The lead's key goes down at once; the character waits for the trail.
        EventCase{"Pair", {Key(true, 'A', Lead), Key(false, 'A', Lead), Key(true, 'A', Trail)},
                  {Pressed(0), Pressed(0x1F3AE)}},
        EventCase{"LeadAlone", {Key(true, 'A', Lead), Key(true, VK_RETURN, L'\r')},
                  {Pressed(0), Pressed(Lead), Pressed('\r', Key::Enter)}},
        EventCase{"AltNumpadCharacterIsNoAlt",
                  {Key(true, VK_MENU, 0), Key(true, VK_NUMPAD2, 0), Key(false, VK_NUMPAD2, 0),
                   Key(false, VK_MENU, L'\x2'), Key(false, VK_MENU, L'x')},
                  {Pressed(0, Key::Alt), Pressed(0), Pressed(2), Pressed('x')}}),
    [](const testing::TestParamInfo<EventCase>& info) { return std::string(info.param.name); });

}  // namespace
