// A test helper under Wine that meets a running program's console the way a
// user's eyes and keyboard do: it attaches to that console, types real key
// events into its input and reads the characters of its screen back.
//
//   console_probe show PROGRAM MILLISECONDS TEXT
//       waits until the screen holds TEXT, then prints the console's title,
//       a newline and the screen's rows ("\n" between them); exit status 0,
//       or 1 when the time runs out first
//   console_probe type PROGRAM MILLISECONDS [KEY...]
//       types each KEY, then waits that long for the program to end and
//       prints "exited N" or "running". A KEY is "enter", "backspace",
//       "shift" for Shift alone, "pause:" and milliseconds to wait before
//       the keys after it, or characters in UTF-8 behind a form: "text:"
//       each on the layout's key (Shift held where it needs it), a pair's
//       halves on a key each; "packet:" each unit as VK_PACKET keys;
//       "altnumpad:" each unit as Alt held over its decimal digits on the
//       numpad, the character coming on Alt's release; "width:" and a
//       count of columns to make the console's buffer that wide, with the
//       window-size event a console sends for it
//       (the keys come from a child of the probe's, "console_probe keys
//       PROGRAM MILLISECONDS KEY...", which does the typing alone)
//   console_probe end PROGRAM
//       ends the program if it still runs
//   console_probe start PROGRAM
//       starts the program as a Windows program may, handing it standard
//       handles of its own (the null device), in the probe's working
//       directory, and does not wait for it
//   console_probe box PROGRAM MILLISECONDS
//       waits until the program shows a message box, prints its caption, a
//       newline and its text, and presses its OK button; exit status 0, or
//       1 when no box shows in time
//   console_probe hold FILE
//       opens FILE without sharing, as a conversion holds its working copy,
//       prints "held" and holds it until the probe is ended
//   console_probe short PATH
//       prints the short (8.3) form of PATH, an existing file or folder
//   console_probe console PROGRAM
//       prints "none" when the running program has no console, else how many
//       processes the console has besides the probe ("sharers N"), at once
//
// PROGRAM is the full Windows path of the program's executable, which tells
// its process from any other. Texts in and out are UTF-8; the console is read
// and written in UTF-16. Exit status 2: no such process, no console to
// attach to, or a call refused.
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int ProbeFound = 0;
constexpr int ProbeTimedOut = 1;
constexpr int ProbeFailed = 2;
// A program starts under Wine in about a second; its console follows.
constexpr DWORD AttachMilliseconds = 20000;
constexpr DWORD PollMilliseconds = 50;

// Reports go to the handle the probe was started with, kept aside before the
// probe gives up its own console for the program's.
HANDLE Report = nullptr;
// The probe's own command line, for the child that types its keys.
wchar_t** WideArguments = nullptr;
int WideArgumentCount = 0;

void Print(const std::string& text) {
  DWORD written = 0;
  WriteFile(Report, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::string Narrow(const std::wstring& wide) {
  if (wide.empty()) return "";
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                      nullptr, nullptr);
  return text;
}

std::wstring Widen(const std::string& text) {
  if (text.empty()) return L"";
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

const wchar_t* BaseName(const wchar_t* path) {
  const wchar_t* slash = std::wcsrchr(path, L'\\');
  return slash != nullptr ? slash + 1 : path;
}

// The running process of that executable, opened to be waited on, read and
// ended; nullptr when there is none.
HANDLE OpenProgram(const wchar_t* executablePath, DWORD& processId) {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return nullptr;
  HANDLE found = nullptr;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && found == nullptr;
       more = Process32NextW(snapshot, &entry)) {
    if (lstrcmpiW(entry.szExeFile, BaseName(executablePath)) != 0) continue;
    const HANDLE process =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE | PROCESS_TERMINATE, FALSE,
                    entry.th32ProcessID);
    if (process == nullptr) continue;
    wchar_t image[MAX_PATH] = L"";
    DWORD size = MAX_PATH;
    if (QueryFullProcessImageNameW(process, 0, image, &size) &&
        lstrcmpiW(image, executablePath) == 0) {
      found = process;
      processId = entry.th32ProcessID;
    } else {
      CloseHandle(process);
    }
  }
  CloseHandle(snapshot);
  return found;
}

