#include "CAsMgrBase.h"

#include <algorithm>
#include <iterator>

#include "KwPlatformGuid.h"

namespace {

const int kFrameRates[] = {1, 3, 5, 10, 15};

} // namespace

CAsMgrBase::~CAsMgrBase() = default;

void CAsMgrBase::SetFpsIndex(int aIndex)
{
    if (aIndex >= 0 && aIndex < static_cast<int>(std::size(kFrameRates)))
        m_nFpsIndex = aIndex;
}

int CAsMgrBase::GetFramesPerSecond() const
{
    return kFrameRates[m_nFpsIndex];
}

void CAsMgrBase::AddSharedProcess(DWORD aProcess)
{
    if (std::find(m_SharedProcesses.begin(), m_SharedProcesses.end(), aProcess) == m_SharedProcesses.end())
        m_SharedProcesses.push_back(aProcess);
}

DWORD CAsMgrBase::NextSequence()
{
    DWORD value = 0;
    if (!KwPlatformRandomBytes(&value, sizeof(value)))
        value = 0;
    return value;
}
