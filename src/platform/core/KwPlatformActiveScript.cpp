/*
 * Runs script text in an interpreter heap of its own for each engine and lets a host call the
 * script's global functions through IDispatch. Text handed to ParseScriptText is checked, then
 * queued or run by RunCode; GetScriptDispatch gives an object that turns names into numbers with
 * FindName and passes calls to CallGlobal. Both run paths set a deadline and a jump target in the
 * engine's arena, which the allocator, the fatal handler and the timeout check share. A jump out
 * of a run ends in Abandon, after which the engine stays broken. The host needs a site and
 * INITIALIZED state before it parses anything.
 */
#include "KwPlatformActiveScript.h"

#include <duktape.h>

#include <atomic>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "KwPlatformClock.h"
#include "KwPlatformCodePages.h"
#include "internal/KwPlatformOleInternal.h"

extern "C" {
const CLSID CLSID_JScript = {0xF414C260, 0x6AC0, 0x11CF, {0xB6, 0xD1, 0x00, 0xAA, 0x00, 0xBB, 0xBB, 0x58}};
const IID IID_IActiveScript = {0xBB1A2AE1, 0xA4F9, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};
const IID IID_IActiveScriptParse = {0xBB1A2AE2, 0xA4F9, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};
const IID IID_IActiveScriptSite = {0xDB01A1E3, 0xA42B, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};
const IID IID_IActiveScriptSiteWindow = {0xD10F6761, 0x83E9, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};
}

