#pragma once
// One GET of a page through the network library's HTTP client (with the browser's proxies), made on the network
// thread. The answer is kept in the shared record and announced by posting aMessage (wParam = aId) to a window;
// the window's thread reads the record. Cancel drops the channel; a cancelled fetch posts nothing.
#include <memory>
#include <mutex>
#include <string>

#include "KwPlatformTypes.h"

struct CKwWebFetchResult
{
    std::mutex m_lock;
    bool m_done = false;
    bool m_cancelled = false;
    // 0 when no answer came (refused address, connection failed or closed).
    int m_status = 0;
    std::string m_body;
    std::string m_contentType;
    std::string m_location;
};

// Answers larger than this are cut there.
constexpr size_t kKwWebMaxBody = 16u << 20;

// The fetch starts at once; its answer comes as the posted message. NULL when the framework cannot take it.
std::shared_ptr<CKwWebFetchResult> KwWebFetchStart(const std::string& aUrl, HWND aNotify, UINT aMessage, WPARAM aId);
void KwWebFetchCancel(const std::shared_ptr<CKwWebFetchResult>& aFetch);
