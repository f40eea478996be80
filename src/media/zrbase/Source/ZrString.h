#pragma once
// The media base library's text type, in 8-bit characters (the process's ANSI code page) and in UTF-16 code units
// (char16_t). A string is a handle on a reference-counted block from the default memory pool: copies share the
// block, and a change first gives the string a block of its own when the block is shared (copy on write).
//
// Block layout, read by the inline members below and so part of the interface: a 32-bit reference count, the
// capacity and the length (unsigned 32-bit), then capacity + 1 characters; the string points at the first
// character. A block made for n characters has capacity n | 7 and is never shrunk. All empty strings without a
// block of their own share one static block whose count never reaches 0.
//
// Threads: reference counts change atomically, so strings sharing a block may be copied, changed and destroyed on
// different threads; one string object is used by one thread at a time. Lengths, positions and counts are unsigned
// 32-bit; 0xFFFFFFFF means "measure to the terminating zero", "to the end" or "not found". A block that cannot be
// had throws ZrException (E_OUTOFMEMORY) and leaves the string as it was; texts are limited to fewer than 2^30
// characters (longer results throw the same way).
#include <cstdarg>
#include <cstdint>
#include <type_traits>

#include "KwPlatformTypes.h"
#include "ZrbaseExport.h"

struct ZrInternalStringData
{
    int32_t nRefs;
    uint32_t nAllocLength; // capacity, without the terminator
    uint32_t nDataLength;
};
static_assert(sizeof(ZrInternalStringData) == 12, "the characters follow the three header words");

template <typename T>
class ZrStringT;

// The other width of a character type.
template <typename T>
using ZrOtherChar = std::conditional_t<std::is_same_v<T, char>, char16_t, char>;

template <typename T>
class ZRBASE_EXPORT ZrStringBaseT
{
public:
    typedef ZrOtherChar<T> O;
    typedef ZrStringT<T> S;
    static constexpr uint32_t npos = 0xFFFFFFFFu;

    const T* c_str() const { return m_pchData; }
    uint32_t length() const { return Header()->nDataLength; }
    uint32_t capacity() const { return Header()->nAllocLength; }
    bool empty_text() const { return length() == 0; }
    T operator[](uint32_t aIndex) const { return m_pchData[aIndex]; }
    // The block header, for callers that need the sharing state (tests, diagnostics).
    const ZrInternalStringData* GetInternalData() const { return Header(); }

    uint32_t find_first_not_of(T aChar, uint32_t aStart) const;
    uint32_t find_first_not_of(const T* aSet, uint32_t aStart, uint32_t aSetSize) const;
    uint32_t find_last_not_of(T aChar, uint32_t aStart) const;
    uint32_t find_last_not_of(const T* aSet, uint32_t aStart, uint32_t aSetSize) const;
    uint32_t find_last_of(const T* aSet, uint32_t aStart, uint32_t aSetSize) const;
    uint32_t reverseFind(T aChar, uint32_t aStart) const;
    uint32_t reverseFind(const T* aText, uint32_t aEnd, uint32_t aTextLength) const;
    uint32_t reverseFindIgnoreCase(const T* aText, uint32_t aEnd, uint32_t aTextLength) const;
    uint32_t findIgnoreCase(const T* aText, uint32_t aStart, uint32_t aTextLength) const;

    S trimWhiteSpace() const;
    S trimWhiteSpaceLeft() const;
    S trimWhiteSpaceRight() const;
    S trim(const T& aChar) const;
    S trimLeft(const T& aChar) const;
    S trimRight(const T& aChar) const;
    S& selfTrimWhiteSpaceLeft();
    S& selfTrimWhiteSpaceRight();
    S getLowercase() const;
    S getUppercase() const;
    S& toLowercase();
    S& toUppercase();
    S substr(uint32_t aPosition, uint32_t aCount) const;

