#include "proxy/KwHttpAutoConfig.h"

#include <arpa/inet.h>
#include <strings.h>

#include <cctype>
#include <cstring>
#include <string>

#include "KwLog.h"
#include "KwPlatformCodePages.h"
#include "KwUtils.h"

namespace {

bool g_bComInitialized = false;

// The helpers of the proxy auto-config convention, as this system gives them: dnsResolve answers the host itself
// and isResolvable is always true (no name is looked up while a script runs), so isInNet is false for a name.
const char kKwHelpers[] = R"JS(
function dnsDomainIs(host, domain) {
  return host.length >= domain.length && host.substring(host.length - domain.length) == domain;
}
function dnsDomainLevels(host) {
  return host.split('.').length - 1;
}
function convert_addr(ipchars) {
  var parts = ipchars.split('.');
  return (((parts[0] & 0xff) << 24) | ((parts[1] & 0xff) << 16) | ((parts[2] & 0xff) << 8) | (parts[3] & 0xff)) >>> 0;
}
function isInNet(addr, pattern, mask) {
  var groups = /^(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})$/.exec(addr);
  if (groups == null) return false;
  for (var i = 1; i <= 4; i++) if (groups[i] > 255) return false;
  var m = convert_addr(mask);
  return ((convert_addr(addr) & m) >>> 0) == ((convert_addr(pattern) & m) >>> 0);
}
function isPlainHostName(host) {
  return host.indexOf('.') < 0;
}
function dnsResolve(host) {
  return host;
}
function isResolvable(host) {
  return true;
}
function localHostOrDomainIs(host, hostdom) {
  if (isPlainHostName(host)) return hostdom.indexOf(host) == 0;
  return host == hostdom;
}
function myIpAddress() {
  return myIP ? myIP : '127.0.0.1';
}
function shExpMatch(text, pattern) {
  var expression = '^';
  for (var i = 0; i < pattern.length; i++) {
    var c = pattern.charAt(i);
    if (c == '*') expression += '.*';
    else if (c == '?') expression += '.';
    else if ('\\^$.|+()[]{}/'.indexOf(c) >= 0) expression += '\\' + c;
    else expression += c;
  }
  return new RegExp(expression + '$').test(text);
}
var kwDays = ['SUN', 'MON', 'TUE', 'WED', 'THU', 'FRI', 'SAT'];
var kwMonths = ['JAN', 'FEB', 'MAR', 'APR', 'MAY', 'JUN', 'JUL', 'AUG', 'SEP', 'OCT', 'NOV', 'DEC'];
function kwArgs(list) {
  var args = [];
  for (var i = 0; i < list.length; i++) args.push(list[i]);
  var gmt = args.length > 0 && args[args.length - 1] == 'GMT';
  if (gmt) args.pop();
  return {args: args, gmt: gmt};
}
function weekdayRange() {
  var a = kwArgs(arguments);
  if (a.args.length == 0) return false;
  var first = kwDays.indexOf(String(a.args[0]));
  var last = a.args.length > 1 ? kwDays.indexOf(String(a.args[1])) : first;
  if (first < 0 || last < 0) return false;
  var now = new Date();
  var today = a.gmt ? now.getUTCDay() : now.getDay();
  return first <= last && first <= today && today <= last;
}
function dateRange() {
  var a = kwArgs(arguments), args = a.args, n = args.length;
  var now = new Date();
  var year = a.gmt ? now.getUTCFullYear() : now.getFullYear();
  var month = a.gmt ? now.getUTCMonth() : now.getMonth();
  var day = a.gmt ? now.getUTCDate() : now.getDate();
  if (n == 0) return false;
  if (n == 1) {
    var m = kwMonths.indexOf(String(args[0]));
    if (m >= 0) return month == m;
    var v = Number(args[0]);
    return v < 32 ? day == v : year == v;
  }
  var half = Math.floor(n / 2);
  var start = [year, 0, 1, 0, 0, 0], end = [year, 11, 31, 23, 59, 59];
  var dayInFirst = false;
  function adjust(fields, value, first) {
    var m = kwMonths.indexOf(String(value));
    if (m >= 0) { fields[1] = m; return; }
    var v = Number(value);
    if (v < 32) { fields[2] = v; if (first) dayInFirst = true; } else fields[0] = v;
  }
  for (var i = 0; i < half; i++) adjust(start, args[i], true);
  for (var j = half; j < n; j++) adjust(end, args[j], false);
  if (dayInFirst && n == 2) { start[1] = month; end[1] = month; }
  function make(f) {
    return a.gmt ? new Date(Date.UTC(f[0], f[1], f[2], f[3], f[4], f[5]))
                 : new Date(f[0], f[1], f[2], f[3], f[4], f[5]);
  }
  return make(start) <= now && now <= make(end);
}
function timeRange() {
  var a = kwArgs(arguments), args = a.args, n = args.length;
  var now = new Date();
  var h = a.gmt ? now.getUTCHours() : now.getHours();
  var mi = a.gmt ? now.getUTCMinutes() : now.getMinutes();
  var s = a.gmt ? now.getUTCSeconds() : now.getSeconds();
  var t = h * 3600 + mi * 60 + s;
  for (var i = 0; i < n; i++) args[i] = Number(args[i]);
  if (n == 1) return h == args[0];
  if (n == 2) return args[0] <= h && h <= args[1];
  if (n == 4) return args[0] * 3600 + args[1] * 60 <= t && t <= args[2] * 3600 + args[3] * 60 + 59;
  if (n == 6) return args[0] * 3600 + args[1] * 60 + args[2] <= t && t <= args[3] * 3600 + args[4] * 60 + args[5];
  return false;
}
)JS";

