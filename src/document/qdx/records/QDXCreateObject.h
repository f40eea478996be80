#pragma once
// The record factory: an empty object of the class a record type (and, for shapes, its kind bytes) names.
#include "KwPlatformTypes.h"

class CQDXObject;

// Only the low 8 bits of aType count. Null (and one log line) for a type without a class.
CQDXObject* CreateObject(DWORD aType, BYTE aShapeKind, BYTE aAutoShapeType, BYTE aAdjustCount);
