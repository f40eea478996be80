#pragma once
// Test helpers for the server units: owned blocks over test bytes, encoding into a block of exactly
// GetLength bytes, the factory with an owning pointer, and byte forms of records for comparisons.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "KwMessageBlock.h"
#include "QuenSvrPdu.h"

// Releases the reference that DecodePdu handed out.
struct CQscPduRelease
{
    void operator()(CQuenSvrPduBase* aPdu) const
    {
        if (aPdu) {
            aPdu->ReleaseReference();
        }
    }
};
typedef std::unique_ptr<CQuenSvrPduBase, CQscPduRelease> CQscPduPtr;

// A block with its own buffer (a data block, as received from a transport) holding aBytes.
inline std::unique_ptr<CKwMessageBlock> QscOwnedBlock(const std::string& aBytes)
{
    auto mb = std::make_unique<CKwMessageBlock>(static_cast<DWORD>(aBytes.size()));
    mb->Write(aBytes.data(), static_cast<DWORD>(aBytes.size()));
    return mb;
}

// Encodes aPdu into a block of GetLength bytes, checks that the block is exactly full, and returns every
// byte of the resulting chain (linked payloads included).
inline std::string QscEncode(const CQuenSvrPduBase& aPdu)
{
    CKwMessageBlock mb(aPdu.GetLength());
    EXPECT_EQ(0, aPdu.Encode(mb));
    EXPECT_EQ(0u, mb.GetTopLevelSpace()) << "Encode wrote fewer bytes than GetLength";
    EXPECT_EQ(aPdu.GetLength(), mb.GetTopLevelLength());
    return mb.FlattenChained();
}

inline int QscDecode(CKwMessageBlock& aBlock, CQscPduPtr& aPdu)
{
    CQuenSvrPduBase* raw = nullptr;
    int rv = CQuenSvrPduBase::DecodePdu(aBlock, raw);
    aPdu.reset(raw);
    return rv;
}

// The wire form of a record, for comparing records that have no comparison of their own.
template <class R>
std::string QscRecordBytes(const R& aRecord)
{
    CKwMessageBlock mb(aRecord.GetLength());
    EXPECT_EQ(0, aRecord.Encode(mb));
    return mb.FlattenChained();
}

// Identifiers compare by id alone; these checks look at the address too.
#define QSC_EXPECT_SID_EQ(a, b)                            \
    do {                                                   \
        EXPECT_EQ((a).GetBuffer(), (b).GetBuffer());       \
        EXPECT_EQ((a).GetVirtualIP(), (b).GetVirtualIP()); \
    } while (0)
