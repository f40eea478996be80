#pragma once
// Window messages registered by name: the same name (compared without case) gives the same number, from 0xC000
// up, for the whole process. Any thread.
#include "KwUserTypes.h"

extern "C" {
// 0 with ERROR_INVALID_PARAMETER for a NULL or empty name, or when the range is used up.
KW_USER_EXPORT UINT RegisterWindowMessageA(LPCSTR aName);
}
