#include "KwHttpAtomList.h"

#include <strings.h>

#include "KwDebug.h"
#include "KwLog.h"

const CKwHttpAtom CKwHttpAtomList::Accept("Accept");
const CKwHttpAtom CKwHttpAtomList::Accept_Charset("Accept-Charset");
const CKwHttpAtom CKwHttpAtomList::Accept_Encoding("Accept-Encoding");
const CKwHttpAtom CKwHttpAtomList::Accept_Language("Accept-Language");
const CKwHttpAtom CKwHttpAtomList::Accept_Ranges("Accept-Ranges");
const CKwHttpAtom CKwHttpAtomList::Age("Age");
const CKwHttpAtom CKwHttpAtomList::Allow("Allow");
const CKwHttpAtom CKwHttpAtomList::Authentication("Authentication");
const CKwHttpAtom CKwHttpAtomList::Authorization("Authorization");
const CKwHttpAtom CKwHttpAtomList::Cache_Control("Cache-Control");
const CKwHttpAtom CKwHttpAtomList::Connection("Connection");
const CKwHttpAtom CKwHttpAtomList::Content_Base("Content-Base");
const CKwHttpAtom CKwHttpAtomList::Content_Encoding("Content-Encoding");
const CKwHttpAtom CKwHttpAtomList::Content_Language("Content-Language");
const CKwHttpAtom CKwHttpAtomList::Content_Length("Content-Length");
const CKwHttpAtom CKwHttpAtomList::Content_Location("Content-Location");
const CKwHttpAtom CKwHttpAtomList::Content_MD5("Content-MD5");
const CKwHttpAtom CKwHttpAtomList::Content_Range("Content-Range");
const CKwHttpAtom CKwHttpAtomList::Content_Transfer_Encoding("Content-Transfer-Encoding");
const CKwHttpAtom CKwHttpAtomList::Content_Type("Content-Type");
const CKwHttpAtom CKwHttpAtomList::Date("Date");
const CKwHttpAtom CKwHttpAtomList::Derived_From("Derived-From");
const CKwHttpAtom CKwHttpAtomList::ETag("Etag");
const CKwHttpAtom CKwHttpAtomList::Expect("Expect");
const CKwHttpAtom CKwHttpAtomList::Expires("Expires");
const CKwHttpAtom CKwHttpAtomList::From("From");
const CKwHttpAtom CKwHttpAtomList::Forwarded("Forwarded");
const CKwHttpAtom CKwHttpAtomList::Host("Host");
const CKwHttpAtom CKwHttpAtomList::If_Match("If-Match");
const CKwHttpAtom CKwHttpAtomList::If_Match_Any("If-Match-Any");
const CKwHttpAtom CKwHttpAtomList::If_Modified_Since("If-Modified-Since");
const CKwHttpAtom CKwHttpAtomList::If_None_Match("If-None-Match");
const CKwHttpAtom CKwHttpAtomList::If_None_Match_Any("If-None-Match-Any");
const CKwHttpAtom CKwHttpAtomList::If_Range("If-Range");
const CKwHttpAtom CKwHttpAtomList::If_Unmodified_Since("If-Unmodified-Since");
const CKwHttpAtom CKwHttpAtomList::Keep_Alive("Keep-Alive");
const CKwHttpAtom CKwHttpAtomList::Last_Modified("Last-Modified");
const CKwHttpAtom CKwHttpAtomList::Link("Link");
const CKwHttpAtom CKwHttpAtomList::Location("Location");
const CKwHttpAtom CKwHttpAtomList::Max_Forwards("Max-Forwards");
const CKwHttpAtom CKwHttpAtomList::Message_Id("Message-Id");
const CKwHttpAtom CKwHttpAtomList::Mime("Mime");
const CKwHttpAtom CKwHttpAtomList::Pragma("Pragma");
const CKwHttpAtom CKwHttpAtomList::Vary("Vary");
const CKwHttpAtom CKwHttpAtomList::Proxy_Authenticate("Proxy-Authenticate");
const CKwHttpAtom CKwHttpAtomList::Proxy_Authorization("Proxy-Authorization");
const CKwHttpAtom CKwHttpAtomList::Proxy_Connection("Proxy-Connection");
const CKwHttpAtom CKwHttpAtomList::Range("Range");
const CKwHttpAtom CKwHttpAtomList::Referer("Referer");
const CKwHttpAtom CKwHttpAtomList::Retry_After("Retry-After");
const CKwHttpAtom CKwHttpAtomList::Server("Server");
const CKwHttpAtom CKwHttpAtomList::TE("TE");
const CKwHttpAtom CKwHttpAtomList::Title("Title");
const CKwHttpAtom CKwHttpAtomList::Trailer("Trailer");
const CKwHttpAtom CKwHttpAtomList::Transfer_Encoding("Transfer-Encoding");
const CKwHttpAtom CKwHttpAtomList::Upgrade("Upgrade");
const CKwHttpAtom CKwHttpAtomList::URI("URI");
const CKwHttpAtom CKwHttpAtomList::User_Agent("User-Agent");
const CKwHttpAtom CKwHttpAtomList::Version("Version");
const CKwHttpAtom CKwHttpAtomList::Warning("Warning");
const CKwHttpAtom CKwHttpAtomList::WWW_Authenticate("WWW-Authenticate");
const CKwHttpAtom CKwHttpAtomList::Set_Cookie("Set-Cookie");
const CKwHttpAtom CKwHttpAtomList::Cookie("Cookie");
const CKwHttpAtom CKwHttpAtomList::Content_Disposition("Content-Disposition");
const CKwHttpAtom CKwHttpAtomList::Options("OPTIONS");
const CKwHttpAtom CKwHttpAtomList::Head("HEAD");
const CKwHttpAtom CKwHttpAtomList::Post("POST");
const CKwHttpAtom CKwHttpAtomList::Put("PUT");
const CKwHttpAtom CKwHttpAtomList::Get("GET");
const CKwHttpAtom CKwHttpAtomList::Index("INDEX");
const CKwHttpAtom CKwHttpAtomList::Delete("DELETE");
const CKwHttpAtom CKwHttpAtomList::Trace("TRACE");
const CKwHttpAtom CKwHttpAtomList::Connect("CONNECT");
const CKwHttpAtom CKwHttpAtomList::M_Post("M-POST");

