#pragma once
// A record that is one fixed block prepared by the importer, its head included (the format records, text boxes,
// rulers, paragraphs and effects). Equal blocks make equal records, compared without the head's length and id, so
// that a record filed on a page equals a fresh copy.
#include "records/QDXIDObject.h"

template <typename Block, BYTE kType>
class CQDXBlockRecord : public CQDXIDObject
{
public:
    CQDXBlockRecord()
    {
        m_block.head.kind = kType;
        m_head.kind = kType;
    }

    bool HitTest(int, int, ULONG_PTR) override { return true; }
    bool SerializeToArchive(CQDXArchive& aArchive) override
    {
        WriteFramed(aArchive);
        m_block.head = m_head;
        return true;
    }
    bool SerializeFromArchive(CQDXArchive& aArchive) override
    {
        aArchive.ReadObjectHead(&m_head);
        m_block.head = m_head;
        return ReadBody(aArchive);
    }
    bool IsEqual(CQDXIDObject* aOther) override
    {
        if (aOther == nullptr || aOther->GetType() != kType)
            return false;
        auto* other = dynamic_cast<CQDXBlockRecord*>(aOther);
        if (other == nullptr)
            return false;
        Block a = m_block, b = other->m_block;
        a.head = b.head = QDXObjectHead{kType, 0, 0};
        return a == b;
    }
    void SetData(const Block& aBlock)
    {
        m_block = aBlock;
        m_block.head.kind = kType;
        m_head = m_block.head;
    }
    const Block* GetHeader() const { return &m_block; }

protected:
    virtual bool ReadBody(CQDXArchive& aArchive) = 0;

    Block m_block{};
};
