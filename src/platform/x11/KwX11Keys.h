#pragma once
// What an X key event is to the window layer: the virtual key of the key's unshifted keysym, or, for a keysym that
// no virtual key stands for, the character it types. Pure functions, any thread.
#include <cstdint>

#include "KwUserTypes.h"
#include "KwX11Export.h"

// The virtual key (VK_...) of an unshifted keysym, or 0 when none stands for it (US layout: letters, digits, the
// punctuation keys as VK_OEM_..., the keypad, function, editing and modifier keys).
KW_X11_EXPORT UINT KwX11VirtualKey(uint32_t aKeysym);
// The character a keysym types (Latin-1 keysyms and the 0x01000000 + code point form, within the basic plane),
// or 0.
KW_X11_EXPORT WCHAR KwX11KeysymChar(uint32_t aKeysym);
