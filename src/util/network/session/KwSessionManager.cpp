#include "session/KwSessionManager.h"

#include <new>

#include "session/KwSessionOneForwardMany.h"

CKwSessionManager CKwSessionManager::s_kwSessionManagerSingleton;

CKwSessionManager* CKwSessionManager::Instance()
{
    return &s_kwSessionManagerSingleton;
}

int CKwSessionManager::CreateSessionForward(IKwSessionOneForwardMany*& aSession)
{
    aSession = new (std::nothrow) CKwSessionOneForwardMany();
    if (!aSession)
        return KW_ERROR_OUT_OF_MEMORY;
    aSession->AddReference();
    return KW_OK;
}