std::u16string KwWide(const char* aText)
{
    // ANSI texts are UTF-8 here; PAC scripts and host names are ASCII in practice.
    return aText ? KwUtf8ToUtf16(aText, std::strlen(aText)) : std::u16string();
}

std::string KwNarrow(const OLECHAR* aText, UINT aLength)
{
    return KwUtf16ToUtf8(aText, aLength);
}

bool KwIsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

// ---- CVTLScriptHost

CVTLScriptHost::CVTLScriptHost(const char* aItemName, HWND aWindow)
    : m_pEngine(NULL), m_pParser(NULL), m_nReference(0), m_pszItemName(NULL), m_hWnd(aWindow)
{
    if (aItemName) {
        m_pszItemName = new (std::nothrow) char[std::strlen(aItemName) + 1];
        if (m_pszItemName)
            std::strcpy(m_pszItemName, aItemName);
    }
}

CVTLScriptHost::~CVTLScriptHost()
{
    delete[] m_pszItemName;
    StopScript();
    if (m_pParser)
        m_pParser->Release();
    if (m_pEngine) {
        m_pEngine->Close();
        m_pEngine->Release();
    }
}

HRESULT CVTLScriptHost::QueryInterface(REFIID aIid, void** aObject)
{
    if (!aObject)
        return E_POINTER;
    *aObject = NULL;
    if (aIid == IID_IUnknown || aIid == IID_IActiveScriptSite)
        *aObject = static_cast<IActiveScriptSite*>(this);
    else if (aIid == IID_IActiveScriptSiteWindow)
        *aObject = static_cast<IActiveScriptSiteWindow*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG CVTLScriptHost::AddRef()
{
    return ++m_nReference;
}

ULONG CVTLScriptHost::Release()
{
    ULONG nLeft = --m_nReference;
    if (nLeft == 0)
        delete this;
    return nLeft;
}

HRESULT CVTLScriptHost::GetItemInfo(LPCOLESTR, DWORD, IUnknown** aItem, void** aTypeInfo)
{
    if (aItem)
        *aItem = NULL;
    if (aTypeInfo)
        *aTypeInfo = NULL;
    return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT CVTLScriptHost::GetWindow(HWND* aWindow)
{
    if (!aWindow || !m_hWnd)
        return E_FAIL;
    *aWindow = m_hWnd;
    return S_OK;
}

HRESULT CVTLScriptHost::CreateJScriptEngine()
{
    if (m_pEngine)
        return 1;
    return CreateEngine(CLSID_JScript);
}

HRESULT CVTLScriptHost::CreateEngine(REFCLSID aClass)
{
    if (!g_bComInitialized) {
        CoInitialize(NULL);
        g_bComInitialized = true;
    }
    HRESULT hr =
        CoCreateInstance(aClass, NULL, CLSCTX_INPROC_SERVER, IID_IActiveScript, reinterpret_cast<void**>(&m_pEngine));
    if (FAILED(hr)) {
        KW_ERROR_TRACE_THIS("CVTLScriptHost::CreateEngine, CoCreateInstance() failed! hr=" << hr);
        return hr;
    }
    hr = m_pEngine->QueryInterface(IID_IActiveScriptParse, reinterpret_cast<void**>(&m_pParser));
    if (FAILED(hr)) {
        KW_ERROR_TRACE_THIS("CVTLScriptHost::CreateEngine, QueryInterface() failed! hr=" << hr);
        m_pEngine->Release();
        m_pEngine = NULL;
        return hr;
    }
    hr = m_pEngine->SetScriptSite(this);
    if (FAILED(hr)) {
        KW_ERROR_TRACE_THIS("CVTLScriptHost::CreateEngine, SetScriptSite() failed! hr=" << hr);
        return hr;
    }
    m_pEngine->SetScriptState(SCRIPTSTATE_INITIALIZED);
    hr = m_pParser->InitNew();
    if (FAILED(hr)) {
        KW_ERROR_TRACE_THIS("CVTLScriptHost::CreateEngine, InitNew() failed! hr=" << hr);
        return hr;
    }
    hr = m_pEngine->SetScriptState(SCRIPTSTATE_STARTED);
    if (FAILED(hr))
        KW_ERROR_TRACE_THIS("CVTLScriptHost::CreateEngine, SetScriptState() failed! hr=" << hr);
    return hr;
}

HRESULT CVTLScriptHost::ParseScript(const char* aCode)
{
    if (!aCode)
        return 1;
    if (!m_pParser)
        return E_UNEXPECTED;
    std::u16string code = KwWide(aCode);
    HRESULT hr = m_pParser->ParseScriptText(code.c_str(), NULL, NULL, NULL, 0, 0, 0, NULL, NULL);
    if (FAILED(hr))
        KW_ERROR_TRACE_THIS("CVTLScriptHost::ParseScript, ParseScriptText() failed!hr=" << hr << " lpszCode=" << aCode);
    return hr;
}

HRESULT CVTLScriptHost::RunScript()
{
    if (!m_pEngine)
        return 1;
    HRESULT hr = m_pEngine->SetScriptState(SCRIPTSTATE_CONNECTED);
    if (FAILED(hr))
        KW_ERROR_TRACE_THIS("CVTLScriptHost::RunScript, SetScriptState() failed!hr=" << hr);
    return hr;
}

HRESULT CVTLScriptHost::StopScript()
{
    if (!m_pEngine)
        return 1;
    SCRIPTSTATE state = SCRIPTSTATE_UNINITIALIZED;
    m_pEngine->GetScriptState(&state);
    if (state != SCRIPTSTATE_CONNECTED)
        return S_OK; // nothing runs that could be stopped
    HRESULT hr = m_pEngine->SetScriptState(SCRIPTSTATE_DISCONNECTED);
    if (FAILED(hr))
        KW_ERROR_TRACE_THIS("CVTLScriptHost::StopScript, SetScriptState() failed!hr=" << hr);
    return hr;
}

void CVTLScriptHost::CloseEngine()
{
    StopScript();
    if (m_pEngine)
        m_pEngine->Close();
}

HRESULT CVTLScriptHost::CallFunction(const char* aName, DISPPARAMS& aParams, VARIANT& aResult)
{
    if (!m_pEngine)
        return 1;
    IDispatch* pDispatch = NULL;
    HRESULT hr = m_pEngine->GetScriptDispatch(NULL, &pDispatch);
    if (FAILED(hr))
        return hr;
    std::u16string name = KwWide(aName);
    LPOLESTR names[] = {&name[0]};
    DISPID id = 0;
    hr = pDispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id);
    if (SUCCEEDED(hr))
        hr = pDispatch->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &aParams, &aResult, NULL, NULL);
    pDispatch->Release();
    return hr;
}