namespace {

constexpr DWORD kKwDefaultBudgetMs = 2000;
// Compared with the sum of the sizes asked for; the KwBlock headers are not counted.
constexpr size_t kKwHeapLimit = 64u << 20;

// Shared by all engines; 0 means no budget was set here, so KwBudget looks further.
std::atomic<DWORD> g_budgetMs{0};
std::atomic<int> g_engineCount{0};

// A value set by call wins over the environment, which wins over the default. The environment is
// read again on each call. Text that atol reads as 0 or as a negative number, such as "abc" or
// "-5", gives 2000.
DWORD KwBudget()
{
    DWORD budget = g_budgetMs.load();
    if (budget)
        return budget;
    const char* env = std::getenv("KW_SCRIPT_BUDGET_MS");
    long fromEnv = env ? std::atol(env) : 0;
    return fromEnv > 0 ? static_cast<DWORD>(fromEnv) : kKwDefaultBudgetMs;
}

// Every block of one interpreter heap, so that a heap abandoned in the middle of a run (budget spent) can be
// given back whole without asking the interpreter, whose state is then half-way through an operation.
struct alignas(16) KwBlock
{
    // The header sits directly before the memory the interpreter sees. The 16-byte alignment also
    // rounds the header's size up to a multiple of 16, so the address after it is aligned as well
    // as the header is.
    KwBlock* m_prev;
    KwBlock* m_next;
    size_t m_size;
};

// The state one heap shares with its callbacks. It must stay at one address: an empty list is
// m_head pointing to itself, and the first and last blocks point back to it.
struct KwArena
{
    KwBlock m_head{&m_head, &m_head, 0};
    // Equals the sum of m_size over the linked blocks; KwLink and KwUnlink keep it so.
    size_t m_bytes = 0;
    ULONGLONG m_deadline = 0; // 0: no run is under way
    // Good only while the function that called setjmp on it is still running.
    std::jmp_buf m_abort;
};

// Needs m_size filled in first, as it is added to the total here. The sentinel head makes a null
// check unnecessary, even for an empty list.
void KwLink(KwArena& aArena, KwBlock* aBlock)
{
    aBlock->m_next = aArena.m_head.m_next;
    aBlock->m_prev = &aArena.m_head;
    aArena.m_head.m_next->m_prev = aBlock;
    aArena.m_head.m_next = aBlock;
    aArena.m_bytes += aBlock->m_size;
}

// Takes off the size stored in the block, so m_size must not change while the block is linked.
void KwUnlink(KwArena& aArena, KwBlock* aBlock)
{
    aBlock->m_prev->m_next = aBlock->m_next;
    aBlock->m_next->m_prev = aBlock->m_prev;
    aArena.m_bytes -= aBlock->m_size;
}

void* KwAlloc(void* aData, duk_size_t aSize)
{
    KwArena& arena = *static_cast<KwArena*>(aData);
    // A request that lands exactly on the limit passes: with 100 bytes left, 100 is granted and
    // 101 gets NULL. The interpreter takes NULL as out of memory.
    if (aSize == 0 || arena.m_bytes + aSize > kKwHeapLimit)
        return NULL;
    KwBlock* block = static_cast<KwBlock*>(std::malloc(sizeof(KwBlock) + aSize));
    if (!block)
        return NULL;
    block->m_size = aSize;
    KwLink(arena, block);
    return block + 1;
}

void KwFree(void* aData, void* aPointer)
{
    if (!aPointer)
        return;
    KwArena& arena = *static_cast<KwArena*>(aData);
    KwBlock* block = static_cast<KwBlock*>(aPointer) - 1;
    KwUnlink(arena, block);
    std::free(block);
}

// On a NULL return for a nonzero size the old block is still valid, linked and counted, as the
// interpreter expects of a realloc function.
void* KwRealloc(void* aData, void* aPointer, duk_size_t aSize)
{
    if (!aPointer)
        return KwAlloc(aData, aSize);
    if (aSize == 0) {
        KwFree(aData, aPointer);
        return NULL;
    }
    KwArena& arena = *static_cast<KwArena*>(aData);
    KwBlock* block = static_cast<KwBlock*>(aPointer) - 1;
    // The old size is taken off before the new one is added: with 60 MiB in use, a 10 MiB block
    // may grow to 14 MiB but not to 15.
    if (arena.m_bytes - block->m_size + aSize > kKwHeapLimit)
        return NULL;
    // Unlinked before the call because realloc may move the block, which would leave its
    // neighbours pointing at freed memory. If realloc fails, the block was not touched and goes
    // back into the list with its old size.
    KwUnlink(arena, block);
    KwBlock* grown = static_cast<KwBlock*>(std::realloc(block, sizeof(KwBlock) + aSize));
    if (!grown) {
        KwLink(arena, block);
        return NULL;
    }
    grown->m_size = aSize;
    KwLink(arena, grown);
    return grown + 1;
}

// Frees by walking the list, with no call into the interpreter. The head is reset at the end, so a
// second call finds nothing; the destructor relies on that after Abandon.
void KwReleaseAll(KwArena& aArena)
{
    KwBlock* block = aArena.m_head.m_next;
    while (block != &aArena.m_head) {
        KwBlock* next = block->m_next;
        std::free(block);
        block = next;
    }
    aArena.m_head.m_next = aArena.m_head.m_prev = &aArena.m_head;
    aArena.m_bytes = 0;
}

// A fatal interpreter error leaves the run the same way as a spent budget.
void KwFatal(void* aData, const char*)
{
    // The interpreter does not expect a fatal handler to return. The value 2 differs from the
    // timeout's 1, but both setjmp callers test only for nonzero.
    std::longjmp(static_cast<KwArena*>(aData)->m_abort, 2);
}

std::string KwToUtf8(const OLECHAR* aText, size_t aLength)
{
    // A lone surrogate goes as its own 3 bytes, as the interpreter keeps it.
    return KwUtf16ToUtf8(aText, aLength, KW_UTF8_SURROGATE_FORMS);
}

std::string KwToUtf8(const OLECHAR* aText)
{
    // A null aText counts as length 0.
    size_t length = 0;
    while (aText && aText[length])
        ++length;
    return KwToUtf8(aText, length);
}

// The interpreter's text (UTF-8, surrogates possibly as 3-byte forms) as UTF-16.
std::u16string KwToUtf16(const char* aText, size_t aLength)
{
    return KwUtf8ToUtf16(aText, aLength, KW_UTF8_SURROGATE_FORMS);
}

// What a guarded run ended with.
enum KwRunResult
{
    KW_RUN_OK,
    KW_RUN_SYNTAX,
    KW_RUN_THROWN,
    KW_RUN_ABANDONED
};

class CKwJScriptEngine;

// What GetScriptDispatch hands out. Its reference on the engine keeps the interpreter heap alive
// even when the host has released the engine itself first.
class CKwJScriptDispatch : public IDispatch
{
public:
    explicit CKwJScriptDispatch(CKwJScriptEngine* aEngine);

