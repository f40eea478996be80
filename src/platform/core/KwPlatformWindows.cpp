/*
 * Holds the window classes and windows in one table behind one mutex and runs creation,
 * destruction and window longs over it. KwPlatformCreateWindow enters a record, then lets the
 * observers and the window procedure accept it step by step. DestroyWindow marks the window, sends
 * WM_DESTROY downwards and WM_NCDESTROY upwards, and takes the records out. Procedures, observers
 * and the layer are called with the mutex released, so the code looks again afterwards whether the
 * window still lives. Removals and procedure changes move an epoch, which ends the validity of the
 * procedure each thread has cached.
 */
#include "KwPlatformWindowRecord.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "KwPlatformMsgQueueHooks.h"
#include "KwPlatformThreads.h"
#include "KwPlatformWindowLayer.h"
#include "internal/KwPlatformThreadQueue.h"

// Starts at 1 while a thread's cache starts at zero, so a cache not yet filled does not carry the
// current epoch.
std::atomic<uint64_t> g_KwWindowTableEpoch{1};
std::atomic<bool> g_KwOwnProcCacheOn{true};
__thread CKwOwnProcCache t_KwOwnProc __attribute__((tls_model("initial-exec")));

namespace {

// Window extra bytes are kept in whole pointer-sized slots: records that keep a pointer at index 0 fit even when
// their class asks for 4 bytes.
constexpr int kSlot = static_cast<int>(sizeof(LONG_PTR));
// 0x00010010 is GetDesktopWindow's handle: the first window comes after it.
constexpr uintptr_t kFirstWindowId = 0x00010020u;
constexpr uintptr_t kLastWindowId = 0x7EFFFFFFu; // above: handles of windows of other processes
// An ATOM has 16 bits: 0xC000 to 0xFFFF leaves room for 16384 classes, after which m_NextAtom
// wraps to 0 and RegisterClassA refuses.
constexpr ATOM kFirstAtom = 0xC000u;

// Never destroyed: threads may still post while static destructors run at exit.
struct CKwWindowTable
{
    // Not recursive: FindWindowLocked and FindClassLocked expect it held, while KwWindowFind and
    // IsWindow take it themselves and must not be called under it. KwWindowOwnProcLocked takes it
    // too, despite its name.
    std::mutex m_Mutex;
    std::unordered_map<uintptr_t, std::shared_ptr<CKwWindow>> m_Windows;
    std::unordered_map<std::string, std::shared_ptr<CKwWndClass>> m_Classes;
    // The same class objects as in m_Classes, by atom; registering and unregistering must change
    // both maps together.
    std::unordered_map<ATOM, std::shared_ptr<CKwWndClass>> m_Atoms;
    // Only counts up, so a handle is not given out twice and a stale one finds nothing rather than
    // a newer window.
    uintptr_t m_NextWindowId = kFirstWindowId;
    ATOM m_NextAtom = kFirstAtom;
    std::vector<IKwWindowGoneObserver*> m_GoneObservers;
    std::vector<IKwWindowObserver*> m_Observers;
};

CKwWindowTable& Windows()
{
    static CKwWindowTable* table = new CKwWindowTable;
    return *table;
}

std::atomic<IKwWindowLayer*> g_Layer{nullptr};

// Needed whenever a window leaves the table or its m_Proc changes; without it a thread would go on
// calling the procedure it has cached. Adding a window needs no move, as no cache can hold the new
// handle yet.
void TableChangedLocked()
{
    g_KwWindowTableEpoch.fetch_add(1, std::memory_order_release);
}

// The window's holder, or null; valid while the table's lock is held.
const std::shared_ptr<CKwWindow>* WindowHolderLocked(HWND aWindow)
{
    CKwWindowTable& reg = Windows();
    auto it = reg.m_Windows.find(reinterpret_cast<uintptr_t>(aWindow));
    return it == reg.m_Windows.end() ? nullptr : &it->second;
}

// The copy keeps the record alive after the lock is released, but not in the table: the window may
// be gone by the time the caller uses it.
std::shared_ptr<CKwWindow> FindWindowLocked(HWND aWindow)
{
    const std::shared_ptr<CKwWindow>* holder = WindowHolderLocked(aWindow);
    return holder != nullptr ? *holder : nullptr;
}

// Lowers A to Z only, whatever the locale: "Button" and "BUTTON" name one class, and other bytes
// must match exactly.
std::string LowerName(LPCSTR aName)
{
    std::string name(aName);
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return name;
}

// A pointer value below 0x10000 is an atom and must not be read as text. NULL passes this test as
// well, so FindClassLocked checks for it first.
bool IsAtomName(LPCSTR aName)
{
    return (reinterpret_cast<uintptr_t>(aName) >> 16) == 0;
}

std::shared_ptr<CKwWndClass> FindClassLocked(LPCSTR aName)
{
    CKwWindowTable& reg = Windows();
    if (aName == nullptr) {
        return nullptr;
    }
    if (IsAtomName(aName)) {
        auto it = reg.m_Atoms.find(static_cast<ATOM>(reinterpret_cast<uintptr_t>(aName)));
        return it == reg.m_Atoms.end() ? nullptr : it->second;
    }
    auto it = reg.m_Classes.find(LowerName(aName));
    return it == reg.m_Classes.end() ? nullptr : it->second;
}

} // namespace

