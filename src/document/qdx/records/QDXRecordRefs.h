#pragma once
// References between records: object ids resolved through the owning document's current page.
#include <memory>

#include "KwPlatformTypes.h"

class CQDXIDObject;
class CQDXDocument;
class CQDXBrush;

constexpr DWORD kQDXNoRecord = 0xFFFFFFFFu;
// Brush ids from this one up are inline solid brushes of their low 24 bits.
constexpr DWORD kQDXInlineBrush = 0xFE000000u;

// The record of that id and type, or null.
CQDXIDObject* QDXFindRecord(CQDXDocument* aDocument, DWORD aId, BYTE aType);
// The brush a drawing record names: none, an inline solid one (held by aInline), or a page's brush record.
const CQDXBrush* QDXResolveBrush(CQDXDocument* aDocument, DWORD aId, std::unique_ptr<CQDXBrush>& aInline);
