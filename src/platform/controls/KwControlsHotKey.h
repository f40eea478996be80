#pragma once
// "msctls_hotkey32": a field that takes the next key pressed with the modifiers held at the time and shows it as
// "Ctrl + Shift + A" ("None" while empty). HKM_SETHOTKEY / HKM_GETHOTKEY carry the key in the low byte and the
// HOTKEYF_ flags in the high byte of one word; a key typed in sends EN_CHANGE to the parent. Back space, Delete
// and Space alone empty it; modifiers held before a key are shown until they are let go, and change nothing.
#include <string>

#include "KwControls.h"

#define HOTKEY_CLASSA "msctls_hotkey32"

#define HOTKEYF_SHIFT 0x01u
#define HOTKEYF_CONTROL 0x02u
#define HOTKEYF_ALT 0x04u
#define HOTKEYF_EXT 0x08u

#define HKM_SETHOTKEY (WM_USER + 1)
#define HKM_GETHOTKEY (WM_USER + 2)
#define HKM_SETRULES (WM_USER + 3)

// The text the control shows for a HKM_ word.
KW_CONTROLS_EXPORT std::u16string KwPlatformHotKeyText(WORD aHotKey);
