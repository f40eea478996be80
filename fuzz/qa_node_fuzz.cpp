// Fuzz target: one node record as a Q&A command carries it. What the reader accepts writes a record of the same
// fields that reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "CQAManagerSink.h"
#include "KwFuzzCheck.h"

// Takes a record through read, write and second read, then compares the two nodes field by field.
// A refused record ends the run before anything is written.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    CQASession session;
    CQAManagerSink model(session);
    CKwMessageBlock block(static_cast<DWORD>(aSize), reinterpret_cast<const char*>(aData), CKwMessageBlock::DONT_DELETE,
                          static_cast<DWORD>(aSize));
    CKwByteStream in(block);
    QANode node;
    if (model.ReadQANodeFromStream(in, node) != 0)
        return 0;
    // A record describes a single node, so reading one must not attach children.
    KwFuzzCheck(node.m_vecChildren.empty());
    DWORD length = 0;
    // The output block gets exactly the capacity reported here, and the write into it must
    // succeed.
    model.GetQANodeLength(length, node);
    CKwMessageBlock out(length);
    CKwByteStream writer(out);
    KwFuzzCheck(model.WriteQANodeToStream(writer, node) == 0);
    // Declared ahead of the block built on its buffer, so the bytes outlive that block.
    const std::string first = out.FlattenChained();
    CKwMessageBlock copy(static_cast<DWORD>(first.size()), first.data(), CKwMessageBlock::DONT_DELETE,
                         static_cast<DWORD>(first.size()));
    CKwByteStream again(copy);
    QANode back;
    KwFuzzCheck(model.ReadQANodeFromStream(again, back) == 0);
    // Nodes are compared, not bytes, so input left over after the record does not matter.
    KwFuzzCheck(back.m_strText == node.m_strText && back.m_strUserName == node.m_strUserName &&
                back.Id() == node.Id() && back.m_dwParentId == node.m_dwParentId &&
                back.m_QuestionId == node.m_QuestionId && back.m_wState == node.m_wState &&
                back.m_dwRole == node.m_dwRole && back.m_UserId == node.m_UserId && back.m_bPublic == node.m_bPublic);
    return 0;
}
