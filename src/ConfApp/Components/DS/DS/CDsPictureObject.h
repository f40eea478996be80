#pragma once
// What every picture body shares: the block that carries its data (the object head, then the block's data form,
// travel as the block's data) and whether the body owns it.
#include <memory>

#include "CDsBlock.h"
#include "CDsIDObject.h"

class CDsPictureObject : public CDsIDObject
{
public:
    explicit CDsPictureObject(uint32_t aType, bool aAlwaysOwns) : CDsIDObject(aType), m_bAlwaysOwns(aAlwaysOwns) {}
    ~CDsPictureObject() override;

    int SerializeToArchive(CDsMemArchive& aArchive) override;
    // 0 and no block when the block ends without data.
    int SerializeFromArchive(CDsMemArchive& aArchive) override;
    CDsBlock* GetBlock(int* aOwned) override;
    uint32_t GetBlockDataSize() const { return m_pBlock != nullptr ? m_pBlock->GetLength() : 0; }
    // Another's block, kept without owning it.
    void SetBlock(CDsBlock* aBlock, bool aOwned);
    // Stores bytes in a new owned block: 0, or 1 for no bytes, 2 without a block object, 3 without its buffer.
    int StoreBytes(const uint8_t* aBytes, uint32_t aLength);

protected:
    // Picture bodies drop what they decoded before new data comes in.
    virtual void ReleasePicture() {}
    const uint8_t* BlockData() const
    {
        return m_pBlock != nullptr && m_pBlock->HasData() ? m_pBlock->GetData() : nullptr;
    }
    void DropBlock();

    CDsBlock* m_pBlock = nullptr;
    bool m_bOwnsBlock = false;
    bool m_bAlwaysOwns;
};