std::shared_ptr<CKwWindow> KwWindowFind(HWND aWindow)
{
    std::lock_guard lock(Windows().m_Mutex);
    return FindWindowLocked(aWindow);
}

// Unlike KwPlatformWindowRemove, this neither drops what the queue keeps nor tells the gone
// observers; the returned handles let the caller do so.
std::vector<HWND> KwWindowTakeThreadWindows(DWORD aThreadId)
{
    std::vector<HWND> windows;
    CKwWindowTable& reg = Windows();
    std::lock_guard lock(reg.m_Mutex);
    for (auto it = reg.m_Windows.begin(); it != reg.m_Windows.end();) {
        if (it->second->m_ThreadId == aThreadId) {
            windows.push_back(reinterpret_cast<HWND>(it->first));
            it->second->m_Class->m_Windows--;
            it = reg.m_Windows.erase(it);
            TableChangedLocked();
        } else {
            ++it;
        }
    }
    return windows;
}

LRESULT KwWindowCallProc(WNDPROC aProc, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aProc == nullptr) {
        return 0;
    }
    return aProc(aWindow, aMessage, aWParam, aLParam);
}

CKwOwnProc KwWindowOwnProcLocked(HWND aWindow, bool aCached)
{
    std::lock_guard lock(Windows().m_Mutex);
    const std::shared_ptr<CKwWindow>* wnd = WindowHolderLocked(aWindow);
    if (wnd == nullptr || (*wnd)->m_ThreadId != GetCurrentThreadId()) {
        return CKwOwnProc{nullptr, false};
    }
    WNDPROC proc = (*wnd)->m_Proc;
    // Filled under the lock, so that epoch and procedure belong together. A relaxed load is
    // enough, since the epoch moves only under this same lock.
    if (aCached) {
        t_KwOwnProc.m_Window = aWindow;
        t_KwOwnProc.m_Epoch = g_KwWindowTableEpoch.load(std::memory_order_relaxed);
        t_KwOwnProc.m_Proc = proc;
    }
    // m_Own is true even when the procedure is null; KwWindowCallProc then answers 0 instead of
    // calling it.
    return CKwOwnProc{proc, true};
}

bool KwWindowOwnProc(HWND aWindow, WNDPROC* aProc)
{
    const CKwOwnProc own = KwWindowOwnProcOf(aWindow);
    if (own.m_Own) {
        *aProc = own.m_Proc;
    }
    return own.m_Own;
}

void KwPlatformUseOwnProcCache(bool aOn)
{
    g_KwOwnProcCacheOn.store(aOn, std::memory_order_relaxed);
    std::lock_guard lock(Windows().m_Mutex);
    // Entries cached before the switch no longer match, so each thread's next lookup goes to the
    // table.
    TableChangedLocked();
}

bool KwWindowCallOwn(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam, LRESULT* aResult)
{
    WNDPROC proc;
    // On false aResult is left unwritten.
    if (!KwWindowOwnProc(aWindow, &proc)) {
        return false;
    }
    *aResult = KwWindowCallProc(proc, aWindow, aMessage, aWParam, aLParam);
    return true;
}

bool KwWindowValidFilter(HWND aWindow)
{
    if (aWindow == nullptr || aWindow == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) {
        return true;
    }
    return KwWindowIsOwn(aWindow);
}

bool KwWindowIsOwn(HWND aWindow)
{
    std::lock_guard lock(Windows().m_Mutex);
    // The pointer into the map is good only while the lock is held, so the thread is compared here
    // and not after a return.
    const std::shared_ptr<CKwWindow>* wnd = WindowHolderLocked(aWindow);
    return wnd != nullptr && (*wnd)->m_ThreadId == GetCurrentThreadId();
}

