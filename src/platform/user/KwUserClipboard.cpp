/*
 * Keeps an in-process clipboard in the Win32 manner, along with the global memory blocks its data
 * lives in. A caller opens the clipboard, empties or fills it and closes it; the open belongs to
 * the calling thread, and closing after a change hands the text to the display's presenter and
 * tells the first viewer window. Opening brings text the other way, from the display. Blocks and
 * clipboard have a mutex apiece: the clipboard's may be held while the blocks' is taken, and the
 * block functions do not take the clipboard's. Presenter calls and viewer messages run with
 * neither held.
 */
#include "KwUserClipboard.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "KwGdiMetafile.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformThreads.h"
#include "internal/KwUserInternal.h"
#include "KwUserPresenter.h"

namespace {

constexpr SIZE_T kMaxBlock = 256u << 20;
constexpr uintptr_t kFirstMovable = 0x00070000u;
constexpr UINT kFirstFormat = 0xC000u;

// m_Bytes gets its size in GlobalAlloc and is not resized later, so a pointer from GlobalLock
// stays good until GlobalFree deletes the block.
struct CKwBlock
{
    std::vector<unsigned char> m_Bytes;
    int m_Locks = 0;
};

struct CKwGlobals
{
    // Guards the map, the next handle and the lock counts inside the blocks.
    std::mutex m_Mutex;
    // Keyed by handle value: a counter number for movable blocks, the data address for fixed ones.
    // The map owns the blocks through raw pointers.
    std::map<uintptr_t, CKwBlock*> m_Blocks;
    uintptr_t m_Next = kFirstMovable;
};

CKwGlobals& Globals()
{
    // Not deleted at exit, so a call from a static destructor still finds the table and its mutex.
    static CKwGlobals* globals = new CKwGlobals;
    return *globals;
}

struct CKwClipboard
{
    std::mutex m_Mutex;
    bool m_Open = false;
    // Meaningful while m_Open is true; CloseClipboard leaves the old thread id in place, which is
    // why OpenByCaller tests m_Open first.
    DWORD m_OpenThread = 0;
    HWND m_OpenWindow = nullptr;
    // Set by EmptyClipboard from the window that opened the clipboard, and cleared when text from
    // the display replaces the contents.
    HWND m_Owner = nullptr;
    std::map<UINT, HGLOBAL> m_Data; // in the order formats were set (by number here)
    // Format numbers in the order they were added. CountClipboardFormats and EnumClipboardFormats
    // read this list, not m_Data.
    std::vector<UINT> m_Order;
    // Lower-cased format name to the number it was given.
    std::map<std::string, UINT> m_Names;
    UINT m_NextFormat = kFirstFormat;
    bool m_Changed = false; // emptied or set since it was opened
    HWND m_Viewer = nullptr; // the first of the viewer chain
};

CKwClipboard& Clipboard()
{
    static CKwClipboard* clipboard = new CKwClipboard;
    return *clipboard;
}

// The clipboard is open by the calling thread; lock held.
bool OpenByCaller(const CKwClipboard& aClipboard)
{
    return aClipboard.m_Open && aClipboard.m_OpenThread == GetCurrentThreadId();
}

// Makes a movable block holding a copy of the bytes. Callers that copy text count the terminator
// in aSize, so ReadText and outside readers find a NUL at the end.
HGLOBAL CopyToGlobal(const void* aBytes, size_t aSize)
{
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, aSize);
    if (memory != nullptr) {
        std::memcpy(GlobalLock(memory), aBytes, aSize);
        GlobalUnlock(memory);
    }
    return memory;
}

// The text of a CF_TEXT / CF_UNICODETEXT block, up to its NUL or its end.
std::u16string ReadText(UINT aFormat, HGLOBAL aData)
{
    SIZE_T size = GlobalSize(aData);
    const void* bytes = GlobalLock(aData);
    std::u16string text;
    if (bytes != nullptr) {
        if (aFormat == CF_UNICODETEXT) {
            const auto* p = static_cast<const char16_t*>(bytes);
            size_t n = 0;
            // Both limits are needed: the data may lack a NUL, and the size may be odd. A 7-byte
            // block gives at most 3 units, and its last byte is ignored.
            while (n < size / 2 && p[n] != 0) {
                n++;
            }
            text.assign(p, n);
        } else {
            const auto* p = static_cast<const char*>(bytes);
            size_t n = 0;
            while (n < size && p[n] != 0) {
                n++;
            }
            text = KwUserFromAnsi(p, n);
        }
    }
    GlobalUnlock(aData);
    return text;
}

} // namespace