// ---- CVTLAutoConfigJSParser

CVTLAutoConfigJSParser::CVTLAutoConfigJSParser() : m_pHost(NULL), m_bInited(0), m_bLoaded(0) {}

CVTLAutoConfigJSParser::~CVTLAutoConfigJSParser()
{
    if (m_pHost) {
        m_pHost->CloseEngine();
        m_pHost->Release();
    }
}

const char* CVTLAutoConfigJSParser::HelperScript()
{
    return kKwHelpers;
}

int CVTLAutoConfigJSParser::Init()
{
    if (m_bInited)
        return m_pHost ? 0 : -1;
    m_bInited = 1;
    m_pHost = new (std::nothrow) CVTLScriptHost("VTL_http_client_js_parser", NULL);
    if (!m_pHost)
        return -1;
    m_pHost->AddRef();
    if (FAILED(m_pHost->CreateJScriptEngine())) {
        m_pHost->CloseEngine();
        m_pHost->Release();
        m_pHost = NULL;
        return -1;
    }
    return 0;
}

int CVTLAutoConfigJSParser::LoadScript(const char* aScript)
{
    if (!aScript || !m_pHost)
        return -1;
    if (m_bLoaded)
        return 0;
    DWORD dwAddress = KwGetLocalIP();
    char szAddress[INET_ADDRSTRLEN] = "127.0.0.1";
    if (dwAddress) {
        in_addr address;
        address.s_addr = dwAddress;
        inet_ntop(AF_INET, &address, szAddress, sizeof(szAddress));
    }
    std::string strPrelude = std::string("var myIP = \"") + szAddress + "\";\n" + kKwHelpers + "\n";
    if (FAILED(m_pHost->ParseScript(strPrelude.c_str())) || FAILED(m_pHost->ParseScript(aScript)) ||
        FAILED(m_pHost->RunScript()))
        return -1;
    m_bLoaded = 1;
    return 0;
}

