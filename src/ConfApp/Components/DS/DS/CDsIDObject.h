#pragma once
// The objects of a page: page bodies and annotations. Each carries its type code, its owner's node, a serial
// from a process-wide counter and a rectangle in page units; the head (type, owner, serial) is what it writes
// first.
#include <cstdint>
#include <string>

#include "CDsMemArchive.h"
#include "KwGdiTypes.h"

class CDsBlock;

// What a page object paints with: the DC, a word that is always 0, the rectangle in logical units.
struct CDsPaintContext
{
    HDC m_hDc = nullptr;
    uint32_t m_nReserved = 0;
    RECT m_rcPaint{0, 0, 0, 0};
};

class CDsIDObject
{
public:
    explicit CDsIDObject(uint32_t aType);
    virtual ~CDsIDObject() = default;
    CDsIDObject(const CDsIDObject&) = delete;
    CDsIDObject& operator=(const CDsIDObject&) = delete;

    virtual int Reserved0() { return 0; }
    virtual int SerializeToArchive(CDsMemArchive& aArchive);
    virtual int SerializeFromArchive(CDsMemArchive& aArchive);
    virtual int Reserved1() { return 1; }
    virtual int Reserved2() { return 1; }
    virtual int Reserved3() { return 1; }
    virtual void Draw(const CDsPaintContext& aContext) = 0;
    // Decodes first when the size is still 0 by 0.
    virtual void GetObjectRect(RECT* aRect);
    virtual CDsBlock* GetBlock(int* aOwned);
    // Page bodies build their picture here; annotations answer their hit test.
    virtual int Decode() { return 0; }
    virtual int HitTest(LONG, LONG) { return 0; }
    // Pointers with a label (type 167) take both; the other objects ignore them.
    virtual void SetColorIndex(uint32_t) {}
    virtual void SetLabel(const std::u16string&) {}

    uint32_t GetObjType() const { return m_nType; }
    uint32_t GetOwner() const { return m_nOwner; }
    void SetOwner(uint32_t aOwner) { m_nOwner = aOwner; }
    uint32_t GetSerial() const { return m_nSerial; }
    void SetSize(LONG aWidth, LONG aHeight)
    {
        m_nWidth = aWidth;
        m_nHeight = aHeight;
    }
    LONG GetWidth() const { return m_nWidth; }
    LONG GetHeight() const { return m_nHeight; }

    // The next serial (the count of objects made so far).
    static uint32_t NextSerial() { return s_nSerials; }

protected:
    void WriteHead(CDsMemArchive& aArchive) const;
    bool ReadHead(CDsMemArchive& aArchive);

    uint32_t m_nType;
    uint32_t m_nOwner = 0;
    uint32_t m_nSerial;
    LONG m_nX = 0;
    LONG m_nY = 0;
    LONG m_nWidth = 0;
    LONG m_nHeight = 0;

private:
    static uint32_t s_nSerials;
};