HGLOBAL GlobalAlloc(UINT aFlags, SIZE_T aBytes)
{
    // A block of exactly kMaxBlock bytes passes; one byte more is refused before anything is
    // allocated.
    if (aBytes > kMaxBlock) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* block = new CKwBlock;
    block->m_Bytes.reserve(aBytes == 0 ? 1 : aBytes); // a fixed block's address is its handle, even when empty
    block->m_Bytes.assign(aBytes, 0); // zero-filled either way: no stale bytes leak
    CKwGlobals& globals = Globals();
    std::lock_guard<std::mutex> lock(globals.m_Mutex);
    uintptr_t handle;
    if (aFlags & GMEM_MOVEABLE) {
        // Movable handles are plain numbers, not addresses, so the data can be reached through
        // GlobalLock alone. The first is kFirstMovable, the second kFirstMovable + 1.
        handle = globals.m_Next++;
    } else {
        handle = reinterpret_cast<uintptr_t>(block->m_Bytes.data());
    }
    globals.m_Blocks[handle] = block;
    return reinterpret_cast<HGLOBAL>(handle);
}

LPVOID GlobalLock(HGLOBAL aMemory)
{
    CKwGlobals& globals = Globals();
    std::lock_guard<std::mutex> lock(globals.m_Mutex);
    auto it = globals.m_Blocks.find(reinterpret_cast<uintptr_t>(aMemory));
    if (it == globals.m_Blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Locks are counted, and every successful GlobalLock needs its own GlobalUnlock. An empty
    // movable block can be locked too.
    it->second->m_Locks++;
    return it->second->m_Bytes.data();
}

BOOL GlobalUnlock(HGLOBAL aMemory)
{
    CKwGlobals& globals = Globals();
    std::lock_guard<std::mutex> lock(globals.m_Mutex);
    auto it = globals.m_Blocks.find(reinterpret_cast<uintptr_t>(aMemory));
    if (it == globals.m_Blocks.end() || it->second->m_Locks == 0) {
        return FALSE;
    }
    // TRUE means the block is still locked. After two locks the first unlock gives TRUE and the
    // second FALSE; a third finds the count at 0 and gives FALSE without going below it.
    return --it->second->m_Locks > 0 ? TRUE : FALSE;
}

SIZE_T GlobalSize(HGLOBAL aMemory)
{
    CKwGlobals& globals = Globals();
    std::lock_guard<std::mutex> lock(globals.m_Mutex);
    auto it = globals.m_Blocks.find(reinterpret_cast<uintptr_t>(aMemory));
    // 0 stands both for an unknown handle and for a block of no bytes.
    return it == globals.m_Blocks.end() ? 0 : it->second->m_Bytes.size();
}

// Takes the block out of the map under the lock and deletes it afterwards. The lock count is not
// consulted, so pointers from GlobalLock end here whether or not they were unlocked.
HGLOBAL GlobalFree(HGLOBAL aMemory)
{
    CKwBlock* block = nullptr;
    {
        CKwGlobals& globals = Globals();
        std::lock_guard<std::mutex> lock(globals.m_Mutex);
        auto it = globals.m_Blocks.find(reinterpret_cast<uintptr_t>(aMemory));
        if (it == globals.m_Blocks.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return aMemory;
        }
        block = it->second;
        globals.m_Blocks.erase(it);
    }
    delete block;
    return nullptr;
}

namespace {
// Data the clipboard lets go of: a metafile picture takes its metafile with it, as the system's clipboard does.
void FreeClipboardData(UINT aFormat, HGLOBAL aData)
{
    if (aFormat == CF_METAFILEPICT && GlobalSize(aData) >= sizeof(METAFILEPICT)) {
        if (const auto* picture = static_cast<const METAFILEPICT*>(GlobalLock(aData))) {
            // The metafile handle is copied out first, because it lives inside the block that
            // GlobalFree is about to delete.
            HMETAFILE metafile = picture->hMF;
            GlobalUnlock(aData);
            if (metafile != nullptr)
                DeleteMetaFile(metafile);
        }
    }
    GlobalFree(aData);
}
} // namespace

BOOL OpenClipboard(HWND aOwner)
{
    // Another program's text on the display's clipboard is the clipboard's now.
    std::u16string outside;
    bool fromDisplay = false;
    // The presenter is asked before the clipboard's mutex is taken, so other threads are not held
    // up on the clipboard while the display answers.
    if (const KwPlatformPresenter* presenter = KwPlatformPresenterOn())
        fromDisplay = presenter->m_ClipboardGet(outside);
    std::vector<std::pair<UINT, HGLOBAL>> dropped;
    CKwClipboard& clip = Clipboard();
    std::lock_guard<std::mutex> lock(clip.m_Mutex);
    // The thread that has the clipboard open may open it again; another thread is refused until
    // CloseClipboard.
    if (clip.m_Open && !OpenByCaller(clip)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    clip.m_Open = true;
    clip.m_OpenThread = GetCurrentThreadId();
    clip.m_OpenWindow = aOwner;
    clip.m_Changed = false;
    // The display's text replaces the whole contents, not just the text formats, and leaves no
    // owner window. m_Changed stays false, so closing does not send the same text back to the
    // display.
    if (fromDisplay) {
        for (auto& entry : clip.m_Data)
            dropped.push_back(entry);
        clip.m_Data.clear();
        clip.m_Order.clear();
        clip.m_Owner = nullptr;
        clip.m_Data[CF_UNICODETEXT] = CopyToGlobal(outside.c_str(), (outside.size() + 1) * sizeof(char16_t));
        clip.m_Order.push_back(CF_UNICODETEXT);
    }
    for (const auto& d : dropped)
        FreeClipboardData(d.first, d.second);
    return TRUE;
}

// Copies the text while the lock is held, then releases it before calling the presenter and the
// viewer. A viewer usually reacts to WM_DRAWCLIPBOARD by opening the clipboard, which would block
// on the mutex if it were still held.
BOOL CloseClipboard()
{
    std::u16string text;
    bool hasText = false;
    bool changed;
    {
        CKwClipboard& clip = Clipboard();
        std::lock_guard<std::mutex> lock(clip.m_Mutex);
        if (!OpenByCaller(clip)) {
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return FALSE;
        }
        clip.m_Open = false;
        clip.m_OpenWindow = nullptr;
        changed = clip.m_Changed;
        // CF_UNICODETEXT comes first, and hasText then skips CF_TEXT, so the ANSI form is read
        // just when there is no Unicode one.
        for (UINT format : {CF_UNICODETEXT, CF_TEXT}) {
            auto it = clip.m_Data.find(format);
            if (changed && !hasText && it != clip.m_Data.end()) {
                text = ReadText(format, it->second);
                hasText = true;
            }
        }
    }
    // What the process put on its clipboard goes on the display's too.
    const KwPlatformPresenter* presenter = hasText ? KwPlatformPresenterOn() : nullptr;
    if (presenter != nullptr)
        presenter->m_ClipboardSet(text);
    // A caller that opened the clipboard merely to read it leaves m_Changed false, and the viewer
    // hears nothing.
    if (changed) {
        if (HWND viewer = GetClipboardViewer())
            SendMessageA(viewer, WM_DRAWCLIPBOARD, 0, 0);
    }
    return TRUE;
}

HWND SetClipboardViewer(HWND aViewer)
{
    if (aViewer == nullptr || !IsWindow(aViewer)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    HWND previous;
    {
        CKwClipboard& clip = Clipboard();
        std::lock_guard<std::mutex> lock(clip.m_Mutex);
        previous = clip.m_Viewer;
        clip.m_Viewer = aViewer;
    }
    // Sent after the lock is released, because the new viewer may open the clipboard from its
    // handler.
    SendMessageA(aViewer, WM_DRAWCLIPBOARD, 0, 0);
    return previous;
}

BOOL ChangeClipboardChain(HWND aRemove, HWND aNext)
{
    HWND first;
    {
        CKwClipboard& clip = Clipboard();
        std::lock_guard<std::mutex> lock(clip.m_Mutex);
        first = clip.m_Viewer;
        // When another window than the first is going, m_Viewer stays; the viewers further down
        // the chain have to relink themselves on the message.
        if (first == aRemove)
            clip.m_Viewer = aNext;
    }
    if (first == nullptr)
        return FALSE;
    // The first viewer (the one going, too) hears of it and passes it on.
    SendMessageA(first, WM_CHANGECBCHAIN, reinterpret_cast<WPARAM>(aRemove), reinterpret_cast<LPARAM>(aNext));
    return TRUE;
}

HWND GetClipboardViewer()
{
    CKwClipboard& clip = Clipboard();
    std::lock_guard<std::mutex> lock(clip.m_Mutex);
    // A viewer destroyed without leaving the chain is dropped here, so CloseClipboard does not
    // send to a dead window.
    if (clip.m_Viewer != nullptr && !IsWindow(clip.m_Viewer))
        clip.m_Viewer = nullptr;
    return clip.m_Viewer;
}

void KwPlatformClipboardChangedOutside()
{
    // Posted: the viewer reads the display's clipboard, which the presenter's event thread answers.
    if (HWND viewer = GetClipboardViewer())
        PostMessageA(viewer, WM_DRAWCLIPBOARD, 0, 0);
}

BOOL EmptyClipboard()
{
    std::map<UINT, HGLOBAL> old;
    {
        CKwClipboard& clip = Clipboard();
        std::lock_guard<std::mutex> lock(clip.m_Mutex);
        if (!OpenByCaller(clip)) {
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return FALSE;
        }
        // The entries are swapped out under the lock and freed after it, so the clipboard is
        // already empty while the blocks and metafiles go.
        old.swap(clip.m_Data);
        clip.m_Order.clear();
        clip.m_Changed = true;
        clip.m_Owner = clip.m_OpenWindow;
    }
    for (auto& entry : old) {
        FreeClipboardData(entry.first, entry.second);
    }
    return TRUE;
}

// On success the clipboard owns aData and the caller must not free it. On failure (not open by
// this thread, or format 0) nothing is taken over and the block remains the caller's.
HANDLE SetClipboardData(UINT aFormat, HANDLE aData)
{
    HGLOBAL replaced = nullptr;
    std::vector<HGLOBAL> stale;
    {
        CKwClipboard& clip = Clipboard();
        std::lock_guard<std::mutex> lock(clip.m_Mutex);
        if (!OpenByCaller(clip) || aFormat == 0) {
            SetLastError(aFormat == 0 ? ERROR_INVALID_PARAMETER : ERROR_CLIPBOARD_NOT_OPEN);
            return nullptr;
        }
        auto it = clip.m_Data.find(aFormat);
        if (it != clip.m_Data.end()) {
            replaced = it->second;
        } else {
            clip.m_Order.push_back(aFormat);
        }
        clip.m_Data[aFormat] = aData;
        clip.m_Changed = true;
        // A text set anew makes the other text form, if made before, stale.
        UINT twin = aFormat == CF_TEXT ? CF_UNICODETEXT : (aFormat == CF_UNICODETEXT ? CF_TEXT : 0);
        if (twin != 0) {
            auto t = clip.m_Data.find(twin);
            if (t != clip.m_Data.end()) {
                stale.push_back(t->second);
                clip.m_Data.erase(t);
                // With CF_TEXT and 0xC000 set in that order, setting CF_UNICODETEXT appends 13 and
                // then removes 1, leaving 0xC000, 13.
                clip.m_Order.erase(std::remove(clip.m_Order.begin(), clip.m_Order.end(), twin), clip.m_Order.end());
            }
        }
    }
    // Setting the same handle again must not free it, since the clipboard still holds it.
    if (replaced != nullptr && replaced != aData) {
        FreeClipboardData(aFormat, replaced);
    }
    for (HGLOBAL s : stale) {
        GlobalFree(s);
    }
    return aData;
}

// The handle given back remains the clipboard's: the caller may lock and read it but not free it,
// and it goes when the clipboard is emptied or the format replaced.
HANDLE GetClipboardData(UINT aFormat)
{
    HGLOBAL source = nullptr;
    UINT sourceFormat = 0;
    {
        CKwClipboard& clip = Clipboard();
        std::lock_guard<std::mutex> lock(clip.m_Mutex);
        if (!OpenByCaller(clip)) {
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return nullptr;
        }
        auto it = clip.m_Data.find(aFormat);
        if (it != clip.m_Data.end()) {
            return it->second;
        }
        UINT twin = aFormat == CF_TEXT ? CF_UNICODETEXT : (aFormat == CF_UNICODETEXT ? CF_TEXT : 0);
        auto t = twin != 0 ? clip.m_Data.find(twin) : clip.m_Data.end();
        if (t == clip.m_Data.end()) {
            return nullptr;
        }
        source = t->second;
        sourceFormat = twin;
    }
    // The mutex is free during the conversion. Other threads still cannot empty or set the
    // clipboard, because this thread has it open.
    std::u16string text = ReadText(sourceFormat, source);
    HGLOBAL made;
    if (aFormat == CF_UNICODETEXT) {
        made = CopyToGlobal(text.c_str(), (text.size() + 1) * sizeof(char16_t));
    } else {
        std::string ansi = KwUserToAnsi(text);
        made = CopyToGlobal(ansi.c_str(), ansi.size() + 1);
    }
    CKwClipboard& clip = Clipboard();
    std::lock_guard<std::mutex> lock(clip.m_Mutex);
    // Kept, so a second request for this format returns the same handle from the lookup above
    // instead of converting again.
    clip.m_Data[aFormat] = made;
    return made;
}

BOOL IsClipboardFormatAvailable(UINT aFormat)
{
    CKwClipboard& clip = Clipboard();
    std::lock_guard<std::mutex> lock(clip.m_Mutex);
    if (clip.m_Data.count(aFormat) != 0) {
        return TRUE;
    }
    // Either text form answers for the other, without converting anything.
    if (aFormat == CF_TEXT || aFormat == CF_UNICODETEXT) {
        return clip.m_Data.count(aFormat == CF_TEXT ? CF_UNICODETEXT : CF_TEXT) != 0 ? TRUE : FALSE;
    }
    return FALSE;
}

int CountClipboardFormats()
{
    CKwClipboard& clip = Clipboard();
    std::lock_guard<std::mutex> lock(clip.m_Mutex);
    return static_cast<int>(clip.m_Order.size());
}

// Start with 0 and pass back each answer to get the next. With 13 and 0xC000 set, the calls give
// 13, 0xC000 and then 0.
UINT EnumClipboardFormats(UINT aFormat)
{
    CKwClipboard& clip = Clipboard();
    std::lock_guard<std::mutex> lock(clip.m_Mutex);
    if (!OpenByCaller(clip)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return 0;
    }
    if (aFormat == 0) {
        return clip.m_Order.empty() ? 0 : clip.m_Order.front();
    }
    auto it = std::find(clip.m_Order.begin(), clip.m_Order.end(), aFormat);
    // Clears the error so a caller can tell the end of the list from ERROR_CLIPBOARD_NOT_OPEN,
    // which also comes with 0.
    SetLastError(0);
    return it == clip.m_Order.end() || it + 1 == clip.m_Order.end() ? 0 : *(it + 1);
}

HWND GetClipboardOwner()
{
    CKwClipboard& clip = Clipboard();
    std::lock_guard<std::mutex> lock(clip.m_Mutex);
    return clip.m_Owner;
}

UINT RegisterClipboardFormatA(LPCSTR aName)
{
    if (aName == nullptr || aName[0] == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string key(aName);
    for (char& c : key) {
        // Names match without regard to case, so "My Data" and "MY DATA" get one number. The cast
        // to unsigned char is needed because tolower is undefined for negative values.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    CKwClipboard& clip = Clipboard();
    std::lock_guard<std::mutex> lock(clip.m_Mutex);
    auto it = clip.m_Names.find(key);
    if (it != clip.m_Names.end()) {
        return it->second;
    }
    if (clip.m_NextFormat == 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    // The first new name gets 0xC000 and the next 0xC001; numbers are not reused while the process
    // runs.
    UINT id = clip.m_NextFormat++;
    clip.m_Names[key] = id;
    return id;
}

UINT RegisterClipboardFormatW(LPCWSTR aName)
{
    if (aName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string ansi = KwUserToAnsi(aName, KwUserWideLength(aName));
    // An empty name is caught by the ANSI function, and both forms share one name table.
    return RegisterClipboardFormatA(ansi.c_str());
}