int CVTLAutoConfigJSParser::FindProxyFromURL(const char* aUrl, const char* aHost, char*& aOut)
{
    aOut = NULL;
    if (!m_pHost || !aUrl || !aHost)
        return -1;
    std::u16string url = KwWide(aUrl);
    std::u16string host = KwWide(aHost);
    VARIANT args[2];
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    args[0].vt = VT_BSTR; // the last argument first
    args[0].bstrVal = SysAllocStringLen(host.data(), static_cast<UINT>(host.size()));
    args[1].vt = VT_BSTR;
    args[1].bstrVal = SysAllocStringLen(url.data(), static_cast<UINT>(url.size()));
    DISPPARAMS params = {args, NULL, 2, 0};
    VARIANT result;
    VariantInit(&result);
    HRESULT hr = m_pHost->CallFunction("FindProxyForURL", params, result);
    VariantClear(&args[0]);
    VariantClear(&args[1]);
    if (FAILED(hr) || hr == 1) {
        KW_ERROR_TRACE_THIS("CVTLAutoConfigJSParser::FindProxyFromURL, CallFunction() failed!  hr="
                            << hr << " url=" << aUrl << " host=" << aHost);
        VariantClear(&result);
        return -1;
    }
    std::string strAnswer = result.vt == VT_BSTR ? KwNarrow(result.bstrVal, SysStringLen(result.bstrVal)) : "";
    VariantClear(&result);
    aOut = new (std::nothrow) char[strAnswer.size() + 1];
    if (!aOut)
        return -1;
    std::memcpy(aOut, strAnswer.c_str(), strAnswer.size() + 1);
    return 0;
}

// ---- CPacResultAnaly

CPacResultAnaly::CPacResultAnaly(const char* aResult) : m_pszResult(NULL), m_pCursor(NULL)
{
    size_t nLength = aResult ? std::strlen(aResult) : 0;
    m_pszResult = new (std::nothrow) char[nLength + 1];
    if (m_pszResult) {
        if (nLength)
            std::memcpy(m_pszResult, aResult, nLength);
        m_pszResult[nLength] = 0;
    }
    m_pCursor = m_pszResult;
}

CPacResultAnaly::~CPacResultAnaly()
{
    delete[] m_pszResult;
}

int CPacResultAnaly::GetAProxy(CKwString& aEntry, int& aType)
{
    if (!m_pCursor)
        return 0;
    for (;;) {
        while (*m_pCursor && (KwIsSpace(*m_pCursor) || *m_pCursor == ';'))
            ++m_pCursor;
        if (!*m_pCursor)
            return 0;
        const char* pBegin = m_pCursor;
        const char* pEnd = std::strchr(pBegin, ';');
        if (!pEnd)
            pEnd = pBegin + std::strlen(pBegin);
        m_pCursor = pEnd;
        size_t nLength = pEnd - pBegin;
        if (nLength >= 6 && ::strncasecmp(pBegin, "DIRECT", 6) == 0) {
            const char* p = pBegin + 6;
            while (p < pEnd && KwIsSpace(*p))
                ++p;
            if (p == pEnd) {
                KW_INFO_TRACE_THIS("CPacResultAnaly::GetAProxy, got \"DIRECT\"...");
                aEntry.clear();
                aType = 1;
                return 1;
            }
            continue;
        }
        if (nLength > 5 && (::strncasecmp(pBegin, "PROXY", 5) == 0 || ::strncasecmp(pBegin, "SOCKS", 5) == 0) &&
            KwIsSpace(pBegin[5])) {
            int nType = ::strncasecmp(pBegin, "PROXY", 5) == 0 ? 1 : 3;
            const char* p = pBegin + 5;
            while (p < pEnd && KwIsSpace(*p))
                ++p;
            if (p < pEnd) {
                aEntry.assign(p, pEnd - p);
                aType = nType;
                return 1;
            }
        }
    }
}