void KwWindowGone(HWND aWindow)
{
    std::vector<IKwWindowGoneObserver*> observers;
    {
        CKwWindowTable& reg = Windows();
        std::lock_guard lock(reg.m_Mutex);
        // The observers are called from a copy, without the lock, so one may use the table or
        // remove itself from inside the call. One that another thread removes meanwhile may still
        // be called this once.
        observers = reg.m_GoneObservers;
    }
    for (IKwWindowGoneObserver* observer : observers) {
        observer->OnWindowGone(aWindow);
    }
}

namespace {

// Adds once (NULL never) or removes an observer of the table, under the table's lock.
template <class T>
void ChangeObservers(std::vector<T*> CKwWindowTable::*aList, T* aObserver, bool aAdd)
{
    CKwWindowTable& reg = Windows();
    std::lock_guard lock(reg.m_Mutex);
    std::vector<T*>& observers = reg.*aList;
    auto it = std::find(observers.begin(), observers.end(), aObserver);
    // Adding the same pointer again changes nothing, so a single removal is enough to take it out.
    if (aAdd && aObserver != nullptr && it == observers.end()) {
        observers.push_back(aObserver);
    } else if (!aAdd && it != observers.end()) {
        observers.erase(it);
    }
}

} // namespace

void KwPlatformAddWindowGoneObserver(IKwWindowGoneObserver* aObserver)
{
    ChangeObservers(&CKwWindowTable::m_GoneObservers, aObserver, true);
}

void KwPlatformRemoveWindowGoneObserver(IKwWindowGoneObserver* aObserver)
{
    ChangeObservers(&CKwWindowTable::m_GoneObservers, aObserver, false);
}

// --- the seam for the window layer -------------------------------------------------------------------------------

void KwPlatformSetWindowLayer(IKwWindowLayer* aLayer)
{
    // Pairs with the acquire load in KwWindowLayer: a thread that sees the pointer also sees what
    // was written to the layer before it was registered.
    g_Layer.store(aLayer, std::memory_order_release);
}

IKwWindowLayer* KwWindowLayer()
{
    return g_Layer.load(std::memory_order_acquire);
}

void KwPlatformAddWindowObserver(IKwWindowObserver* aObserver)
{
    ChangeObservers(&CKwWindowTable::m_Observers, aObserver, true);
}

void KwPlatformRemoveWindowObserver(IKwWindowObserver* aObserver)
{
    ChangeObservers(&CKwWindowTable::m_Observers, aObserver, false);
}

std::mutex& KwPlatformWindowMutex()
{
    return Windows().m_Mutex;
}

std::shared_ptr<CKwWindow> KwPlatformWindowAdd(LPCSTR aClassName, HINSTANCE aInstance)
{
    std::shared_ptr<CKwMsgQueue> queue = KwQueueCurrentShared();
    if (!queue) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return nullptr;
    }
    auto wnd = std::make_shared<CKwWindow>();
    CKwWindowTable& reg = Windows();
    std::lock_guard lock(reg.m_Mutex);
    // Looked up under the same lock that raises m_Windows, so UnregisterClassA cannot take the
    // class away in between.
    std::shared_ptr<CKwWndClass> cls = FindClassLocked(aClassName);
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    if (reg.m_NextWindowId > kLastWindowId) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    wnd->m_Id = reg.m_NextWindowId++;
    wnd->m_ThreadId = queue->m_ThreadId;
    wnd->m_Queue = queue;
    wnd->m_Class = cls;
    wnd->m_Proc = cls->m_Class.lpfnWndProc;
    wnd->m_Instance = aInstance;
    wnd->m_Unicode = cls->m_Unicode;
    int extra = std::max(0, cls->m_Class.cbWndExtra);
    // Rounds up to whole slots: with 8-byte slots, 4 gives (4 + 7) / 8 * 8 = 8, 12 gives 16, and 0
    // stays 0.
    extra = (extra + kSlot - 1) / kSlot * kSlot;
    wnd->m_Extra.assign(static_cast<size_t>(extra), 0);
    cls->m_Windows++;
    // From here on other threads can find the window, so fields filled in later are written under
    // the lock.
    reg.m_Windows[wnd->m_Id] = wnd;
    return wnd;
}

void KwPlatformWindowRemove(HWND aWindow)
{
    // Keeps the record alive past its removal from the table, as its queue is still needed once
    // the lock is released.
    std::shared_ptr<CKwWindow> wnd;
    {
        CKwWindowTable& reg = Windows();
        std::lock_guard lock(reg.m_Mutex);
        wnd = FindWindowLocked(aWindow);
        if (!wnd) {
            return;
        }
        reg.m_Windows.erase(wnd->m_Id);
        TableChangedLocked();
        wnd->m_Class->m_Windows--;
    }
    // Must wait until the lock is released, since KwWindowGone takes it again. By now the handle
    // finds nothing, so the observers hear of a window that is already gone.
    KwQueueDropWindow(wnd->m_Queue.get(), aWindow);
    KwWindowGone(aWindow);
}

