#pragma once
// Addresses the web view takes: http and https ones and about:blank, up to kKwWebMaxUrl characters, without
// control characters or spaces. Anything else (file:, javascript:, res:, UNC paths) is refused. Pure code.
#include <string>

#include "KwWebViewExport.h"

constexpr size_t kKwWebMaxUrl = 2048;

KW_WEBVIEW_EXPORT bool KwWebUrlAllowed(const std::u16string& aUrl);
// The same for 8-bit text (every byte above 0x7F is refused as well: addresses travel percent-encoded).
KW_WEBVIEW_EXPORT bool KwWebUrlAllowedA(const std::string& aUrl);
KW_WEBVIEW_EXPORT bool KwWebUrlIsBlank(const std::u16string& aUrl);
// aRef read against aBase (absolute, "//host...", "/path", "?query", "#part" or relative to aBase's folder).
KW_WEBVIEW_EXPORT std::u16string KwWebUrlResolve(const std::u16string& aBase, const std::u16string& aRef);