// The program may not have made its console yet: tries until it has.
bool AttachToProgramConsole(DWORD processId) {
  FreeConsole();
  for (DWORD waited = 0; waited < AttachMilliseconds; waited += PollMilliseconds) {
    if (AttachConsole(processId)) return true;
    Sleep(PollMilliseconds);
  }
  return false;
}

HANDLE OpenConsoleDevice(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

// The screen buffer's rows without trailing blanks, empty rows at the end cut.
bool ReadScreen(HANDLE output, std::string& screen) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(output, &info)) return false;
  std::vector<std::string> rows;
  std::vector<wchar_t> row(static_cast<std::size_t>(info.dwSize.X));
  for (SHORT y = 0; y < info.dwSize.Y; ++y) {
    DWORD read = 0;
    if (!ReadConsoleOutputCharacterW(output, row.data(), info.dwSize.X, COORD{0, y}, &read)) {
      return false;
    }
    std::wstring text(row.data(), read);
    text.erase(text.find_last_not_of(L' ') + 1);
    rows.push_back(Narrow(text));
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  screen.clear();
  for (std::size_t i = 0; i < rows.size(); ++i) screen += (i == 0 ? "" : "\n") + rows[i];
  return true;
}

int Show(HANDLE output, DWORD milliseconds, const std::string& text) {
  std::string screen;
  int result = ProbeFound;
  for (DWORD waited = 0;; waited += PollMilliseconds) {
    if (!ReadScreen(output, screen)) return ProbeFailed;
    if (screen.find(text) != std::string::npos) break;
    if (waited >= milliseconds) {
      result = ProbeTimedOut;
      break;
    }
    Sleep(PollMilliseconds);
  }
  wchar_t title[256] = L"";
  GetConsoleTitleW(title, 256);
  Print(Narrow(title) + "\n" + screen);
  return result;
}

INPUT_RECORD KeyRecord(bool down, WORD virtualKey, wchar_t character, DWORD controlKeys) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  KEY_EVENT_RECORD& key = record.Event.KeyEvent;
  key.bKeyDown = down ? TRUE : FALSE;
  key.wRepeatCount = 1;
  key.wVirtualKeyCode = virtualKey;
  key.wVirtualScanCode = static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
  key.uChar.UnicodeChar = character;
  key.dwControlKeyState = controlKeys;
  return record;
}

// A key goes down and comes up again, as a typist's finger makes it.
void AddKeyPress(std::vector<INPUT_RECORD>& records, WORD virtualKey, wchar_t character,
                 DWORD controlKeys) {
  records.push_back(KeyRecord(true, virtualKey, character, controlKeys));
  records.push_back(KeyRecord(false, virtualKey, character, controlKeys));
}

// A character as the keyboard makes it: its key, with Shift held where needed;
// one that the layout has not, on no key.
void AddCharacter(std::vector<INPUT_RECORD>& records, wchar_t character) {
  const SHORT scan = VkKeyScanW(character);
  const WORD virtualKey = static_cast<WORD>(scan == -1 ? 0 : scan & 0xFF);
  const bool shifted = scan != -1 && (scan & 0x100) != 0;
  if (shifted) records.push_back(KeyRecord(true, VK_SHIFT, 0, SHIFT_PRESSED));
  AddKeyPress(records, virtualKey, character, shifted ? SHIFT_PRESSED : 0);
  if (shifted) records.push_back(KeyRecord(false, VK_SHIFT, 0, 0));
}

