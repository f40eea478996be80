#pragma once
// An automation object as the read steps see it: named properties read as integers (I2, I4, BOOL), floats (R4),
// colours (the RGB value with its tint applied) or texts, and named child objects. A read that fails answers false
// and leaves the out value alone, so the step keeps the failure value it started with. Releasing a child object is
// destroying it. Import thread.
#include <memory>
#include <string>

#include "KwPlatformTypes.h"

class IQDXPptObject
{
public:
    virtual ~IQDXPptObject() = default;
    virtual bool GetInt(const char* aName, int* aOut) = 0;
    virtual bool GetFloat(const char* aName, float* aOut) = 0;
    virtual bool GetColor(const char* aName, DWORD* aOut) = 0;
    virtual bool GetText(const char* aName, std::u16string* aOut) = 0;
    // The object named (a property, or an item such as "Item(1)"), or null.
    virtual std::unique_ptr<IQDXPptObject> GetObject(const char* aName) = 0;

protected:
    IQDXPptObject() = default;
};
