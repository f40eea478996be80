/*
 * Decides by text alone whether an address may be loaded, and turns a page's references into
 * addresses. The checks compare a copy with its ASCII letters lower-cased, so schemes match in any
 * case. KwWebUrlResolve does no checking of its own: it can return a javascript: address or one
 * over the length limit, so whether its result may be loaded is for KwWebUrlAllowed to say.
 */
#include "KwWebUrl.h"

namespace {

std::u16string Lower(const std::u16string& aText)
{
    std::u16string lower = aText;
    for (char16_t& c : lower)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 32);
    return lower;
}

bool StartsWith(const std::u16string& aText, const char16_t* aPrefix)
{
    return aText.rfind(aPrefix, 0) == 0;
}

} // namespace

bool KwWebUrlIsBlank(const std::u16string& aUrl)
{
    return Lower(aUrl) == u"about:blank";
}

bool KwWebUrlAllowed(const std::u16string& aUrl)
{
    if (aUrl.empty() || aUrl.size() > kKwWebMaxUrl)
        return false;
    for (char16_t c : aUrl)
        if (c <= 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
            return false;
    if (KwWebUrlIsBlank(aUrl))
        return true;
    const std::u16string lower = Lower(aUrl);
    size_t host = 0;
    if (StartsWith(lower, u"http://"))
        host = 7;
    else if (StartsWith(lower, u"https://"))
        host = 8;
    else
        return false;
    // A host must follow, and no back-slash anywhere (a UNC path in disguise).
    return host < lower.size() && lower[host] != u'/' && lower.find(u'\\') == std::u16string::npos;
}

bool KwWebUrlAllowedA(const std::string& aUrl)
{
    for (char c : aUrl)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    // Each byte is below 0x80 here, so widening it gives the same character.
    return KwWebUrlAllowed(std::u16string(aUrl.begin(), aUrl.end()));
}

std::u16string KwWebUrlResolve(const std::u16string& aBase, const std::u16string& aRef)
{
    if (aRef.empty())
        return aBase;
    const size_t colon = aRef.find(u':');
    const size_t slash = aRef.find(u'/');
    if (colon != std::u16string::npos && (slash == std::u16string::npos || colon < slash))
        return aRef; // has a scheme
    const size_t schemeEnd = aBase.find(u"://");
    if (schemeEnd == std::u16string::npos)
        return aRef;
    if (StartsWith(aRef, u"//"))
        return aBase.substr(0, schemeEnd + 1) + aRef;
    const size_t pathStart = aBase.find(u'/', schemeEnd + 3);
    const std::u16string origin = pathStart == std::u16string::npos ? aBase : aBase.substr(0, pathStart);
    if (aRef[0] == u'/')
        return origin + aRef;
    std::u16string path = pathStart == std::u16string::npos ? std::u16string(u"/") : aBase.substr(pathStart);
    if (aRef[0] == u'#') {
        const size_t hash = path.find(u'#');
        return origin + path.substr(0, hash) + aRef;
    }
    const size_t cut = path.find_first_of(u"?#");
    if (cut != std::u16string::npos)
        path.resize(cut);
    if (aRef[0] == u'?')
        return origin + path + aRef;
    // path begins with a slash, so rfind finds one: "/dir/a.html" becomes "/dir/". Each leading
    // "../" then drops one folder, here to "/", and further ones stay at the root.
    path.resize(path.rfind(u'/') + 1);
    std::u16string ref = aRef;
    while (StartsWith(ref, u"./"))
        ref.erase(0, 2);
    while (StartsWith(ref, u"../")) {
        ref.erase(0, 3);
        if (path.size() > 1) {
            path.pop_back();
            path.resize(path.rfind(u'/') + 1);
        }
    }
    return origin + path + ref;
}