    HRESULT QueryInterface(REFIID aIid, void** aObject) override;
    ULONG AddRef() override { return ++m_nReference; }
    ULONG Release() override;
    HRESULT GetTypeInfoCount(UINT* aCount) override
    {
        // A count of 0 tells callers there is no type information, in line with GetTypeInfo below.
        if (aCount)
            *aCount = 0;
        return aCount ? S_OK : E_POINTER;
    }
    HRESULT GetTypeInfo(UINT, LCID, void**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID aIid, LPOLESTR* aNames, UINT aCount, LCID aLcid, DISPID* aIds) override;
    HRESULT Invoke(DISPID aId, REFIID aIid, LCID aLcid, WORD aFlags, DISPPARAMS* aParams, VARIANT* aResult,
                   EXCEPINFO* aException, UINT* aArgError) override;

private:
    ~CKwJScriptDispatch() override;

    ULONG m_nReference;
    CKwJScriptEngine* m_pEngine; // one reference
};

// One object with one reference count behind two interfaces. m_State follows the host's calls,
// while m_bBroken is separate and final: once set, nothing clears it.
class CKwJScriptEngine : public IActiveScript, public IActiveScriptParse
{
public:
    CKwJScriptEngine();

    bool Create();

    // IUnknown (IActiveScript's; IActiveScriptParse forwards through the thunks below)
    HRESULT QueryInterface(REFIID aIid, void** aObject) override;
    ULONG AddRef() override { return ++m_nReference; }
    ULONG Release() override;

