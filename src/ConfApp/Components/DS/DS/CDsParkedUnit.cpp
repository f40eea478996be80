#include "CDsParkedUnit.h"

#include "IConference.h"

void CDsParkedUnit::Send(ISessionClient* aClient)
{
    if (aClient == nullptr || m_Bytes.empty())
        return;
    (void)aClient->SendData(m_Target, static_cast<DATA_Priority>(m_nPriority), m_nFlag,
                            static_cast<DWORD>(m_Bytes.size()), m_Bytes.data());
}

bool CDsParkedUnit::Match(uint32_t aNode, const CQuenSID& aUser)
{
    if (aNode != m_nNode)
        return false;
    m_Target = aUser;
    return true;
}