bool AddKey(std::vector<INPUT_RECORD>& records, const std::string& key) {
  if (key == "enter") {
    AddKeyPress(records, VK_RETURN, '\r', 0);
  } else if (key == "backspace") {
    AddKeyPress(records, VK_BACK, '\b', 0);
  } else if (key == "shift") {
    records.push_back(KeyRecord(true, VK_SHIFT, 0, SHIFT_PRESSED));
    records.push_back(KeyRecord(false, VK_SHIFT, 0, 0));
  } else if (key.rfind("text:", 0) == 0) {
    for (const wchar_t unit : Widen(key.substr(5))) AddCharacter(records, unit);
  } else if (key.rfind("packet:", 0) == 0) {
    for (const wchar_t unit : Widen(key.substr(7))) AddKeyPress(records, VK_PACKET, unit, 0);
  } else if (key.rfind("altnumpad:", 0) == 0) {
    for (const wchar_t unit : Widen(key.substr(10))) {
      records.push_back(KeyRecord(true, VK_MENU, 0, LEFT_ALT_PRESSED));
      for (const char digit : std::to_string(static_cast<unsigned>(unit))) {
        AddKeyPress(records, static_cast<WORD>(VK_NUMPAD0 + (digit - '0')), 0, LEFT_ALT_PRESSED);
      }
      records.push_back(KeyRecord(false, VK_MENU, unit, 0));
    }
  } else {
    return false;
  }
  return true;
}

bool WriteRecords(HANDLE input, std::vector<INPUT_RECORD>& records) {
  DWORD written = 0;
  const bool all = records.empty() ||
                   (WriteConsoleInputW(input, records.data(), static_cast<DWORD>(records.size()),
                                       &written) &&
                    written == records.size());
  records.clear();
  return all;
}

// The console's buffer made that many columns wide, its window first
// narrowed to fit, and the event that tells of it written into the input.
bool SetWidth(HANDLE input, SHORT columns) {
  const HANDLE output = OpenConsoleDevice(L"CONOUT$");
  if (output == INVALID_HANDLE_VALUE) return false;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  bool set = GetConsoleScreenBufferInfo(output, &info) != 0;
  if (set && info.srWindow.Right - info.srWindow.Left + 1 > columns) {
    SMALL_RECT window = info.srWindow;
    window.Left = 0;
    window.Right = static_cast<SHORT>(columns - 1);
    SetConsoleWindowInfo(output, TRUE, &window);
  }
  set = set && SetConsoleScreenBufferSize(output, COORD{columns, info.dwSize.Y}) != 0;
  CloseHandle(output);
  if (!set) return false;
  INPUT_RECORD record{};
  record.EventType = WINDOW_BUFFER_SIZE_EVENT;
  record.Event.WindowBufferSizeEvent.dwSize = COORD{columns, info.dwSize.Y};
  DWORD written = 0;
  return WriteConsoleInputW(input, &record, 1, &written) && written == 1;
}

// The keys between two pauses go into the queue in one write.
bool Type(HANDLE input, int keyCount, std::string* keys) {
  std::vector<INPUT_RECORD> records;
  for (int i = 0; i < keyCount; ++i) {
    const std::string key = keys[i];
    if (key.rfind("pause:", 0) == 0) {
      if (!WriteRecords(input, records)) return false;
      Sleep(std::strtoul(key.c_str() + 6, nullptr, 10));
    } else if (key.rfind("width:", 0) == 0) {
      const SHORT columns = static_cast<SHORT>(std::strtoul(key.c_str() + 6, nullptr, 10));
      if (!WriteRecords(input, records) || !SetWidth(input, columns)) return false;
    } else if (!AddKey(records, key)) {
      return false;
    }
  }
  return WriteRecords(input, records);
}

void PrintState(HANDLE program, DWORD milliseconds) {
  if (WaitForSingleObject(program, milliseconds) != WAIT_OBJECT_0) {
    Print("running");
    return;
  }
  DWORD exitCode = 0;
  GetExitCodeProcess(program, &exitCode);
  Print("exited " + std::to_string(exitCode));
}

