#pragma once
// The input volume of a sound capture device through its mixer: the wave-in devices' mixers are walked for the one
// whose product name is the device's description, and the first destination line with a volume control that
// answers is read or set. A mixer of another name cannot be read or set. Every failure is logged and the walk goes
// on; any thread.
#include <string>

class CSelfRecordVolume
{
public:
    // The volume in percent (0 .. 100); false when no line answered.
    static bool Get(const std::u16string& aDevice, int& aPercent);
    // Sets the volume to aFraction (0 .. 1) of the control's range; false when no line took it.
    static bool Set(const std::u16string& aDevice, double aFraction);

private:
    static bool Walk(const std::u16string& aDevice, bool aSet, double aFraction, int* aPercent);
};
