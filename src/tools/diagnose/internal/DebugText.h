#pragma once
// Report lines that survive the context of a crash: formatted in a buffer of their own, written into the log
// before the call returns, and straight into the log file (or standard error) when another thread holds the log.
#include <string>
#include <vector>

void KwDebugLine(const char* aFormat, ...) __attribute__((format(printf, 1, 2)));
// A font face (UTF-8) the system lists; not from a crash filter. Tests may set the list (null: the system's again).
bool KwDebugHasFontFace(const char* aFace);
void KwDebugSetFontFacesForTest(const std::vector<std::string>* aFaces);
// A request value in the form the service reads: UTF-8, "+" for a space, "%XX" for every byte but letters, digits
// and "-_.".
std::string KwDebugUrlEncode(const std::string& aUtf8);
// The library's texts by number: the caption and question of the crash box (1113, 1115), the dialogs'
// complaints about a missing comment, title or description (1114, 1116, 1117), the feedback request
// template (1104: a printf format of its thirteen values), the report's (1102: eleven values) and the client's mark
// in requests (1118). Loaded on first use outside a crash filter when KwDebugLoadTexts has not run.
const char* KwDebugText(unsigned aId);
// Takes the texts from the resource module kwcomptres beside this library (or the module at aModulePath, a
// Windows-form path). A text the module lacks, or a template whose conversions do not fit its arguments in order,
// stays built in (logged). Loads a library: never from a crash filter.
void KwDebugLoadTexts(const char* aModulePath = nullptr);
// The Windows-form path of kwcomptres beside this library (texts and dialog templates).
std::string KwDebugResourceModulePath();
// printf into a text of the length it needs.
std::string KwDebugFormat(const char* aFormat, ...) __attribute__((format(printf, 1, 2)));
// A path's folder with its separator ("\" or "/", whichever comes last); empty without one.
std::string KwDebugFolderOf(const std::string& aPath);
// Text of the ANSI code page (the dialogs' and the client's) in UTF-8.
std::string KwDebugAnsiToUtf8(const char* aText);
