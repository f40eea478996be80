#pragma once
// HTTP method and header names as atoms: a name is resolved once to its canonical text, and atoms are then
// compared as pointers. The 74 predefined names live in static data; a name outside them stays a text of its own
// (shared by the copies of its atom) and is never added to the process-wide table, so a peer that sends endless
// new names cannot make the table grow.
//
// Threads: ResolveAtom may be called from any thread; the table is filled once, in the list's constructor, and
// only read afterwards. Atoms are plain values.
#include <memory>
#include <vector>

#include "KwNetworkExport.h"
#include "KwString.h"
#include "KwUtilTemplates.h"

class KW_NETWORK_EXPORT CKwHttpAtom
{
public:
    constexpr CKwHttpAtom() : m_pszText(nullptr) {}
    // A predefined text of static storage.
    explicit constexpr CKwHttpAtom(const char* aStaticText) : m_pszText(aStaticText) {}

    // The canonical text; null for the null atom.
    const char* get() const { return m_pszText; }
    // A name outside the predefined table.
    static CKwHttpAtom MakeUnlisted(const CKwString& aName);

    // Predefined atoms are equal when they are the same table entry; unlisted ones when their texts are equal
    // without regard to case (a predefined name never resolves to an unlisted atom).
    bool operator==(const CKwHttpAtom& aOther) const
    {
        if (m_pszText == aOther.m_pszText)
            return true;
        return m_pUnlisted && aOther.m_pUnlisted && EqualUnlisted(aOther);
    }
    bool operator!=(const CKwHttpAtom& aOther) const { return !(*this == aOther); }

private:
    bool EqualUnlisted(const CKwHttpAtom& aOther) const;

    const char* m_pszText;
    std::shared_ptr<const CKwString> m_pUnlisted;
};

class KW_NETWORK_EXPORT CKwHttpAtomList
{
public:
    static CKwHttpAtomList* Instance();

    // The atom of the name (spaces 0x20 around it stripped, case ignored). A name outside the table gives an
    // unlisted atom when aCreate is non-zero, the null atom otherwise. An empty or all-space name is an
    // assertion and the null atom.
    CKwHttpAtom ResolveAtom(const CKwString& aName, int aCreate);
    // The same for aLength bytes at aName.
    CKwHttpAtom ResolveAtom(const char* aName, size_t aLength, int aCreate);

    // Header names.
    static const CKwHttpAtom Accept;
    static const CKwHttpAtom Accept_Charset;
    static const CKwHttpAtom Accept_Encoding;
    static const CKwHttpAtom Accept_Language;
    static const CKwHttpAtom Accept_Ranges;
    static const CKwHttpAtom Age;
    static const CKwHttpAtom Allow;
    static const CKwHttpAtom Authentication;
    static const CKwHttpAtom Authorization;
    static const CKwHttpAtom Cache_Control;
    static const CKwHttpAtom Connection;
    static const CKwHttpAtom Content_Base;
    static const CKwHttpAtom Content_Encoding;
    static const CKwHttpAtom Content_Language;
    static const CKwHttpAtom Content_Length;
    static const CKwHttpAtom Content_Location;
    static const CKwHttpAtom Content_MD5;
    static const CKwHttpAtom Content_Range;
    static const CKwHttpAtom Content_Transfer_Encoding;
    static const CKwHttpAtom Content_Type;
    static const CKwHttpAtom Date;
    static const CKwHttpAtom Derived_From;
    static const CKwHttpAtom ETag;
    static const CKwHttpAtom Expect;
    static const CKwHttpAtom Expires;
    static const CKwHttpAtom From;
    static const CKwHttpAtom Forwarded;
    static const CKwHttpAtom Host;
    static const CKwHttpAtom If_Match;
    static const CKwHttpAtom If_Match_Any;
    static const CKwHttpAtom If_Modified_Since;
    static const CKwHttpAtom If_None_Match;
    static const CKwHttpAtom If_None_Match_Any;
    static const CKwHttpAtom If_Range;
    static const CKwHttpAtom If_Unmodified_Since;
    static const CKwHttpAtom Keep_Alive;
    static const CKwHttpAtom Last_Modified;
    static const CKwHttpAtom Link;
    static const CKwHttpAtom Location;
    static const CKwHttpAtom Max_Forwards;
    static const CKwHttpAtom Message_Id;
    static const CKwHttpAtom Mime;
    static const CKwHttpAtom Pragma;
    static const CKwHttpAtom Vary;
    static const CKwHttpAtom Proxy_Authenticate;
    static const CKwHttpAtom Proxy_Authorization;
    static const CKwHttpAtom Proxy_Connection;
    static const CKwHttpAtom Range;
    static const CKwHttpAtom Referer;
    static const CKwHttpAtom Retry_After;
    static const CKwHttpAtom Server;
    static const CKwHttpAtom TE;
    static const CKwHttpAtom Title;
    static const CKwHttpAtom Trailer;
    static const CKwHttpAtom Transfer_Encoding;
    static const CKwHttpAtom Upgrade;
    static const CKwHttpAtom URI;
    static const CKwHttpAtom User_Agent;
    static const CKwHttpAtom Version;
    static const CKwHttpAtom Warning;
    static const CKwHttpAtom WWW_Authenticate;
    static const CKwHttpAtom Set_Cookie;
    static const CKwHttpAtom Cookie;
    static const CKwHttpAtom Content_Disposition;
    // Methods.
    static const CKwHttpAtom Options;
    static const CKwHttpAtom Head;
    static const CKwHttpAtom Post;
    static const CKwHttpAtom Put;
    static const CKwHttpAtom Get;
    static const CKwHttpAtom Index;
    static const CKwHttpAtom Delete;
    static const CKwHttpAtom Trace;
    static const CKwHttpAtom Connect;
    static const CKwHttpAtom M_Post;

    ~CKwHttpAtomList();

private:
    friend class CKwSingletonT<CKwHttpAtomList>;
    CKwHttpAtomList();
    CKwHttpAtomList(const CKwHttpAtomList&) = delete;
    CKwHttpAtomList& operator=(const CKwHttpAtomList&) = delete;

    void CreateAtomTable();

    // The table texts by length: a look-up compares only names of its own length.
    static const size_t s_nLongestName = 32;
    std::vector<const char*> m_Atoms[s_nLongestName + 1];
    int m_bTableFilled;
};