std::shared_ptr<CKwWindow> KwPlatformWindowFind(HWND aWindow)
{
    return KwWindowFind(aWindow);
}

std::shared_ptr<CKwWindow> KwPlatformWindowFindLocked(HWND aWindow)
{
    return FindWindowLocked(aWindow);
}

// Follows m_Parent and not m_Owner, so an owned dialog is its own root. A parent missing from the
// table ends the walk at the last record found.
HWND KwPlatformWindowRootLocked(HWND aWindow)
{
    std::shared_ptr<CKwWindow> wnd = FindWindowLocked(aWindow);
    while (wnd && wnd->m_Parent != nullptr) {
        std::shared_ptr<CKwWindow> up = FindWindowLocked(wnd->m_Parent);
        if (!up) {
            break;
        }
        wnd = up;
    }
    return wnd ? reinterpret_cast<HWND>(wnd->m_Id) : nullptr;
}

// A snapshot: the records stay valid for the caller, but their windows may have left the table
// since.
std::vector<std::shared_ptr<CKwWindow>> KwPlatformWindowAll()
{
    CKwWindowTable& reg = Windows();
    std::lock_guard lock(reg.m_Mutex);
    std::vector<std::shared_ptr<CKwWindow>> all;
    all.reserve(reg.m_Windows.size());
    for (auto& entry : reg.m_Windows) {
        all.push_back(entry.second);
    }
    return all;
}

std::shared_ptr<CKwWndClass> KwPlatformClassFind(LPCSTR aClassName)
{
    std::lock_guard lock(Windows().m_Mutex);
    return FindClassLocked(aClassName);
}

// --- classes -----------------------------------------------------------------------------------------------------

