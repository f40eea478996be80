#include "KwPlatformActiveScript.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "KwPlatformClock.h"

namespace {

std::u16string Wide(const std::string& aText)
{
    return std::u16string(aText.begin(), aText.end());
}

class CKwTestSite : public IActiveScriptSite
{
public:
    HRESULT QueryInterface(REFIID aIid, void** aObject) override
    {
        *aObject = NULL;
        if (aIid != IID_IUnknown && aIid != IID_IActiveScriptSite)
            return E_NOINTERFACE;
        *aObject = this;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_nReference; }
    ULONG Release() override { return --m_nReference; } // lives on the test's stack
    HRESULT GetLCID(LCID*) override { return E_NOTIMPL; }
    HRESULT GetItemInfo(LPCOLESTR, DWORD, IUnknown**, void**) override { return TYPE_E_ELEMENTNOTFOUND; }
    HRESULT GetDocVersionString(BSTR*) override { return E_NOTIMPL; }
    HRESULT OnScriptTerminate(const VARIANT*, const EXCEPINFO*) override { return S_OK; }
    HRESULT OnStateChange(SCRIPTSTATE aState) override
    {
        m_LastState = aState;
        return S_OK;
    }
    HRESULT OnScriptError(IUnknown*) override { return S_OK; }
    HRESULT OnEnterScript() override { return S_OK; }
    HRESULT OnLeaveScript() override { return S_OK; }

    ULONG m_nReference = 1;
    SCRIPTSTATE m_LastState = SCRIPTSTATE_UNINITIALIZED;
};

// An engine made the way a host makes one: created, site set, initialised, started.
struct KwEngine
{
    KwEngine()
    {
        EXPECT_EQ(CoCreateInstance(CLSID_JScript, NULL, CLSCTX_INPROC_SERVER, IID_IActiveScript,
                                   reinterpret_cast<void**>(&m_pScript)),
                  S_OK);
        EXPECT_EQ(m_pScript->QueryInterface(IID_IActiveScriptParse, reinterpret_cast<void**>(&m_pParse)), S_OK);
        EXPECT_EQ(m_pScript->SetScriptSite(&m_Site), S_OK);
        m_pScript->SetScriptState(SCRIPTSTATE_INITIALIZED);
        EXPECT_EQ(m_pParse->InitNew(), S_OK);
        EXPECT_EQ(m_pScript->SetScriptState(SCRIPTSTATE_STARTED), S_OK);
    }
    ~KwEngine()
    {
        m_pParse->Release();
        m_pScript->Release();
        EXPECT_EQ(m_Site.m_nReference, 1u) << "the engine lets its site go";
    }
    HRESULT Parse(const std::string& aCode)
    {
        std::u16string code = Wide(aCode);
        return m_pParse->ParseScriptText(code.c_str(), NULL, NULL, NULL, 0, 0, 0, NULL, NULL);
    }
    // Calls a global function with text arguments (in the order written); the result as text.
    HRESULT Call(const std::string& aName, const std::vector<std::string>& aArgs, VARIANT& aResult)
    {
        IDispatch* dispatch = NULL;
        HRESULT hr = m_pScript->GetScriptDispatch(NULL, &dispatch);
        if (FAILED(hr))
            return hr;
        std::u16string name = Wide(aName);
        LPOLESTR names[] = {&name[0]};
        DISPID id = 0;
        hr = dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id);
        if (SUCCEEDED(hr)) {
            std::vector<VARIANT> args(aArgs.size());
            for (size_t i = 0; i < aArgs.size(); ++i) {
                VARIANT& arg = args[aArgs.size() - 1 - i];
                VariantInit(&arg);
                arg.vt = VT_BSTR;
                std::u16string text = Wide(aArgs[i]);
                arg.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
            }
            DISPPARAMS params = {args.data(), NULL, static_cast<UINT>(args.size()), 0};
            hr = dispatch->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &params, &aResult, NULL, NULL);
            for (VARIANT& arg : args)
                VariantClear(&arg);
        }
        dispatch->Release();
        return hr;
    }
    std::string CallText(const std::string& aName, const std::vector<std::string>& aArgs)
    {
        VARIANT result;
        VariantInit(&result);
        HRESULT hr = Call(aName, aArgs, result);
        std::string text = "hr=" + std::to_string(hr);
        if (SUCCEEDED(hr) && result.vt == VT_BSTR)
            text = std::string(result.bstrVal, result.bstrVal + SysStringLen(result.bstrVal));
        VariantClear(&result);
        return text;
    }

    CKwTestSite m_Site;
    IActiveScript* m_pScript = NULL;
    IActiveScriptParse* m_pParse = NULL;
};

