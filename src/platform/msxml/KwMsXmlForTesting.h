#pragma once
// Test seam: what "load" does with a file's bytes, without the file.
#include <cstddef>

#include "KwMsXml.h"

// The document must be one of this library's; S_OK and VARIANT_TRUE, or S_FALSE and VARIANT_FALSE.
KW_MSXML_EXPORT HRESULT KwMsXmlLoadBytes(IXMLDOMDocument* aDocument, const void* aBytes, size_t aLength,
                                         VARIANT_BOOL* aDone);