    // IActiveScript
    HRESULT SetScriptSite(IActiveScriptSite* aSite) override;
    HRESULT GetScriptSite(REFIID aIid, void** aObject) override;
    HRESULT SetScriptState(SCRIPTSTATE aState) override;
    HRESULT GetScriptState(SCRIPTSTATE* aState) override;
    HRESULT Close() override;
    HRESULT AddNamedItem(LPCOLESTR, DWORD) override { return E_NOTIMPL; }
    HRESULT AddTypeLib(REFGUID, DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
    HRESULT GetScriptDispatch(LPCOLESTR aItemName, IDispatch** aDispatch) override;
    HRESULT GetCurrentScriptThreadID(SCRIPTTHREADID*) override { return E_NOTIMPL; }
    HRESULT GetScriptThreadID(DWORD, SCRIPTTHREADID*) override { return E_NOTIMPL; }
    HRESULT GetScriptThreadState(SCRIPTTHREADID, SCRIPTTHREADSTATE*) override { return E_NOTIMPL; }
    HRESULT InterruptScriptThread(SCRIPTTHREADID, const EXCEPINFO*, DWORD) override { return E_NOTIMPL; }
    HRESULT Clone(IActiveScript**) override { return E_NOTIMPL; }

    // IActiveScriptParse
    HRESULT InitNew() override;
    HRESULT AddScriptlet(LPCOLESTR, LPCOLESTR, LPCOLESTR, LPCOLESTR, LPCOLESTR, LPCOLESTR, DWORD_PTR, ULONG, DWORD,
                         BSTR*, EXCEPINFO*) override
    {
        return E_NOTIMPL;
    }
    HRESULT ParseScriptText(LPCOLESTR aCode, LPCOLESTR aItemName, IUnknown* aContext, LPCOLESTR aDelimiter,
                            DWORD_PTR aSourceContext, ULONG aStartingLine, DWORD aFlags, VARIANT* aResult,
                            EXCEPINFO* aException) override;

    // For the dispatch object.
    HRESULT FindName(const std::string& aName, DISPID& aId);
    HRESULT CallGlobal(DISPID aId, DISPPARAMS* aParams, VARIANT* aResult);

    // The interpreter's timeout check, on the engine's arena.
    static int TimeoutCheck(KwArena& aArena);

private:
    ~CKwJScriptEngine() override;

    HRESULT RunCode(const std::string& aCode);
    HRESULT RunPending();
    void Abandon();
    void ChangeState(SCRIPTSTATE aState);

    ULONG m_nReference;
    // Owned; holds all the memory of m_pContext, so it must be deleted after the context is
    // destroyed.
    KwArena* m_pArena;
    // NULL until Create succeeds and again after Abandon.
    duk_context* m_pContext;
    bool m_bBroken;
    SCRIPTSTATE m_State;
    // One reference, held from SetScriptSite until Close.
    IActiveScriptSite* m_pSite;
    std::vector<std::string> m_Pending; // parsed before the engine started
    // Names are only appended, so a DISPID once given keeps its meaning for the engine's whole
    // life.
    std::vector<std::string> m_Names; // DISPID = index + 1
};

// ---- runs under the budget

// Pushes nothing; leaves the run's result (or error) on the stack top. The jump target lives in the caller's
// frame, so the caller sets it up (setjmp cannot be wrapped in a function that returns first).
duk_int_t KwCompileAndRun(duk_context* aContext, const std::string* aCode, bool* aSyntaxError)
{
    *aSyntaxError = false;
    // A failed compile leaves the error on the stack; a good one leaves a function, which
    // duk_pcall replaces with its result or error. Either way there is one value for the caller to
    // pop.
    if (duk_pcompile_lstring(aContext, 0, aCode->data(), aCode->size()) != 0) {
        *aSyntaxError = true;
        return DUK_EXEC_ERROR;
    }
    return duk_pcall(aContext, 0);
}

// The count starts at 1, which is the creator's reference. Work that can fail is left to Create,
// since a constructor cannot return an error.
CKwJScriptEngine::CKwJScriptEngine()
    : m_nReference(1), m_pArena(NULL), m_pContext(NULL), m_bBroken(false), m_State(SCRIPTSTATE_UNINITIALIZED),
      m_pSite(NULL)
{
    ++g_engineCount;
}

CKwJScriptEngine::~CKwJScriptEngine()
{
    // The order matters: destroying the heap calls KwFree, which needs the arena, so the arena
    // goes last. After Abandon the context is NULL and that step is skipped. An engine whose
    // Create failed half-way also ends here.
    Close();
    if (m_pContext)
        duk_destroy_heap(m_pContext);
    if (m_pArena) {
        KwReleaseAll(*m_pArena);
        delete m_pArena;
    }
    --g_engineCount;
}

bool CKwJScriptEngine::Create()
{
    m_pArena = new (std::nothrow) KwArena;
    if (!m_pArena)
        return false;
    // The arena pointer becomes the heap's user data and comes back as the void* argument of the
    // allocator functions, KwFatal and KwDuktapeTimeoutCheck.
    m_pContext = duk_create_heap(KwAlloc, KwRealloc, KwFree, m_pArena, KwFatal);
    if (!m_pContext)
        return false;
    // Only the language's own objects: what the interpreter adds beyond them goes.
    static const char* const s_Extras[] = {"Duktape", "CBOR", "TextEncoder", "TextDecoder", "performance"};
    duk_push_global_object(m_pContext);
    for (const char* name : s_Extras)
        duk_del_prop_string(m_pContext, -1, name);
    duk_pop(m_pContext);
    return true;
}

int CKwJScriptEngine::TimeoutCheck(KwArena& aArena)
{
    // With a start at 5000 and a budget of 2000, the check passes at 6999 and jumps at 7000. The
    // jump skips the interpreter's own error handling, so no catch or finally in the script can
    // hold on to control. Returning 0 lets the run go on.
    if (aArena.m_deadline && GetTickCount64() >= aArena.m_deadline)
        std::longjmp(aArena.m_abort, 1);
    return 0;
}

HRESULT CKwJScriptEngine::QueryInterface(REFIID aIid, void** aObject)
{
    if (!aObject)
        return E_POINTER;
    *aObject = NULL;
    // IUnknown is answered with the IActiveScript pointer whichever interface was asked, as COM
    // compares IUnknown pointers to tell whether two objects are the same.
    if (aIid == IID_IUnknown || aIid == IID_IActiveScript)
        *aObject = static_cast<IActiveScript*>(this);
    else if (aIid == IID_IActiveScriptParse)
        *aObject = static_cast<IActiveScriptParse*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG CKwJScriptEngine::Release()
{
    // Copied to a local because the member is gone after delete.
    ULONG left = --m_nReference;
    if (left == 0)
        delete this;
    return left;
}

void CKwJScriptEngine::ChangeState(SCRIPTSTATE aState)
{
    // Stored before the site is told, so a site that asks for the state from inside OnStateChange
    // gets the new one.
    m_State = aState;
    if (m_pSite)
        m_pSite->OnStateChange(aState);
}

HRESULT CKwJScriptEngine::SetScriptSite(IActiveScriptSite* aSite)
{
    if (!aSite)
        return E_POINTER;
    // A site cannot be replaced while one is set.
    if (m_pSite)
        return E_UNEXPECTED;
    m_pSite = aSite;
    m_pSite->AddRef();
    return S_OK;
}

HRESULT CKwJScriptEngine::GetScriptSite(REFIID aIid, void** aObject)
{
    if (!aObject)
        return E_POINTER;
    *aObject = NULL;
    return m_pSite ? m_pSite->QueryInterface(aIid, aObject) : S_FALSE;
}

HRESULT CKwJScriptEngine::SetScriptState(SCRIPTSTATE aState)
{
    if (m_State == SCRIPTSTATE_CLOSED || m_bBroken)
        return E_UNEXPECTED;
    switch (aState) {
    case SCRIPTSTATE_INITIALIZED:
        if (!m_pSite)
            return E_UNEXPECTED;
        ChangeState(aState);
        return S_OK;
    case SCRIPTSTATE_STARTED:
    case SCRIPTSTATE_CONNECTED: {
        if (m_State == SCRIPTSTATE_UNINITIALIZED)
            return E_UNEXPECTED;
        // The state changes before the queued code runs, and it stays changed if that code fails;
        // the failure is seen only in the return value.
        ChangeState(aState);
        return RunPending();
    }
    case SCRIPTSTATE_DISCONNECTED:
        if (m_State != SCRIPTSTATE_CONNECTED)
            return E_UNEXPECTED;
        ChangeState(aState);
        return S_OK;
    case SCRIPTSTATE_CLOSED:
        return Close();
    default:
        return E_INVALIDARG;
    }
}

HRESULT CKwJScriptEngine::GetScriptState(SCRIPTSTATE* aState)
{
    if (!aState)
        return E_POINTER;
    *aState = m_State;
    return S_OK;
}

// Drops the queue and the site but keeps the interpreter heap, which lives until the last
// reference goes. A second call returns S_FALSE, so the destructor may call it on an engine
// already closed.
HRESULT CKwJScriptEngine::Close()
{
    if (m_State == SCRIPTSTATE_CLOSED)
        return S_FALSE;
    m_Pending.clear();
    // The site hears of the close before its reference is given up.
    ChangeState(SCRIPTSTATE_CLOSED);
    if (m_pSite) {
        m_pSite->Release();
        m_pSite = NULL;
    }
    return S_OK;
}

HRESULT CKwJScriptEngine::GetScriptDispatch(LPCOLESTR aItemName, IDispatch** aDispatch)
{
    if (!aDispatch)
        return E_POINTER;
    *aDispatch = NULL;
    if (aItemName && aItemName[0])
        return E_INVALIDARG; // no named items
    if (m_State == SCRIPTSTATE_CLOSED || m_bBroken)
        return E_UNEXPECTED;
    // Each call makes a new object, whose first reference passes to the caller.
    CKwJScriptDispatch* dispatch = new (std::nothrow) CKwJScriptDispatch(this);
    if (!dispatch)
        return E_OUTOFMEMORY;
    *aDispatch = dispatch;
    return S_OK;
}

HRESULT CKwJScriptEngine::InitNew()
{
    // A repeated call in INITIALIZED succeeds without telling the site again.
    if (m_State != SCRIPTSTATE_UNINITIALIZED && m_State != SCRIPTSTATE_INITIALIZED)
        return E_UNEXPECTED;
    if (!m_pSite)
        return E_UNEXPECTED;
    if (m_State == SCRIPTSTATE_UNINITIALIZED)
        ChangeState(SCRIPTSTATE_INITIALIZED);
    return S_OK;
}

HRESULT CKwJScriptEngine::ParseScriptText(LPCOLESTR aCode, LPCOLESTR, IUnknown*, LPCOLESTR, DWORD_PTR, ULONG, DWORD,
                                          VARIANT* aResult, EXCEPINFO*)
{
    // The result stays VT_EMPTY in every case, since RunCode drops the value of the code.
    if (aResult)
        VariantInit(aResult);
    if (!aCode)
        return E_POINTER;
    if (m_bBroken || m_State == SCRIPTSTATE_CLOSED || m_State == SCRIPTSTATE_UNINITIALIZED)
        return E_UNEXPECTED;
    std::string code = KwToUtf8(aCode);
    // Syntax is checked at once whatever the state; the code runs when the engine runs.
    if (duk_pcompile_lstring(m_pContext, 0, code.data(), code.size()) != 0) {
        // The compile leaves one value, a function or an error, and neither is kept. RunCode
        // compiles the text again when it runs.
        duk_pop(m_pContext);
        return OLESCRIPT_E_SYNTAX;
    }
    duk_pop(m_pContext);
    if (m_State == SCRIPTSTATE_STARTED || m_State == SCRIPTSTATE_CONNECTED || m_State == SCRIPTSTATE_DISCONNECTED)
        return RunCode(code);
    m_Pending.push_back(code);
    return S_OK;
}

HRESULT CKwJScriptEngine::RunPending()
{
    std::vector<std::string> pending;
    // Emptied before the loop, so no text can run twice. If the second of three texts fails, the
    // third is neither run nor kept.
    pending.swap(m_Pending);
    for (const std::string& code : pending) {
        HRESULT hr = RunCode(code);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

void CKwJScriptEngine::Abandon()
{
    // The interpreter stopped in the middle of an operation: its heap cannot be walked any more, only given back.
    m_pArena->m_deadline = 0;
    KwReleaseAll(*m_pArena);
    // Its memory has just been freed; NULL keeps the destructor from handing it to
    // duk_destroy_heap.
    m_pContext = NULL;
    m_bBroken = true;
}

HRESULT CKwJScriptEngine::RunCode(const std::string& aCode)
{
    if (m_bBroken)
        return E_UNEXPECTED;
    duk_context* volatile context = m_pContext;
    m_pArena->m_deadline = GetTickCount64() + KwBudget();
    // Returns 0 when first called and nonzero when a jump comes back here. A jump runs no
    // destructors in the frames it leaves, and KwCompileAndRun holds no object that needs one. The
    // branch works on members only, not on locals set after this point.
    if (setjmp(m_pArena->m_abort) != 0) {
        Abandon();
        return DISP_E_EXCEPTION;
    }
    bool syntax = false;
    duk_int_t rc = KwCompileAndRun(context, &aCode, &syntax);
    // Cleared as soon as the interpreter returns, so that a later timeout check cannot jump into a
    // frame that has ended.
    m_pArena->m_deadline = 0;
    duk_pop(context);
    if (rc == 0)
        return S_OK;
    return syntax ? OLESCRIPT_E_SYNTAX : DISP_E_EXCEPTION;
}

// Gives a number only to a name the global object has at this moment. In a fresh engine the first
// name found gets 1, the next 2, and asking for the first again gives 1.
HRESULT CKwJScriptEngine::FindName(const std::string& aName, DISPID& aId)
{
    if (m_bBroken)
        return E_UNEXPECTED;
    duk_push_global_object(m_pContext);
    bool found = duk_has_prop_lstring(m_pContext, -1, aName.data(), aName.size()) != 0;
    duk_pop(m_pContext);
    if (!found) {
        aId = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    for (size_t i = 0; i < m_Names.size(); ++i)
        if (m_Names[i] == aName) {
            aId = static_cast<DISPID>(i + 1);
            return S_OK;
        }
    m_Names.push_back(aName);
    aId = static_cast<DISPID>(m_Names.size());
    return S_OK;
}

// Pushes one argument; false for a type the engine does not take.
bool KwPushVariant(duk_context* aContext, const VARIANT& aValue)
{
    // Nothing has been pushed when this returns false.
    switch (aValue.vt) {
    case VT_EMPTY:
        duk_push_undefined(aContext);
        return true;
    case VT_NULL:
        duk_push_null(aContext);
        return true;
    case VT_I4:
        duk_push_int(aContext, aValue.lVal);
        return true;
    case VT_R8:
        duk_push_number(aContext, aValue.dblVal);
        return true;
    case VT_BOOL:
        duk_push_boolean(aContext, aValue.boolVal != VARIANT_FALSE);
        return true;
    case VT_BSTR: {
        // The length comes from the BSTR itself, so embedded null characters are passed on; a NULL
        // BSTR has length 0 and becomes an empty string.
        std::string text = KwToUtf8(aValue.bstrVal, SysStringLen(aValue.bstrVal));
        duk_push_lstring(aContext, text.data(), text.size());
        return true;
    }
    default:
        return false;
    }
}

// Reads the stack top without popping it. A value that is no string, boolean or number leaves the
// result VT_EMPTY.
void KwTakeResult(duk_context* aContext, VARIANT* aResult)
{
    if (!aResult)
        return;
    VariantInit(aResult);
    if (duk_is_string(aContext, -1)) {
        duk_size_t length = 0;
        const char* text = duk_get_lstring(aContext, -1, &length);
        // Converted and copied here because the interpreter's text is valid only while the string
        // is on its stack.
        std::u16string wide = KwToUtf16(text, length);
        aResult->vt = VT_BSTR;
        aResult->bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    } else if (duk_is_boolean(aContext, -1)) {
        aResult->vt = VT_BOOL;
        aResult->boolVal = duk_get_boolean(aContext, -1) ? VARIANT_TRUE : VARIANT_FALSE;
    } else if (duk_is_number(aContext, -1)) {
        double number = duk_get_number(aContext, -1);
        if (number == static_cast<double>(static_cast<LONG>(number)) && number >= -2147483648.0 &&
            number <= 2147483647.0) {
            // Whole numbers in the LONG range come here: 3.0 gives VT_I4, 3.5 gives VT_R8.
            aResult->vt = VT_I4;
            aResult->lVal = static_cast<LONG>(number);
        } else {
            aResult->vt = VT_R8;
            aResult->dblVal = number;
        }
    }
}

HRESULT CKwJScriptEngine::CallGlobal(DISPID aId, DISPPARAMS* aParams, VARIANT* aResult)
{
    if (aResult)
        VariantInit(aResult);
    if (m_bBroken || m_State == SCRIPTSTATE_CLOSED)
        return E_UNEXPECTED;
    // DISPIDs start at 1: with two names known, 1 and 2 are accepted, 0 and 3 refused.
    if (aId < 1 || static_cast<size_t>(aId) > m_Names.size())
        return DISP_E_MEMBERNOTFOUND;
    if (aParams && aParams->cNamedArgs)
        return DISP_E_BADPARAMCOUNT;
    UINT count = aParams ? aParams->cArgs : 0;
    if (count && !aParams->rgvarg)
        return E_INVALIDARG;
    duk_context* volatile context = m_pContext;
    // The ordinary exits below go back to this height, which removes the global object, the
    // function, and any arguments or result.
    duk_idx_t base = duk_get_top(context);
    duk_push_global_object(context);
    const std::string& name = m_Names[static_cast<size_t>(aId) - 1];
    // Looked up by name on each call, so a function the script has since replaced is called in its
    // new form, and a name that no longer holds a function is refused.
    duk_get_prop_lstring(context, -1, name.data(), name.size());
    if (!duk_is_function(context, -1)) {
        duk_set_top(context, base);
        return DISP_E_MEMBERNOTFOUND;
    }
    // DISPPARAMS holds arguments last first. For f(a, b, c) count is 3, and i = 0 reads rgvarg[2],
    // which is a.
    for (UINT i = 0; i < count; ++i)
        if (!KwPushVariant(context, aParams->rgvarg[count - 1 - i])) {
            duk_set_top(context, base);
            return DISP_E_TYPEMISMATCH;
        }
    m_pArena->m_deadline = GetTickCount64() + KwBudget();
    if (setjmp(m_pArena->m_abort) != 0) {
        // The stack is not reset on this path, because Abandon has already freed the heap it lives
        // in.
        Abandon();
        return DISP_E_EXCEPTION;
    }
    duk_int_t rc = duk_pcall(context, static_cast<duk_idx_t>(count));
    m_pArena->m_deadline = 0;
    if (rc == 0)
        KwTakeResult(context, aResult);
    duk_set_top(context, base);
    return rc == 0 ? S_OK : DISP_E_EXCEPTION;
}

// ---- dispatch

CKwJScriptDispatch::CKwJScriptDispatch(CKwJScriptEngine* aEngine) : m_nReference(1), m_pEngine(aEngine)
{
    static_cast<IActiveScript*>(m_pEngine)->AddRef();
}

CKwJScriptDispatch::~CKwJScriptDispatch()
{
    static_cast<IActiveScript*>(m_pEngine)->Release();
}

HRESULT CKwJScriptDispatch::QueryInterface(REFIID aIid, void** aObject)
{
    if (!aObject)
        return E_POINTER;
    *aObject = NULL;
    if (aIid != IID_IUnknown && aIid != IID_IDispatch)
        return E_NOINTERFACE;
    *aObject = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
}

ULONG CKwJScriptDispatch::Release()
{
    ULONG left = --m_nReference;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CKwJScriptDispatch::GetIDsOfNames(REFIID, LPOLESTR* aNames, UINT aCount, LCID, DISPID* aIds)
{
    if (!aNames || !aIds || aCount == 0)
        return E_INVALIDARG;
    HRESULT result = S_OK;
    // Goes on past a failed name so that later ones still get their numbers, and returns the last
    // failure. In a fresh engine, known, unknown, known gives 1, DISPID_UNKNOWN, 2 and
    // DISP_E_UNKNOWNNAME.
    for (UINT i = 0; i < aCount; ++i) {
        HRESULT hr = m_pEngine->FindName(KwToUtf8(aNames[i]), aIds[i]);
        if (FAILED(hr))
            result = hr;
    }
    return result;
}

HRESULT CKwJScriptDispatch::Invoke(DISPID aId, REFIID, LCID, WORD aFlags, DISPPARAMS* aParams, VARIANT* aResult,
                                   EXCEPINFO*, UINT*)
{
    // Only this bit is tested: a call that also sets DISPATCH_PROPERTYGET goes through, a property
    // read alone does not.
    if (!(aFlags & DISPATCH_METHOD))
        return DISP_E_MEMBERNOTFOUND;
    return m_pEngine->CallGlobal(aId, aParams, aResult);
}

} // namespace

extern "C" int KwDuktapeTimeoutCheck(void* aHeapData)
{
    return CKwJScriptEngine::TimeoutCheck(*static_cast<KwArena*>(aHeapData));
}

extern "C" double KwDuktapeDateNow(void)
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULONGLONG ticks = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    // FILETIME counts 100 ns steps from 1601, while a script's Date counts milliseconds from 1970.
    // The subtraction moves the start and the division changes the unit, dropping the fraction:
    // 15000 ticks after 1970 gives 1.
    return static_cast<double>((ticks - 116444736000000000ull) / 10000ull);
}

// On success the caller owns the engine's first reference; on failure aObject is NULL.
HRESULT KwPlatformCreateScriptEngine(REFCLSID aClass, IUnknown*& aObject)
{
    aObject = NULL;
    if (aClass != CLSID_JScript)
        return REGDB_E_CLASSNOTREG;
    CKwJScriptEngine* engine = new (std::nothrow) CKwJScriptEngine;
    if (!engine)
        return E_OUTOFMEMORY;
    if (!engine->Create()) {
        // Drops the only reference, so the destructor clears up whatever Create had made.
        engine->Release();
        return E_OUTOFMEMORY;
    }
    aObject = static_cast<IActiveScript*>(engine);
    return S_OK;
}

// Read when a run starts, so a run already under way keeps its deadline.
void KwPlatformScriptSetBudget(DWORD aMilliseconds)
{
    g_budgetMs.store(aMilliseconds);
}

DWORD KwPlatformScriptBudget()
{
    return KwBudget();
}

// Counts engines not yet destroyed. Close does not lower it, and an engine held only by a dispatch
// object still counts.
int KwPlatformScriptEngineCount()
{
    return g_engineCount.load();
}
