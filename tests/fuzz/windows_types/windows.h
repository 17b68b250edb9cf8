// The few Windows types and values that the console records' decoding and
// the WTF-8 conversion use, laid out as Windows lays them out, so that their
// fuzz targets build natively, where no Windows header is.
#pragma once

#include <cstdint>

typedef int BOOL;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef char CHAR;
typedef uint16_t WCHAR;

struct KEY_EVENT_RECORD {
  BOOL bKeyDown;
  WORD wRepeatCount;
  WORD wVirtualKeyCode;
  WORD wVirtualScanCode;
  union {
    WCHAR UnicodeChar;
    CHAR AsciiChar;
  } uChar;
  DWORD dwControlKeyState;
};

struct INPUT_RECORD {
  WORD EventType;
  union {
    KEY_EVENT_RECORD KeyEvent;
  } Event;
};

constexpr WORD KEY_EVENT = 0x0001;
constexpr WORD VK_BACK = 0x08;
constexpr WORD VK_RETURN = 0x0D;
constexpr WORD VK_SHIFT = 0x10;
constexpr WORD VK_CONTROL = 0x11;
constexpr WORD VK_MENU = 0x12;
constexpr WORD VK_ESCAPE = 0x1B;
