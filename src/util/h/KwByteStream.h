#pragma once
// Little-endian typed reader and writer over one message block.
//
// A stream is a short-lived stack object made around one block for one encode or decode. Reads and writes
// latch their first failure separately (m_ResultRead, m_ResultWrite); once a direction has failed every later
// operation in it does nothing but log, so a codec issues all its fields in a row and checks IsGood() once.
// The stream never allocates except the buffer of a string it reads, sized once to the announced length.
// Thread: the thread that made it; the block must not be used elsewhere meanwhile.
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "KwError.h"
#include "KwLog.h"
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"

// Byte order of the session protocols: least significant byte first, which is the machine order here, so
// nothing is swapped.
class CKwHostConvertorIntelFirst
{
public:
    static_assert(std::endian::native == std::endian::little, "the wire order is the machine order");

    template <class T>
    static T Swap(T aValue)
    {
        return aValue;
    }
};

// Longest string the protocols carry; a length of 0x7FFF or more is refused in both directions.
constexpr DWORD KW_BYTESTREAM_MAX_STRING = 0x7FFE;

template <class BlockType, class ConvertorType>
class CKwByteStreamT
{
public:
    explicit CKwByteStreamT(BlockType& aBlock) : m_Block(aBlock), m_ResultRead(KW_OK), m_ResultWrite(KW_OK) {}

    CKwByteStreamT(const CKwByteStreamT&) = delete;
    CKwByteStreamT& operator=(const CKwByteStreamT&) = delete;

    // Takes aCount bytes from the block (the bytes that were there are consumed even when fewer were).
    CKwByteStreamT& Read(void* aDst, DWORD aCount)
    {
        // The result is stored only when it is a failure: a 4-byte store read back at once by IsGood's 8-byte
        // load of both results would stall every field on the store.
        if (m_ResultRead == KW_OK) {
            const int rv = m_Block.Read(aDst, aCount, nullptr, 1);
            if (rv != KW_OK) {
                m_ResultRead = rv;
            }
        }
        if (m_ResultRead != KW_OK) {
            LogCantRead();
        }
        return *this;
    }

    // Appends aCount bytes; the block never grows, so a write that does not fit latches its code.
    CKwByteStreamT& Write(const void* aSrc, DWORD aCount)
    {
        if (m_ResultWrite == KW_OK) {
            const int rv = m_Block.Write(static_cast<const char*>(aSrc), aCount, nullptr);
            if (rv != KW_OK) {
                m_ResultWrite = rv;
            }
        }
        if (m_ResultWrite != KW_OK) {
            LogCantWrite();
        }
        return *this;
    }

    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) CKwByteStreamT& operator>>(T& aValue)
    {
        T value = 0;
        Read(&value, sizeof(T));
        aValue = ConvertorType::Swap(value);
        return *this;
    }

    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) CKwByteStreamT& operator<<(T aValue)
    {
        T value = ConvertorType::Swap(aValue);
        return Write(&value, sizeof(T));
    }

    // Reads a 16-bit length and that many bytes. A length of 0x7FFF or more latches 10006 after the two
    // length bytes and leaves aStr as it was; nothing is allocated for it.
    CKwByteStreamT& operator>>(CKwString& aStr)
    {
        WORD len = 0;
        *this >> len;
        if (len > KW_BYTESTREAM_MAX_STRING) {
            char buf[2048];
            CKwLog::CKwLogRecorder rec(buf, sizeof(buf));
            rec << "CKwByteStreamT::operator>>CKwString, too long, len=" << static_cast<unsigned int>(len)
                << " this=" << static_cast<const void*>(this);
            CKwLog::Instance()->TraceString(0, 0, rec);
            if (m_ResultRead == KW_OK) {
                m_ResultRead = KW_ERROR_UNEXPECTED;
            }
            return *this;
        }
        aStr.clear();
        if (len == 0) {
            return *this;
        }
        if (m_ResultRead == KW_OK) {
            // The length comes from outside: never allocate more than the block still holds. A short block
            // gives up what it has, as any short read does.
            const DWORD remain = m_Block.GetChainedLength();
            aStr.resize(len < remain ? len : remain);
            m_ResultRead = m_Block.Read(aStr.data(), len, nullptr, 1);
        }
        if (m_ResultRead != KW_OK) {
            LogCantRead();
        }
        return *this;
    }

    // Writes a 16-bit length and the bytes; 0x7FFF bytes or more writes nothing and latches 10006.
    CKwByteStreamT& WriteString(const char* aStr, DWORD aLen)
    {
        if (aLen > KW_BYTESTREAM_MAX_STRING) {
            char buf[2048];
            CKwLog::CKwLogRecorder rec(buf, sizeof(buf));
            rec << "CKwByteStreamT::WriteString, too long, len=" << static_cast<unsigned int>(aLen)
                << " this=" << static_cast<const void*>(this);
            CKwLog::Instance()->TraceString(0, 0, rec);
            if (m_ResultWrite == KW_OK) {
                m_ResultWrite = KW_ERROR_UNEXPECTED;
            }
            return *this;
        }
        *this << static_cast<WORD>(aLen);
        if (aLen != 0) {
            Write(aStr, aLen);
        }
        return *this;
    }

    CKwByteStreamT& WriteString(const CKwString& aStr)
    {
        // A string longer than 32 bits is refused like any other over-long one.
        const DWORD len = aStr.length() > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(aStr.length());
        return WriteString(aStr.data(), len);
    }

    // The block the stream works on, for readers that check an announced length against what is left.
    BlockType& GetBlock() const { return m_Block; }

    bool IsGood() const { return m_ResultRead == KW_OK && m_ResultWrite == KW_OK; }
    int GetResultRead() const { return m_ResultRead; }
    int GetResultWrite() const { return m_ResultWrite; }

private:
    void LogCantRead()
    {
        char buf[2048];
        CKwLog::CKwLogRecorder rec(buf, sizeof(buf));
        rec << "CKwByteStreamT::Read, can't read. m_ResultRead=" << m_ResultRead
            << " this=" << static_cast<const void*>(this);
        CKwLog::Instance()->TraceString(0, 0, rec);
    }

    void LogCantWrite()
    {
        char buf[2048];
        CKwLog::CKwLogRecorder rec(buf, sizeof(buf));
        rec << "CKwByteStreamT::Write, can't write. m_ResultWrite=" << m_ResultWrite
            << " this=" << static_cast<const void*>(this);
        CKwLog::Instance()->TraceString(0, 0, rec);
    }

    BlockType& m_Block;
    int m_ResultRead;
    int m_ResultWrite;
};

typedef CKwByteStreamT<CKwMessageBlock, CKwHostConvertorIntelFirst> CKwByteStream;