TEST(KwPlatformActiveScriptTest, HostCallsAGlobalFunctionWithItsArgumentsInOrder)
{
    KwEngine engine;
    EXPECT_EQ(engine.m_Site.m_LastState, SCRIPTSTATE_STARTED);
    ASSERT_EQ(engine.Parse("var prefix = 'P:';"), S_OK);
    ASSERT_EQ(engine.Parse("function FindProxyForURL(url, host) { return prefix + url + '|' + host; }"), S_OK);
    ASSERT_EQ(engine.m_pScript->SetScriptState(SCRIPTSTATE_CONNECTED), S_OK);
    EXPECT_EQ(engine.CallText("FindProxyForURL", {"http://a.example", "a.example"}), "P:http://a.example|a.example");

    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(engine.Call("missing", {}, result), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(engine.Parse("function ("), OLESCRIPT_E_SYNTAX);
    EXPECT_EQ(engine.Parse("throw new Error('x');"), DISP_E_EXCEPTION);
    ASSERT_EQ(engine.Parse("function thrower() { throw 1; } function num() { return 7; }"), S_OK);
    EXPECT_EQ(engine.Call("thrower", {}, result), DISP_E_EXCEPTION);
    ASSERT_EQ(engine.Call("num", {}, result), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 7);
    EXPECT_EQ(engine.CallText("FindProxyForURL", {"u", "h"}), "P:u|h") << "an error leaves the engine usable";
}

TEST(KwPlatformActiveScriptTest, ScriptSeesOnlyTheLanguagesOwnObjects)
{
    KwEngine engine;
    ASSERT_EQ(engine.Parse("function kinds() { return [typeof Duktape, typeof require, typeof print, typeof alert,"
                           " typeof CBOR, typeof TextDecoder, typeof performance, typeof Math, typeof RegExp,"
                           " typeof Date].join(','); }"),
              S_OK);
    EXPECT_EQ(engine.CallText("kinds", {}),
              "undefined,undefined,undefined,undefined,undefined,undefined,undefined,object,function,function");
}

TEST(KwPlatformActiveScriptTest, DateReadsTheStandInsWallClock)
{
    KwEngine engine;
    ASSERT_EQ(engine.Parse("function year() { return '' + new Date().getUTCFullYear(); }"), S_OK);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    SYSTEMTIME utc;
    FileTimeToSystemTime(&now, &utc);
    int before = std::stoi(engine.CallText("year", {}));
    KwPlatformWallClockShift(-40LL * 366 * 24 * 3600 * 1000);
    int after = std::stoi(engine.CallText("year", {}));
    KwPlatformWallClockShift(40LL * 366 * 24 * 3600 * 1000);
    EXPECT_EQ(before, utc.wYear);
    EXPECT_EQ(after, before - 40);
}

// A script that never ends, even when it catches what stops it, is stopped once the budget has passed on the
// virtual clock; the engine is then closed for good and gives everything back.
TEST(KwPlatformActiveScriptTest, LoopingScriptIsStoppedAtTheBudget)
{
    KwPlatformScriptSetBudget(2000);
    EXPECT_EQ(KwPlatformScriptBudget(), 2000u);
    KwEngine engine;
    ASSERT_EQ(engine.Parse("function spin() { for (;;) { try { for (;;) {} } catch (e) {} } }"), S_OK);
    std::atomic<bool> done{false};
    HRESULT hr = S_OK;
    std::thread runner([&]() {
        VARIANT result;
        VariantInit(&result);
        hr = engine.Call("spin", {}, result);
        done = true;
    });
    KwPlatformClockAdvance(1000);
    for (int i = 0; i < 50 && !done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_FALSE(done) << "half the budget does not stop it";
    KwPlatformClockAdvance(1100);
    runner.join();
    EXPECT_EQ(hr, DISP_E_EXCEPTION);
    EXPECT_EQ(engine.Parse("var x = 1;"), E_UNEXPECTED);
    IDispatch* dispatch = NULL;
    EXPECT_EQ(engine.m_pScript->GetScriptDispatch(NULL, &dispatch), E_UNEXPECTED);
}

TEST(KwPlatformActiveScriptTest, GlobalCodeThatLoopsFailsItsParse)
{
    KwPlatformScriptSetBudget(1);
    KwEngine engine;
    EXPECT_EQ(engine.Parse("while (true) {}"), DISP_E_EXCEPTION);
    KwPlatformScriptSetBudget(0);
}

TEST(KwPlatformActiveScriptTest, MemoryOfAScriptIsBounded)
{
    KwEngine engine;
    EXPECT_EQ(engine.Parse("var s = 'x'; for (;;) s = s + s;"), DISP_E_EXCEPTION);
    EXPECT_EQ(engine.Parse("var small = 1;"), S_OK) << "an out-of-memory error is an ordinary script error";
}

TEST(KwPlatformActiveScriptTest, OnlyTheScriptEngineCanBeCreated)
{
    IUnknown* object = NULL;
    const CLSID other = {0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
    EXPECT_EQ(CoCreateInstance(other, NULL, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object)),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(
        CoCreateInstance(CLSID_JScript, NULL, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&object)),
        E_NOINTERFACE);
    EXPECT_EQ(KwPlatformScriptEngineCount(), 0);

    BSTR text = SysAllocString(u"abc");
    EXPECT_EQ(SysStringLen(text), 3u);
    EXPECT_EQ(text[3], 0);
    SysFreeString(text);
    SysFreeString(NULL);
}

} // namespace
