#pragma once
// A unit for one participant whose full user identifier is not known yet: kept until the session names it.
#include <cstdint>
#include <string>

#include "QuenSID.h"

class ISessionClient;

class CDsParkedUnit
{
public:
    CDsParkedUnit(uint32_t aNode, std::string aBytes) : m_nNode(aNode), m_Bytes(std::move(aBytes)) {}
    virtual ~CDsParkedUnit() = default;
    // To the target through aClient; nothing without a client or bytes.
    virtual void Send(ISessionClient* aClient);
    // Takes aUser as the target when aNode is the one it waits for.
    virtual bool Match(uint32_t aNode, const CQuenSID& aUser);

    uint32_t GetNode() const { return m_nNode; }

private:
    uint32_t m_nNode;
    uint32_t m_nPriority = 0;
    uint32_t m_nFlag = 1;
    std::string m_Bytes;
    CQuenSID m_Target;
};
