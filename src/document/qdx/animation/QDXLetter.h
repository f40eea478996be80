#pragma once
// One letter of a paragraph that an effect animates by letter: the run text that holds it and the character's
// index there. A paragraph's PrepareLetters makes them and the paragraph destroys them; no drawing or effect routine
// reads them. Drawing thread only.
#include "KwGdiTypes.h"

class CQDXDibSection;
class CQDXIDObject;
class CQDXParagraph;
class CQDXText;

class CQDXLetter
{
public:
    CQDXLetter() = default;
    // Destroys its canvas and its two drawing objects.
    ~CQDXLetter();
    CQDXLetter(const CQDXLetter&) = delete;
    CQDXLetter& operator=(const CQDXLetter&) = delete;

    void SetParagraph(CQDXParagraph* aParagraph) { m_pParagraph = aParagraph; }
    // With aBullet the text is kept as the bullet text, else as the run text holding character aIndex.
    void SetText(CQDXText* aText, DWORD aIndex, bool aBullet);
    CQDXParagraph* GetParagraph() const { return m_pParagraph; }
    CQDXText* GetBulletText() const { return m_pBullet; }
    CQDXText* GetRunText() const { return m_pRun; }
    DWORD GetIndex() const { return m_nIndex; }

private:
    CQDXDibSection* m_pCanvas = nullptr;
    DWORD m_dwValue = 0;
    CQDXIDObject* m_pObjects[2] = {};
    CQDXParagraph* m_pParagraph = nullptr;
    CQDXText* m_pBullet = nullptr;
    CQDXText* m_pRun = nullptr;
    DWORD m_nIndex = 0;
    int32_t m_reserved[4] = {};
};
