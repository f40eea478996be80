#pragma once
// The clipboard's text between the window layer's form (UTF-16, lines ending in CR LF) and the forms of an X
// selection (UTF8_STRING, or STRING in Latin-1, lines ending in LF). The bytes of a selection come from another
// program: anything may arrive. Pure functions, any thread.
#include <cstddef>
#include <cstdint>
#include <string>

#include "KwX11Export.h"

// Results of KwX11SelectionText.
constexpr int kKwX11TextWhole = 0;
constexpr int kKwX11TextCut = 1; // longer than the bound: cut at the last whole character within it
constexpr int kKwX11TextRefused = -1; // not 8-bit text, or not well-formed UTF-8

// The most of another owner's selection the clipboard takes.
constexpr size_t kKwX11MaxSelectionBytes = size_t{16} << 20;

// A selection's property value (aFormat: its 8, 16 or 32) as the clipboard's text. A NUL ends the text. On
// kKwX11TextRefused, aText is empty.
KW_X11_EXPORT int KwX11SelectionText(bool aUtf8, uint8_t aFormat, const uint8_t* aBytes, size_t aSize, size_t aMaxBytes,
                                     std::u16string& aText);
// The clipboard's text as an X selection's bytes: UTF-8, or Latin-1 with '?' for what it cannot hold.
KW_X11_EXPORT std::string KwX11SelectionBytes(const std::u16string& aText, bool aUtf8);