    uint32_t erase(uint32_t aPosition, uint32_t aCount);
    uint32_t insert(uint32_t aPosition, const T* aText, uint32_t aLength);
    uint32_t insert(uint32_t aPosition, const O* aText, uint32_t aLength);
    uint32_t remove(T aChar);
    uint32_t removeIgnoreCase(T aChar);
    uint32_t replace(T aOld, T aNew);
    uint32_t replaceIgnoreCase(T aOld, T aNew);
    uint32_t replace(const T* aOld, uint32_t aOldLength, const T* aNew, uint32_t aNewLength);
    uint32_t replaceIgnoreCase(const T* aOld, uint32_t aOldLength, const T* aNew, uint32_t aNewLength);

    // The arguments must not point into this string's own characters.
    void Format(const T* aFormat, ...);
    void FormatV(const T* aFormat, va_list aArgs);
    void AppendFormat(const T* aFormat, ...);
    void AppendFormatV(const T* aFormat, va_list aArgs);
    static S CreateFormatted(const T* aFormat, ...);
    static S CreateFormattedV(const T* aFormat, va_list aArgs);
    static S ToHexString(const unsigned char* aData, uint32_t aSize, uint32_t aGroup, int aLowerCase);
    // The system's text for the code, without the white space at its end; empty when it has none.
    static S GetWin32Error(long aCode);

private:
    friend class ZrStringT<T>;
    template <typename>
    friend class ZrStringBaseT;

    ZrStringBaseT();
    ZrStringBaseT(uint32_t aCount, T aChar);
    ZrStringBaseT(uint32_t aCount, O aChar);
    ZrStringBaseT(const T* aText);
    ZrStringBaseT(const T* aText, uint32_t aLength);
    ZrStringBaseT(const O* aText);
    ZrStringBaseT(const O* aText, uint32_t aLength);
    explicit ZrStringBaseT(ZrInternalStringData* aData);
    ZrStringBaseT(const ZrStringBaseT& aOther);
    ~ZrStringBaseT();
    ZrStringBaseT& operator=(const ZrStringBaseT& aOther);

    void SetInternal(const T* aText, uint32_t aLength);
    void SetInternal(const O* aText, uint32_t aLength);
    void AppendInternal(const T* aText, uint32_t aLength);
    void AppendInternal(const O* aText, uint32_t aLength);
    static void Concatenate(ZrStringBaseT& aTarget, const T* aFirst, uint32_t aFirstLength, const T* aSecond,
                            uint32_t aSecondLength);
    static void Concatenate(ZrStringBaseT& aTarget, const T* aFirst, uint32_t aFirstLength, const O* aSecond,
                            uint32_t aSecondLength);
    static void Concatenate(ZrStringBaseT& aTarget, const O* aFirst, uint32_t aFirstLength, const T* aSecond,
                            uint32_t aSecondLength);

    ZrInternalStringData* Header() const
    {
        return reinterpret_cast<ZrInternalStringData*>(reinterpret_cast<char*>(m_pchData) -
                                                       sizeof(ZrInternalStringData));
    }
    bool IsUnique() const;
    void Install(ZrInternalStringData* aData); // takes over the caller's reference
    void MakeUnique(); // a private copy of the same length when the block is shared
    void EnlargeUnique(uint32_t aCapacity); // in place, by the pool's realloc
    void SetEmpty(); // to the shared empty block
    uint32_t removeChar(T aChar, bool aIgnoreCase);
    uint32_t replaceChar(T aOld, T aNew, bool aIgnoreCase);
    uint32_t replaceText(const T* aOld, uint32_t aOldLength, const T* aNew, uint32_t aNewLength, bool aIgnoreCase);

    T* m_pchData;
};

template <typename T>
class ZrStringT : public ZrStringBaseT<T>
{
    typedef ZrStringBaseT<T> B;
    typedef typename B::O O;

public:
    ZrStringT() : B() {}
    ZrStringT(uint32_t aCount, T aChar) : B(aCount, aChar) {}
    ZrStringT(uint32_t aCount, O aChar) : B(aCount, aChar) {}
    ZrStringT(const T* aText) : B(aText) {}
    ZrStringT(const T* aText, uint32_t aLength) : B(aText, aLength) {}
    ZrStringT(const O* aText) : B(aText) {}
    ZrStringT(const O* aText, uint32_t aLength) : B(aText, aLength) {}
    explicit ZrStringT(ZrInternalStringData* aData) : B(aData) {}
    ZrStringT(const ZrStringT& aOther) : B(aOther) {}
    ~ZrStringT() = default;

