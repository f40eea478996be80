/*
 * Hands out GDI+ start tokens and keeps the ones not yet stopped in one set, with one mutex around
 * every change and count of it.
 */
#include "KwGdiPlus.h"

#include <mutex>
#include <set>

namespace {

struct CKwGdiPlusTokens
{
    std::mutex m_Mutex;
    std::set<ULONG_PTR> m_Live;
    // Raised before it is handed out, so the first token is 0x6771.
    ULONG_PTR m_Next = 0x6770;
};

CKwGdiPlusTokens& Tokens()
{
    // Allocated once and not deleted, so a shutdown that runs while static objects are being
    // destroyed still finds a live mutex and set.
    static auto* tokens = new CKwGdiPlusTokens;
    return *tokens;
}

} // namespace

Gdiplus::Status GdiplusStartup(ULONG_PTR* aToken, const Gdiplus::GdiplusStartupInput* aInput,
                               Gdiplus::GdiplusStartupOutput* aOutput)
{
    if (aToken == nullptr || aInput == nullptr || aInput->GdiplusVersion != 1)
        return Gdiplus::InvalidParameter;
    if (aOutput != nullptr)
        *aOutput = Gdiplus::GdiplusStartupOutput{};
    CKwGdiPlusTokens& tokens = Tokens();
    std::lock_guard<std::mutex> lock(tokens.m_Mutex);
    *aToken = ++tokens.m_Next;
    tokens.m_Live.insert(*aToken);
    return Gdiplus::Ok;
}

void GdiplusShutdown(ULONG_PTR aToken)
{
    CKwGdiPlusTokens& tokens = Tokens();
    std::lock_guard<std::mutex> lock(tokens.m_Mutex);
    tokens.m_Live.erase(aToken);
}

int KwPlatformGdiplusStarts()
{
    CKwGdiPlusTokens& tokens = Tokens();
    std::lock_guard<std::mutex> lock(tokens.m_Mutex);
    return static_cast<int>(tokens.m_Live.size());
}
