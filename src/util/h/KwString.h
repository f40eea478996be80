#pragma once
// The framework's byte string: a standard string with an explicit length; the bytes may include zeros.
#include <string>

typedef std::string CKwString;