CKwHttpAtom CKwHttpAtom::MakeUnlisted(const CKwString& aName)
{
    CKwHttpAtom atom;
    atom.m_pUnlisted = std::make_shared<const CKwString>(aName);
    atom.m_pszText = atom.m_pUnlisted->c_str();
    return atom;
}

bool CKwHttpAtom::operator==(const CKwHttpAtom& aOther) const
{
    if (m_pszText == aOther.m_pszText)
        return true;
    if (!m_pUnlisted || !aOther.m_pUnlisted)
        return false;
    return ::strcasecmp(m_pszText, aOther.m_pszText) == 0;
}

bool CKwHttpAtomList::CKwCaseLess::operator()(const char* aLeft, const char* aRight) const
{
    return ::strcasecmp(aLeft, aRight) < 0;
}

CKwHttpAtomList* CKwHttpAtomList::Instance()
{
    return CKwSingletonT<CKwHttpAtomList>::Instance();
}

CKwHttpAtomList::CKwHttpAtomList() : m_bTableFilled(0)
{
    KW_INFO_TRACE_THIS("CKwHttpAtomList::CKwHttpAtomList");
    CreateAtomTable();
}

CKwHttpAtomList::~CKwHttpAtomList() {}

void CKwHttpAtomList::CreateAtomTable()
{
    if (m_bTableFilled)
        return;
    static const CKwHttpAtom* const s_Predefined[] = {
        &Accept,
        &Accept_Charset,
        &Accept_Encoding,
        &Accept_Language,
        &Accept_Ranges,
        &Age,
        &Allow,
        &Authentication,
        &Authorization,
        &Cache_Control,
        &Connection,
        &Content_Base,
        &Content_Encoding,
        &Content_Language,
        &Content_Length,
        &Content_Location,
        &Content_MD5,
        &Content_Range,
        &Content_Transfer_Encoding,
        &Content_Type,
        &Date,
        &Derived_From,
        &ETag,
        &Expect,
        &Expires,
        &From,
        &Forwarded,
        &Host,
        &If_Match,
        &If_Match_Any,
        &If_Modified_Since,
        &If_None_Match,
        &If_None_Match_Any,
        &If_Range,
        &If_Unmodified_Since,
        &Keep_Alive,
        &Last_Modified,
        &Link,
        &Location,
        &Max_Forwards,
        &Message_Id,
        &Mime,
        &Pragma,
        &Vary,
        &Proxy_Authenticate,
        &Proxy_Authorization,
        &Proxy_Connection,
        &Range,
        &Referer,
        &Retry_After,
        &Server,
        &TE,
        &Title,
        &Trailer,
        &Transfer_Encoding,
        &Upgrade,
        &URI,
        &User_Agent,
        &Version,
        &Warning,
        &WWW_Authenticate,
        &Set_Cookie,
        &Cookie,
        &Content_Disposition,
        &Options,
        &Head,
        &Post,
        &Put,
        &Get,
        &Index,
        &Delete,
        &Trace,
        &Connect,
        &M_Post,
    };
    for (const CKwHttpAtom* pAtom : s_Predefined)
        m_setAtoms.insert(pAtom->get());
    m_bTableFilled = 1;
}

CKwHttpAtom CKwHttpAtomList::ResolveAtom(const CKwString& aName, int aCreate)
{
    CKwString::size_type nBegin = aName.find_first_not_of(' ');
    CKwString::size_type nEnd = aName.find_last_not_of(' ');
    CKwString strValue;
    if (nBegin != CKwString::npos)
        strValue = aName.substr(nBegin, nEnd - nBegin + 1);
    KW_ASSERTE_RETURN(!strValue.empty(), CKwHttpAtom());

    // The table is only read after the constructor filled it, so no lock is needed here. A name with a zero
    // byte is never a table name, whatever its first part says.
    if (strValue.find('\0') == CKwString::npos) {
        auto it = m_setAtoms.find(strValue.c_str());
        if (it != m_setAtoms.end())
            return CKwHttpAtom(*it);
    }
    if (!aCreate)
        return CKwHttpAtom();
    return CKwHttpAtom::MakeUnlisted(strValue);
}
