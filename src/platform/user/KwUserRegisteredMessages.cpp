#include "KwUserRegisteredMessages.h"

#include <strings.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr UINT kFirst = 0xC000;
constexpr UINT kLast = 0xFFFF;

struct CKwRegisteredMessages
{
    std::mutex m_Mutex;
    std::vector<std::string> m_Names; // index + kFirst is the message
};

CKwRegisteredMessages& Registered()
{
    static CKwRegisteredMessages* messages = new CKwRegisteredMessages;
    return *messages;
}

} // namespace

UINT RegisterWindowMessageA(LPCSTR aName)
{
    if (aName == nullptr || aName[0] == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    CKwRegisteredMessages& messages = Registered();
    std::lock_guard<std::mutex> lock(messages.m_Mutex);
    for (size_t i = 0; i < messages.m_Names.size(); ++i) {
        if (strcasecmp(messages.m_Names[i].c_str(), aName) == 0)
            return kFirst + static_cast<UINT>(i);
    }
    if (kFirst + messages.m_Names.size() > kLast) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    messages.m_Names.emplace_back(aName);
    return kFirst + static_cast<UINT>(messages.m_Names.size() - 1);
}
