/*
 * Holds the known HTTP names and maps any spelling of them to one shared text. The list's
 * constructor sorts the predefined texts into buckets by length; ResolveAtom trims a name,
 * searches the bucket of its length and returns an atom with the table's own pointer. That pointer
 * is what makes it equal to the static atom of the same name. Names not in the table get a text of
 * their own and are compared by content.
 */
#include "http/KwHttpAtomList.h"

#include <strings.h>

#include <cstring>

#include "KwDebug.h"
#include "KwLog.h"

// These objects are constant-initialized through the constexpr constructor, so they are ready
// before the dynamic initializers of other files run. A new name needs its declaration, a
// definition here and an entry in the table of CreateAtomTable. No text may repeat another, even
// in different case, because a lookup returns the first match.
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
// The canonical spelling is "Etag", and get() returns just that. A peer's "ETag" or "etag"
// resolves to this atom all the same, since lookups ignore case.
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
// Methods share the table with header names. Their texts are upper case because HTTP methods are
// case-sensitive on the wire, yet a lookup of "get" still returns "GET".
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
    // The text pointer refers into the shared string, so the string must be stored first. Copies
    // of the atom share that constant string, which keeps the pointer valid until the last copy is
    // gone and lets copies compare equal by pointer alone.
    atom.m_pUnlisted = std::make_shared<const CKwString>(aName);
    atom.m_pszText = atom.m_pUnlisted->c_str();
    return atom;
}

bool CKwHttpAtom::EqualUnlisted(const CKwHttpAtom& aOther) const
{
    // Both atoms must be unlisted, which operator== checks before calling. The sizes are compared
    // first because strncasecmp looks at no more than the given length: without that, "X-A" would
    // equal "X-AB".
    return m_pUnlisted->size() == aOther.m_pUnlisted->size() &&
           ::strncasecmp(m_pszText, aOther.m_pszText, m_pUnlisted->size()) == 0;
}

namespace {

// ASCII letters compared without regard to case, every other byte as it is.
bool KwSameNameIgnoringCase(const char* aLeft, const char* aRight, size_t aLength)
{
    for (size_t i = 0; i < aLength; ++i) {
        unsigned char l = (unsigned char)aLeft[i];
        unsigned char r = (unsigned char)aRight[i];
        if (l != r) {
            // Setting bit 0x20 maps upper case to lower: 'K' (0x4B) and 'k' (0x6B) both give 0x6B
            // and match. The range test limits this to letters, since other pairs differ in the
            // same bit: '[' (0x5B) and '{' (0x7B) also become equal but are different bytes.
            if ((l | 0x20) != (r | 0x20) || (l | 0x20) < 'a' || (l | 0x20) > 'z')
                return false;
        }
    }
    return true;
}

} // namespace

CKwHttpAtomList* CKwHttpAtomList::Instance()
{
    return CKwSingletonT<CKwHttpAtomList>::Instance();
}

CKwHttpAtomList::CKwHttpAtomList() : m_bTableFilled(0)
{
    KW_INFO_TRACE_THIS("CKwHttpAtomList::CKwHttpAtomList");
    // Filling the table in the constructor means that no caller of Instance can see it half built.
    CreateAtomTable();
}

CKwHttpAtomList::~CKwHttpAtomList() {}

void CKwHttpAtomList::CreateAtomTable()
{
    // A second run would push every text into its bucket again.
    if (m_bTableFilled)
        return;
    // A static atom missing from this array would never be found: its name would resolve to an
    // unlisted atom, which does not equal the static one.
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
    for (const CKwHttpAtom* pAtom : s_Predefined) {
        size_t nLength = ::strlen(pAtom->get());
        // The array has 33 buckets, so length 32 is still a valid index. The longest text now,
        // "Content-Transfer-Encoding", has 25 bytes. A longer one than 32 would be left out here
        // without notice, so s_nLongestName must grow with it.
        if (nLength <= s_nLongestName)
            m_Atoms[nLength].push_back(pAtom->get());
    }
    m_bTableFilled = 1;
}

CKwHttpAtom CKwHttpAtomList::ResolveAtom(const CKwString& aName, int aCreate)
{
    // Passes the stored size, so a zero byte inside the name counts as part of it instead of
    // ending it.
    return ResolveAtom(aName.data(), aName.size(), aCreate);
}

CKwHttpAtom CKwHttpAtomList::ResolveAtom(const char* aName, size_t aLength, int aCreate)
{
    // Trims by moving two indexes, without copying. For "  host " (7 bytes) nBegin becomes 2 and
    // nEnd 6, leaving 4 bytes that match "Host". Tabs are not trimmed and stay in the name. The
    // bytes need no terminating zero.
    size_t nBegin = 0;
    while (nBegin < aLength && aName[nBegin] == ' ')
        ++nBegin;
    size_t nEnd = aLength;
    while (nEnd > nBegin && aName[nEnd - 1] == ' ')
        --nEnd;
    // Catches names with nothing left after trimming. With length 0 neither loop reads aName.
    KW_ASSERTE_RETURN(nEnd > nBegin, CKwHttpAtom());

    // The table is only read after the constructor filled it, so no lock is needed here. A zero byte never
    // matches, so a longer name cannot pass for a table name.
    const char* pName = aName + nBegin;
    size_t nLength = nEnd - nBegin;
    // Checked before indexing, because the length comes from the caller. A four-byte name is
    // compared only with "Date", "Etag", "Host" and the others of that length; anything over 32
    // bytes goes straight to the unlisted case.
    if (nLength <= s_nLongestName) {
        for (const char* pText : m_Atoms[nLength]) {
            // The atom is built from the table's pointer, not from the caller's bytes, so it
            // equals the predefined atom and does not depend on the caller's buffer.
            if (KwSameNameIgnoringCase(pName, pText, nLength))
                return CKwHttpAtom(pText);
        }
    }
    if (!aCreate)
        return CKwHttpAtom();
    // Copies the trimmed name in the spelling it came with. The copy belongs to the atom and is
    // not entered in the table, so resolving the same name twice gives two texts that
    // EqualUnlisted has to match.
    return CKwHttpAtom::MakeUnlisted(CKwString(pName, nLength));
}
