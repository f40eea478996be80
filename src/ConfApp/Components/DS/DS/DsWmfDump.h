#pragma once
// The debug switch of the Windows metafile pages: the boolean value "NeedWmfPage" of
// HKEY_CURRENT_USER\Software\Vantorel\Debug\NeedDebug (a non-zero number, or "1", "true", "yes"). While it is on,
// every drawn page's metafile bytes replace "DS\WmfPage.emf" in the user's own log folder (mode 0700, the file
// 0600, no link followed).
#include <cstdint>
#include <string>
#include <vector>

bool DsWmfDumpWanted();
// The path written ("" when nothing was).
std::string DsDumpWmfPage(const std::vector<uint8_t>& aBytes);