int Start(const wchar_t* executablePath) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE nullDevice =
      CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inheritable, OPEN_EXISTING, 0, nullptr);
  if (nullDevice == INVALID_HANDLE_VALUE) return ProbeFailed;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullDevice;
  startup.hStdOutput = nullDevice;
  startup.hStdError = nullDevice;
  PROCESS_INFORMATION started{};
  const BOOL created = CreateProcessW(executablePath, nullptr, nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr,
                                      nullptr, &startup, &started);
  CloseHandle(nullDevice);
  if (!created) return ProbeFailed;
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return ProbeFound;
}

int Hold(const wchar_t* path) {
  const HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    Print("cannot hold " + Narrow(path) + ": error " + std::to_string(GetLastError()));
    return ProbeFailed;
  }
  Print("held\n");
  for (;;) Sleep(INFINITE);
}

int PrintShortPath(const wchar_t* path) {
  wchar_t shortPath[MAX_PATH] = L"";
  const DWORD length = GetShortPathNameW(path, shortPath, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return ProbeFailed;
  Print(Narrow(shortPath));
  return ProbeFound;
}

struct FoundBox {
  DWORD processId;
  HWND window;
};

BOOL CALLBACK FindBox(HWND window, LPARAM parameter) {
  FoundBox& found = *reinterpret_cast<FoundBox*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  char className[64] = "";
  GetClassNameA(window, className, sizeof className);
  // A message box is a dialog of the system's dialog class, shown once it is made.
  if (owner != found.processId || std::strcmp(className, "#32770") != 0 ||
      !IsWindowVisible(window) || GetWindowTextLengthA(window) == 0) {
    return TRUE;
  }
  found.window = window;
  return FALSE;
}

BOOL CALLBACK AppendStaticText(HWND child, LPARAM parameter) {
  char className[64] = "";
  GetClassNameA(child, className, sizeof className);
  if (lstrcmpiA(className, "Static") != 0) return TRUE;
  char text[512] = "";
  GetWindowTextA(child, text, sizeof text);
  *reinterpret_cast<std::string*>(parameter) += text;
  return TRUE;
}

int PressBox(DWORD processId, DWORD milliseconds) {
  FoundBox found{processId, nullptr};
  for (DWORD waited = 0; found.window == nullptr; waited += PollMilliseconds) {
    EnumWindows(FindBox, reinterpret_cast<LPARAM>(&found));
    if (found.window != nullptr) break;
    if (waited >= milliseconds) return ProbeTimedOut;
    Sleep(PollMilliseconds);
  }
  char caption[256] = "";
  GetWindowTextA(found.window, caption, sizeof caption);
  std::string text;
  EnumChildWindows(found.window, AppendStaticText, reinterpret_cast<LPARAM>(&text));
  Print(std::string(caption) + "\n" + text);
  PostMessageA(found.window, WM_COMMAND, IDOK, 0);
  return ProbeFound;
}

int Usage() {
  Print("usage: console_probe show|type|end|start|box|hold|short|console PROGRAM ...\n");
  return ProbeFailed;
}

// One argument as CommandLineToArgvW reads it back whole.
std::wstring Quoted(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

// The keys are typed by a child, which attaches to the program's console: a
// console that goes with its program may take the processes still attached
// with it, as soon as a key ends the program. The probe never attaches, so
// it lives to say the program's state.
int TypeFromChild(HANDLE program, DWORD milliseconds) {
  std::wstring commandLine = Quoted(WideArguments[0]) + L" keys";
  for (int i = 2; i < WideArgumentCount; ++i) commandLine += L" " + Quoted(WideArguments[i]);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = Report;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(WideArguments[0], commandLine.data(), nullptr, nullptr, TRUE,
                      DETACHED_PROCESS, nullptr, nullptr, &startup, &started)) {
    Print("the typing child did not start: error " + std::to_string(GetLastError()));
    return ProbeFailed;
  }
  CloseHandle(started.hThread);
  WaitForSingleObject(started.hProcess, INFINITE);
  DWORD typed = ProbeFailed;
  GetExitCodeProcess(started.hProcess, &typed);
  CloseHandle(started.hProcess);
  // A child taken with the console typed the keys that ended the program.
  if (typed == ProbeFailed) return ProbeFailed;
  PrintState(program, milliseconds);
  return ProbeFound;
}

// The command's work once the program's process is open.
int RunCommand(const std::string& command, HANDLE program, DWORD processId, int argc,
               std::string* argv) {
  if (command == "end" && argc == 3) {
    if (WaitForSingleObject(program, 0) != WAIT_OBJECT_0) TerminateProcess(program, 0);
    return ProbeFound;
  }
  if (command == "box" && argc == 4) {
    return PressBox(processId, std::strtoul(argv[3].c_str(), nullptr, 10));
  }
  if (command == "console" && argc == 3) {
    FreeConsole();
    if (!AttachConsole(processId)) {
      Print("none");
      return ProbeFound;
    }
    DWORD processes[64];
    const DWORD count = GetConsoleProcessList(processes, 64);
    FreeConsole();
    Print("sharers " + std::to_string(count > 0 ? count - 1 : 0));
    return ProbeFound;
  }
  const bool show = command == "show" && argc == 5;
  const bool type = command == "type" && argc >= 4;
  const bool keys = command == "keys" && argc >= 5;
  if (!show && !type && !keys) return Usage();
  const DWORD milliseconds = std::strtoul(argv[3].c_str(), nullptr, 10);
  if (type && argc == 4) {
    PrintState(program, milliseconds);
    return ProbeFound;
  }
  if (type) return TypeFromChild(program, milliseconds);
  // Wine now and then refuses the console's device just after an attach;
  // nothing has been read or typed yet, so attaching again is safe.
  HANDLE device = INVALID_HANDLE_VALUE;
  for (DWORD waited = 0; device == INVALID_HANDLE_VALUE; waited += PollMilliseconds) {
    if (!AttachToProgramConsole(processId)) {
      Print("could not attach to the program's console");
      return ProbeFailed;
    }
    device = OpenConsoleDevice(show ? L"CONOUT$" : L"CONIN$");
    if (device != INVALID_HANDLE_VALUE) break;
    if (waited >= AttachMilliseconds) {
      Print("the console's device did not open: error " + std::to_string(GetLastError()));
      return ProbeFailed;
    }
    Sleep(PollMilliseconds);
  }
  int result = ProbeFound;
  if (show) {
    result = Show(device, milliseconds, argv[4]);
    CloseHandle(device);
  } else if (Type(device, argc - 4, argv + 4)) {
    CloseHandle(device);
    FreeConsole();
  } else {
    Print("the keys were not all written: error " + std::to_string(GetLastError()));
    CloseHandle(device);
    result = ProbeFailed;
  }
  return result;
}

}  // namespace

// The command line in UTF-16, so that a program's path in any language comes whole.
int main() {
  Report = GetStdHandle(STD_OUTPUT_HANDLE);
  int argc = 0;
  wchar_t** wideArguments = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (wideArguments == nullptr) return Usage();
  WideArguments = wideArguments;
  WideArgumentCount = argc;
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(Narrow(wideArguments[i]));
  std::string* argv = arguments.data();
  if (argc < 3) return Usage();
  const std::wstring programPath = wideArguments[2];
  if (argv[1] == "start") return argc == 3 ? Start(programPath.c_str()) : Usage();
  if (argv[1] == "hold") return argc == 3 ? Hold(programPath.c_str()) : Usage();
  if (argv[1] == "short") return argc == 3 ? PrintShortPath(programPath.c_str()) : Usage();
  DWORD processId = 0;
  const HANDLE program = OpenProgram(programPath.c_str(), processId);
  if (program == nullptr) {
    Print("no process runs " + argv[2]);
    return ProbeFailed;
  }
  const int result = RunCommand(argv[1], program, processId, argc, argv);
  CloseHandle(program);
  return result;
}