ATOM RegisterClassA(const WNDCLASSA* aClass)
{
    if (aClass == nullptr || aClass->lpfnWndProc == nullptr || aClass->lpszClassName == nullptr ||
        IsAtomName(aClass->lpszClassName) || aClass->lpszClassName[0] == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    CKwWindowTable& reg = Windows();
    std::lock_guard lock(reg.m_Mutex);
    std::string name = LowerName(aClass->lpszClassName);
    if (reg.m_Classes.count(name) != 0) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    // Zero is reached only by wrapping after the last atom, and it could not be returned anyway,
    // as it means failure.
    if (reg.m_NextAtom == 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    auto cls = std::make_shared<CKwWndClass>();
    cls->m_Name = name;
    cls->m_OriginalName = aClass->lpszClassName;
    cls->m_Class = *aClass;
    // These texts belong to the caller and may not outlive the call. The name lives on in m_Name
    // and m_OriginalName; the menu name is not kept.
    cls->m_Class.lpszClassName = nullptr;
    cls->m_Class.lpszMenuName = nullptr;
    cls->m_Atom = reg.m_NextAtom++;
    reg.m_Classes[name] = cls;
    reg.m_Atoms[cls->m_Atom] = cls;
    return cls->m_Atom;
}

BOOL UnregisterClassA(LPCSTR aClassName, HINSTANCE)
{
    CKwWindowTable& reg = Windows();
    std::lock_guard lock(reg.m_Mutex);
    // This holder also keeps the class, and with it m_Name, alive through the two erases below.
    std::shared_ptr<CKwWndClass> cls = FindClassLocked(aClassName);
    if (!cls) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // KwPlatformWindowAdd raises this count and each removal lowers it, so a class can go only
    // after its last window has left the table.
    if (cls->m_Windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    reg.m_Classes.erase(cls->m_Name);
    reg.m_Atoms.erase(cls->m_Atom);
    return TRUE;
}

BOOL GetClassInfoA(HINSTANCE, LPCSTR aClassName, LPWNDCLASSA aClass)
{
    CKwWindowTable& reg = Windows();
    std::lock_guard lock(reg.m_Mutex);
    std::shared_ptr<CKwWndClass> cls = FindClassLocked(aClassName);
    if (!cls || aClass == nullptr) {
        SetLastError(cls ? ERROR_INVALID_PARAMETER : ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *aClass = cls->m_Class;
    // The caller gets its own pointer back, be it a text or an atom; the menu name is NULL since
    // registration.
    aClass->lpszClassName = aClassName;
    return static_cast<BOOL>(cls->m_Atom);
}

// --- windows -----------------------------------------------------------------------------------------------------

namespace {

constexpr uintptr_t kDesktopId = 0x00010010u;

std::vector<IKwWindowObserver*> ObserversNow()
{
    CKwWindowTable& reg = Windows();
    std::lock_guard lock(reg.m_Mutex);
    return reg.m_Observers;
}

// The children of a live window, top first; false when the window is gone.
bool ChildrenOf(HWND aWindow, std::vector<HWND>* aChildren)
{
    std::lock_guard lock(Windows().m_Mutex);
    std::shared_ptr<CKwWindow> wnd = FindWindowLocked(aWindow);
    if (!wnd) {
        return false;
    }
    *aChildren = wnd->m_Children;
    return true;
}

// WM_DESTROY to the window, then to its children (parents first).
void SendDestroy(HWND aWindow)
{
    // For a window P with child C and grandchild G the order is P, C, G. The procedure may destroy
    // children or the window itself, so the children are read only afterwards and each is looked
    // up again.
    KwPlatformSendRaw(aWindow, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    if (!ChildrenOf(aWindow, &children)) {
        return;
    }
    for (HWND c : children) {
        bool live = false;
        {
            std::lock_guard lock(Windows().m_Mutex);
            if (std::shared_ptr<CKwWindow> wnd = FindWindowLocked(c)) {
                // Set before the child's own WM_DESTROY, so that DestroyWindow called on it from
                // there returns TRUE and starts no second round.
                wnd->m_Destroying = true;
                live = true;
            }
        }
        if (live) {
            SendDestroy(c);
        }
    }
}

// WM_NCDESTROY to the children, then to the window; each record goes after its own WM_NCDESTROY.
void FreeWindow(HWND aWindow, const std::vector<IKwWindowObserver*>& aObservers)
{
    std::vector<HWND> children;
    if (!ChildrenOf(aWindow, &children)) {
        return;
    }
    // The deepest goes first: for P, C and G from above the order is G, C, P. A child already out
    // of the table returns at once.
    for (HWND c : children) {
        FreeWindow(c, aObservers);
    }
    KwPlatformSendRaw(aWindow, WM_NCDESTROY, 0, 0);
    // The record may have left the table during WM_NCDESTROY; going on would tell the observers of
    // a window that no longer exists.
    if (!KwWindowFind(aWindow)) {
        return;
    }
    for (IKwWindowObserver* observer : aObservers) {
        observer->OnWindowNcDestroyed(aWindow);
    }
    KwPlatformWindowRemove(aWindow);
}

} // namespace

HWND CreateWindowExA(DWORD aExStyle, LPCSTR aClassName, LPCSTR aWindowName, DWORD aStyle, int aX, int aY, int aWidth,
                     int aHeight, HWND aParent, HMENU aMenu, HINSTANCE aInstance, LPVOID aParam)
{
    // The fields for the W form keep their defaults, which marks the creation as one of the A
    // form.
    return KwPlatformCreateWindow(KwPlatformCreateArgs{aExStyle, aClassName, aWindowName, aStyle, aX, aY, aWidth,
                                                       aHeight, aParent, aMenu, aInstance, aParam});
}

HWND KwPlatformCreateWindow(const KwPlatformCreateArgs& aArgs)
{
    HWND parent = aArgs.m_Parent;
    bool messageOnly = parent == HWND_MESSAGE;
    // The message-only parent and the desktop are no records of the table, so both count as no
    // parent from here on.
    if (messageOnly || reinterpret_cast<uintptr_t>(parent) == kDesktopId) {
        parent = nullptr;
    }
    // WS_CHILD under HWND_MESSAGE does not make a child: such a window gets neither parent nor
    // owner, and its menu argument stays a menu instead of becoming an id.
    bool child = (aArgs.m_Style & WS_CHILD) != 0 && !messageOnly;
    if (child && parent == nullptr) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }
    if (parent != nullptr && !KwWindowFind(parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    std::shared_ptr<CKwWindow> wnd = KwPlatformWindowAdd(aArgs.m_ClassName, aArgs.m_Instance);
    if (!wnd) {
        return nullptr;
    }
    HWND hwnd = reinterpret_cast<HWND>(wnd->m_Id);
    {
        std::lock_guard lock(Windows().m_Mutex);
        // The record starts without the visible, maximised and minimised bits, while the structure
        // sent with WM_NCCREATE still carries the style as given.
        wnd->m_Style = aArgs.m_Style & ~(WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);
        wnd->m_ExStyle = aArgs.m_ExStyle;
        // The parent's m_Children is left alone here. SendDestroy and FreeWindow walk that list,
        // so destruction reaches a child through it and not through m_Parent.
        wnd->m_Parent = child ? parent : nullptr;
        // A popup created with a button as its parent is owned by the top-level window that holds
        // the button.
        wnd->m_Owner = child || parent == nullptr ? nullptr : KwPlatformWindowRootLocked(parent);
        wnd->m_MessageOnly = messageOnly;
        if (child) {
            wnd->m_CtrlId = reinterpret_cast<LONG_PTR>(aArgs.m_Menu);
        } else {
            wnd->m_Menu = aArgs.m_Menu;
        }
    }
    KwPlatformCreation creation{aArgs,
                                CREATESTRUCTA{aArgs.m_Param, aArgs.m_Instance, aArgs.m_Menu, aArgs.m_Parent,
                                              aArgs.m_Height, aArgs.m_Width, aArgs.m_Y, aArgs.m_X,
                                              static_cast<LONG>(aArgs.m_Style), aArgs.m_WindowName, aArgs.m_ClassName,
                                              aArgs.m_ExStyle},
                                0, nullptr};
    // Set only once creation is complete, as it is the address of creation's own member; a copy of
    // creation would still point at this one.
    creation.m_Create = reinterpret_cast<LPARAM>(&creation.m_CreateA);
    // One copy serves every step, so an observer added halfway through is not told of the rest of
    // a creation it did not see begin.
    std::vector<IKwWindowObserver*> observers = ObserversNow();
    for (size_t i = 0; i < observers.size(); ++i) {
        if (!observers[i]->OnWindowCreating(hwnd, creation)) {
            // When the third observer refuses, the first two are told to undo. The refusing one is
            // not called again and must clean up after itself before returning false.
            for (size_t j = 0; j < i; ++j) {
                observers[j]->OnWindowNcDestroyed(hwnd);
            }
            KwPlatformWindowRemove(hwnd);
            return nullptr;
        }
    }
    if (!KwPlatformSendRaw(hwnd, WM_NCCREATE, 0, creation.m_Create)) {
        // If the procedure destroyed the window during WM_NCCREATE, DestroyWindow has already told
        // the observers and removed the record, and a second round must not follow.
        if (KwWindowFind(hwnd)) {
            for (IKwWindowObserver* observer : observers) {
                observer->OnWindowNcDestroyed(hwnd);
            }
            KwPlatformWindowRemove(hwnd);
        }
        return nullptr;
    }
    // WM_NCCREATE can answer TRUE and still have destroyed the window on the way.
    if (!IsWindow(hwnd)) {
        return nullptr;
    }
    for (IKwWindowObserver* observer : observers) {
        observer->OnWindowNcCreated(hwnd);
    }
    if (KwPlatformSendRaw(hwnd, WM_CREATE, 0, creation.m_Create) == -1) {
        // This is the ordinary way out, so the procedure still gets WM_DESTROY and WM_NCDESTROY
        // after its own -1.
        DestroyWindow(hwnd);
        return nullptr;
    }
    {
        std::lock_guard lock(Windows().m_Mutex);
        // wnd keeps the record valid even when WM_CREATE has destroyed the window, so this write
        // needs no new lookup.
        wnd->m_Created = true;
    }
    for (IKwWindowObserver* observer : observers) {
        observer->OnWindowCreated(hwnd, creation);
    }
    return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND aWindow)
{
    std::shared_ptr<CKwWindow> wnd = KwWindowFind(aWindow);
    if (!wnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The thread id is set before the record enters the table and does not change, so it is read
    // without the lock. The messages below run the procedure directly, which has to happen on the
    // window's own thread.
    if (wnd->m_ThreadId != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    {
        std::lock_guard lock(Windows().m_Mutex);
        if (wnd->m_Destroying) {
            return TRUE; // DestroyWindow again from inside WM_DESTROY
        }
    }
    std::vector<IKwWindowObserver*> observers = ObserversNow();
    for (IKwWindowObserver* observer : observers) {
        // Asked before the window is marked: after a refusal it is as alive as before and can be
        // destroyed later.
        if (!observer->OnWindowMayDestroy(aWindow)) {
            return FALSE;
        }
    }
    {
        std::lock_guard lock(Windows().m_Mutex);
        wnd->m_Destroying = true;
    }
    for (IKwWindowObserver* observer : observers) {
        observer->OnWindowDestroying(aWindow);
    }
    SendDestroy(aWindow);
    // Takes the same copy of the observers that was asked above, so those told of the start are
    // also told of the end.
    FreeWindow(aWindow, observers);
    return TRUE;
}

BOOL IsWindow(HWND aWindow)
{
    return KwWindowFind(aWindow) ? TRUE : FALSE;
}

DWORD GetWindowThreadProcessId(HWND aWindow, LPDWORD aProcessId)
{
    std::shared_ptr<CKwWindow> wnd = KwWindowFind(aWindow);
    if (!wnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (aProcessId != nullptr) {
        // Atomic, so it is read here and written by KwPlatformSetWindowProcessId without the lock.
        // Setting it to 0 gives the window back to this process.
        const DWORD tagged = wnd->m_ProcessId;
        *aProcessId = tagged != 0 ? tagged : GetCurrentProcessId();
    }
    return wnd->m_ThreadId;
}

BOOL KwPlatformSetWindowProcessId(HWND aWindow, DWORD aProcessId)
{
    std::shared_ptr<CKwWindow> wnd = KwWindowFind(aWindow);
    if (!wnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    wnd->m_ProcessId = aProcessId;
    return TRUE;
}

namespace {

// Reads or writes a window long of aSize bytes; returns false with the last error set.
bool WindowLong(HWND aWindow, int aIndex, size_t aSize, const LONG_PTR* aNew, LONG_PTR* aOld)
{
    // One lock covers the read and the write, so two threads swapping a value each get the one
    // they replaced. A null aNew only reads, and a failure changes nothing.
    CKwWindowTable& reg = Windows();
    std::lock_guard lock(reg.m_Mutex);
    const std::shared_ptr<CKwWindow>* holder = WindowHolderLocked(aWindow);
    if (holder == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    CKwWindow* wnd = holder->get();
    if (aIndex >= 0) {
        // With 8 extra bytes, an 8-byte access fits at index 0 but not at 4, since 4 + 8 = 12; a
        // 4-byte access at 4 ends at 8 and fits.
        if (static_cast<size_t>(aIndex) + aSize > wnd->m_Extra.size()) {
            SetLastError(ERROR_INVALID_INDEX);
            return false;
        }
        unsigned char* slot = wnd->m_Extra.data() + aIndex;
        if (aSize == sizeof(LONG_PTR)) {
            LONG_PTR old;
            // Copied bytewise because the index may be any offset, aligned or not.
            std::memcpy(&old, slot, sizeof old);
            *aOld = old;
            if (aNew != nullptr) {
                std::memcpy(slot, aNew, sizeof(LONG_PTR));
            }
        } else {
            LONG old;
            std::memcpy(&old, slot, sizeof old);
            *aOld = old;
            if (aNew != nullptr) {
                LONG value = static_cast<LONG>(*aNew);
                std::memcpy(slot, &value, sizeof value);
            }
        }
        return true;
    }
    LONG_PTR* field = nullptr;
    switch (aIndex) {
    case GWLP_USERDATA:
        field = &wnd->m_UserData;
        break;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
        // With an 8-byte LONG_PTR the style 0x80000000 reads as 2147483648, but as -2147483648
        // through the 4-byte form, which sign-extends.
        DWORD& bits = aIndex == GWL_STYLE ? wnd->m_Style : wnd->m_ExStyle;
        *aOld = aSize == sizeof(LONG_PTR) ? static_cast<LONG_PTR>(bits) : static_cast<LONG>(bits);
        if (aNew != nullptr) {
            bits = static_cast<DWORD>(*aNew);
        }
        return true;
    }
    case GWLP_HWNDPARENT:
        // A child's parent, a top-level window's owner; read-only here (SetParent changes it).
        if (aSize != sizeof(LONG_PTR) || aNew != nullptr) {
            SetLastError(ERROR_INVALID_INDEX);
            return false;
        }
        *aOld = reinterpret_cast<LONG_PTR>(wnd->m_Parent != nullptr ? wnd->m_Parent : wnd->m_Owner);
        return true;
    case GWLP_ID:
        field = &wnd->m_CtrlId;
        break;
    case GWLP_WNDPROC:
        if (aSize != sizeof(LONG_PTR)) {
            SetLastError(ERROR_INVALID_INDEX); // a procedure does not fit in 32 bits
            return false;
        }
        *aOld = reinterpret_cast<LONG_PTR>(wnd->m_Proc);
        if (aNew != nullptr) {
            wnd->m_Proc = reinterpret_cast<WNDPROC>(*aNew);
            // Ends the validity of cached procedures, so the next send on the window's thread
            // picks up the new one.
            TableChangedLocked();
        }
        return true;
    case GWLP_HINSTANCE:
        if (aSize != sizeof(LONG_PTR)) {
            SetLastError(ERROR_INVALID_INDEX);
            return false;
        }
        *aOld = reinterpret_cast<LONG_PTR>(wnd->m_Instance);
        if (aNew != nullptr) {
            wnd->m_Instance = reinterpret_cast<HINSTANCE>(*aNew);
        }
        return true;
    default:
        SetLastError(ERROR_INVALID_INDEX);
        return false;
    }
    *aOld = aSize == sizeof(LONG_PTR) ? *field : static_cast<LONG>(*field);
    // A 4-byte write replaces the whole field, not its lower half: -1 set through SetWindowLongA
    // reads back as -1 through the pointer-sized call too.
    if (aNew != nullptr) {
        *field = aSize == sizeof(LONG_PTR) ? *aNew : static_cast<LONG>(*aNew);
    }
    return true;
}

} // namespace

LONG_PTR SetWindowLongPtrA(HWND aWindow, int aIndex, LONG_PTR aValue)
{
    LONG_PTR old = 0;
    // Zero is returned both for a failure and for an old value of 0; only a failure sets the last
    // error here.
    if (!WindowLong(aWindow, aIndex, sizeof(LONG_PTR), &aValue, &old)) {
        return 0;
    }
    // Told after WindowLong has released the lock, so the new procedure is already in force and
    // observers may use the table.
    if (aIndex == GWLP_WNDPROC) {
        for (IKwWindowObserver* observer : ObserversNow()) {
            observer->OnWindowProcSet(aWindow, reinterpret_cast<WNDPROC>(aValue));
        }
    }
    return old;
}

LONG_PTR GetWindowLongPtrA(HWND aWindow, int aIndex)
{
    LONG_PTR old = 0;
    return WindowLong(aWindow, aIndex, sizeof(LONG_PTR), nullptr, &old) ? old : 0;
}

LONG SetWindowLongA(HWND aWindow, int aIndex, LONG aValue)
{
    LONG_PTR value = aValue;
    LONG_PTR old = 0;
    // GWLP_WNDPROC, GWLP_HINSTANCE and GWLP_HWNDPARENT fail in this form, since a pointer does not
    // fit in a LONG.
    return WindowLong(aWindow, aIndex, sizeof(LONG), &value, &old) ? static_cast<LONG>(old) : 0;
}

LONG GetWindowLongA(HWND aWindow, int aIndex)
{
    LONG_PTR old = 0;
    return WindowLong(aWindow, aIndex, sizeof(LONG), nullptr, &old) ? static_cast<LONG>(old) : 0;
}

LRESULT DefWindowProcA(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    LRESULT result = 0;
    // The layer is asked first, and its answer is final when it returns true; otherwise whatever
    // it left in result is ignored.
    if (IKwWindowLayer* layer = KwWindowLayer();
        layer != nullptr && layer->DefProc(aWindow, aMessage, aWParam, aLParam, &result)) {
        return result;
    }
    switch (aMessage) {
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(aWindow);
        return 0;
    case WM_PAINT:
        // Clears the paint request, which a procedure that leaves WM_PAINT to the default handling
        // has not done itself.
        KwQueueSetPaint(aWindow, false);
        return 0;
    default:
        return 0;
    }
}

LRESULT CallWindowProcA(WNDPROC aProc, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    // The layer needs the call itself, not just the procedure, because it may have to convert the
    // text in the parameters. Without one, a null procedure gives 0.
    if (IKwWindowLayer* layer = KwWindowLayer()) {
        return layer->CallProcA(aProc, aWindow, aMessage, aWParam, aLParam);
    }
    return KwWindowCallProc(aProc, aWindow, aMessage, aWParam, aLParam);
}

BOOL KwPlatformTranslateByLayer(const MSG* aMsg)
{
    IKwWindowLayer* layer = KwWindowLayer();
    // The pointer is loaded once, so the test and the call use the same layer.
    return layer != nullptr ? layer->Translate(aMsg) : FALSE;
}

BOOL KwPlatformInvalidateWindow(HWND aWindow)
{
    // Shares its path with KwPlatformValidateWindow: both only switch the window's paint request
    // in the queue, and no message is sent from here.
    return KwQueueSetPaint(aWindow, true) ? TRUE : FALSE;
}

BOOL KwPlatformValidateWindow(HWND aWindow)
{
    return KwQueueSetPaint(aWindow, false) ? TRUE : FALSE;
}
