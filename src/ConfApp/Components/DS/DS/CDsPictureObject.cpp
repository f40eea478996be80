#include "CDsPictureObject.h"

#include <new>

CDsPictureObject::~CDsPictureObject()
{
    DropBlock();
}

void CDsPictureObject::DropBlock()
{
    if (m_bOwnsBlock)
        delete m_pBlock;
    m_pBlock = nullptr;
    m_bOwnsBlock = false;
}

int CDsPictureObject::SerializeToArchive(CDsMemArchive& aArchive)
{
    WriteHead(aArchive);
    if (m_pBlock != nullptr)
        m_pBlock->WriteData(aArchive);
    return 1;
}

int CDsPictureObject::SerializeFromArchive(CDsMemArchive& aArchive)
{
    ReleasePicture();
    DropBlock();
    if (!ReadHead(aArchive))
        return 0;
    auto block = std::make_unique<CDsBlock>();
    if (!block->ReadData(aArchive) || block->GetLength() == 0)
        return 0;
    m_pBlock = block.release();
    m_bOwnsBlock = true;
    return 1;
}

CDsBlock* CDsPictureObject::GetBlock(int* aOwned)
{
    if (aOwned != nullptr)
        *aOwned = 1;
    return m_pBlock;
}

void CDsPictureObject::SetBlock(CDsBlock* aBlock, bool aOwned)
{
    DropBlock();
    m_pBlock = aBlock;
    m_bOwnsBlock = aOwned || m_bAlwaysOwns;
}

int CDsPictureObject::StoreBytes(const uint8_t* aBytes, uint32_t aLength)
{
    if (aBytes == nullptr || aLength == 0)
        return 1;
    if (aLength > kDsMaxBlockData)
        return 3;
    std::unique_ptr<CDsBlock> block(new (std::nothrow) CDsBlock(aLength));
    if (!block)
        return 2;
    if (!block->WriteAt(0, aBytes, aLength))
        return 3;
    DropBlock();
    m_pBlock = block.release();
    m_bOwnsBlock = true;
    return 0;
}