    ZrStringT& operator=(const ZrStringT& aOther)
    {
        B::operator=(aOther);
        return *this;
    }
    ZrStringT& operator=(const T* aText)
    {
        B::SetInternal(aText, B::npos);
        return *this;
    }
    ZrStringT& operator=(const O* aText)
    {
        B::SetInternal(aText, B::npos);
        return *this;
    }
    void assign(const T* aText, uint32_t aLength) { B::SetInternal(aText, aLength); }
    void assign(const O* aText, uint32_t aLength) { B::SetInternal(aText, aLength); }

    ZrStringT& operator+=(const ZrStringT& aOther)
    {
        B::AppendInternal(aOther.c_str(), aOther.length());
        return *this;
    }
    ZrStringT& operator+=(const T* aText)
    {
        B::AppendInternal(aText, B::npos);
        return *this;
    }
    ZrStringT& operator+=(const O* aText)
    {
        B::AppendInternal(aText, B::npos);
        return *this;
    }
    ZrStringT& operator+=(T aChar)
    {
        B::AppendInternal(&aChar, 1);
        return *this;
    }
    void append(const T* aText, uint32_t aLength) { B::AppendInternal(aText, aLength); }
    void append(const O* aText, uint32_t aLength) { B::AppendInternal(aText, aLength); }

    // First then second, into a new string.
    static ZrStringT Join(const T* aFirst, uint32_t aFirstLength, const T* aSecond, uint32_t aSecondLength)
    {
        ZrStringT out;
        B::Concatenate(out, aFirst, aFirstLength, aSecond, aSecondLength);
        return out;
    }
    static ZrStringT Join(const T* aFirst, uint32_t aFirstLength, const O* aSecond, uint32_t aSecondLength)
    {
        ZrStringT out;
        B::Concatenate(out, aFirst, aFirstLength, aSecond, aSecondLength);
        return out;
    }
    static ZrStringT Join(const O* aFirst, uint32_t aFirstLength, const T* aSecond, uint32_t aSecondLength)
    {
        ZrStringT out;
        B::Concatenate(out, aFirst, aFirstLength, aSecond, aSecondLength);
        return out;
    }
    friend ZrStringT operator+(const ZrStringT& aFirst, const ZrStringT& aSecond)
    {
        return Join(aFirst.c_str(), aFirst.length(), aSecond.c_str(), aSecond.length());
    }
    friend ZrStringT operator+(const ZrStringT& aFirst, const T* aSecond)
    {
        ZrStringT out(aFirst);
        out += aSecond;
        return out;
    }

    bool operator==(const ZrStringT& aOther) const
    {
        if (this->length() != aOther.length())
            return false;
        for (uint32_t i = 0; i < this->length(); ++i)
            if (this->c_str()[i] != aOther.c_str()[i])
                return false;
        return true;
    }
};

typedef ZrStringT<char> ZrStringA;
typedef ZrStringT<char16_t> ZrStringW;

extern template class ZrStringBaseT<char>;
extern template class ZrStringBaseT<char16_t>;

class ZRBASE_EXPORT ZrBase
{};

// The library's exception, thrown by value. Copies share the message's block.
class ZRBASE_EXPORT ZrException : public ZrBase
{
public:
    // The system's text for the code (empty when it has none, or when even the text cannot be had).
    explicit ZrException(long aCode);
    // A text of the caller's.
    explicit ZrException(const char* aText);
    ZrException(const ZrException& aOther) = default;
    virtual ~ZrException();
    virtual const char* GetText() const;

    ZrStringT<char> message;
};
