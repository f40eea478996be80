#pragma once
// The test host: engines made through the library's entry points, and a sink per engine that keeps the units it
// is given and can carry them to another engine.
#include <deque>
#include <vector>

#include "QDXProvider.h"

class CQDXTestSink : public IQDXProviderSink
{
public:
    int OnPduProcess(int aFlag, int aLength, const void* aData) override
    {
        (void)aFlag;
        const unsigned char* bytes = static_cast<const unsigned char*>(aData);
        m_units.emplace_back(bytes, bytes + aLength);
        m_pending.emplace_back(bytes, bytes + aLength);
        return 0;
    }
    int OnCallBackResult(int aDocId, int aResult, const char* aPath) override
    {
        (void)aDocId, (void)aResult, (void)aPath;
        return 0;
    }

    // Gives every unit not yet carried to aTo, in order (and those it sends back meanwhile stay here).
    void CarryTo(IQDXProvider* aTo)
    {
        while (!m_pending.empty()) {
            std::vector<unsigned char> unit = m_pending.front();
            m_pending.pop_front();
            aTo->PduProcess(0, int(unit.size()), unit.data());
        }
    }
    static unsigned Type(const std::vector<unsigned char>& aUnit)
    {
        return aUnit.size() < 3 ? 0 : aUnit[1] | (aUnit[2] << 8);
    }

    std::vector<std::vector<unsigned char>> m_units;
    std::deque<std::vector<unsigned char>> m_pending;
};
