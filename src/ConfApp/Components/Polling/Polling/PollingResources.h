#pragma once
// The component's resources: the module started with the resource library kwcomptres from the library's own
// folder (never the current one), and its strings by id. Thread: any, after the library's start.
#include <string>

#include "KwPlatformTypes.h"

// Resource strings of the result export.
constexpr UINT IDS_POLL_MULTIPLE_CHOICE = 16088;
constexpr UINT IDS_POLL_SINGLE_CHOICE = 16089;
constexpr UINT IDS_POLL_TEXT_QUESTION = 16090;
constexpr UINT IDS_POLL_EXPORT_HEADER = 16092;

HINSTANCE PollingResourceInstance();
// The string, or an empty one when the resource library or the string is missing.
std::u16string PollingLoadString(UINT aId);
