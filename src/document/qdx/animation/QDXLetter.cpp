/*
 * Makes one object for each non-blank character of a paragraph that is animated by letter.
 * InitializeLetters collects the character indexes from the paragraph's run texts, counts them and
 * builds the letters if the list is still empty. The paragraph owns its letters and deletes them,
 * while a letter only points to its paragraph and texts.
 */
#include "animation/QDXLetter.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "records/QDXRecordRefs.h"
#include "records/QDXStringObject.h"
#include "records/QDXText.h"
#include "records/QDXTextBox.h"
#include "render/QDXDibSection.h"

namespace {

// The indexes of a run text's characters other than blanks (32), from its string record; none when it does not
// resolve.
std::vector<DWORD> NonBlanks(const CQDXText* aText)
{
    std::vector<DWORD> out;
    const QDXTextHeader& h = aText->GetHeader();
    const auto* string = dynamic_cast<const CQDXStringObject*>(QDXFindRecord(aText->GetDocument(), h.stringId, 48));
    if (string == nullptr || string->GetText().m_pData == nullptr)
        return out;
    const QDXRecordBuffer& text = string->GetText();
    const bool wide = string->GetHeader().encoding == 1;
    const DWORD held = wide ? text.m_nLength / 2 : text.m_nLength;
    // The count in the header may exceed what the buffer holds, so the smaller wins: 10 characters
    // claimed over 12 bytes of wide text give 6.
    const DWORD count = std::min(string->GetHeader().count, held);
    for (DWORD i = 0; i < count; ++i) {
        WORD c = 0;
        if (wide)
            std::memcpy(&c, text.m_pData + size_t(i) * 2, 2);
        else
            c = text.m_pData[i];
        if (c != 32)
            out.push_back(i);
    }
    return out;
}

} // namespace

CQDXLetter::~CQDXLetter()
{
    delete m_pCanvas;
    delete m_pObjects[0];
    delete m_pObjects[1];
}

// The two kinds of call fill separate fields, so one letter can carry both a bullet and a run
// text.
void CQDXLetter::SetText(CQDXText* aText, DWORD aIndex, bool aBullet)
{
    if (aBullet) {
        m_pBullet = aText;
        return;
    }
    m_pRun = aText;
    m_nIndex = aIndex;
}

CQDXParagraph::~CQDXParagraph()
{
    for (int i = 0; i < m_letters.GetCount(); ++i)
        delete static_cast<CQDXLetter*>(m_letters.GetAt(i));
    m_letters.RemoveAll();
}

void CQDXParagraph::PrepareLetters(BYTE aTextUnit)
{
    (void)aTextUnit; // the player passes the effect's text unit; only that there is one matters
    InitializeLetters();
}

void CQDXParagraph::InitializeLetters()
{
    std::vector<std::vector<DWORD>> blanks;
    DWORD count = 0;
    for (int i = 0; i < m_runTexts.GetCount(); ++i) {
        CQDXText* text = m_runTexts.GetAt(i);
        blanks.push_back(text != nullptr ? NonBlanks(text) : std::vector<DWORD>{});
        count += DWORD(blanks.back().size());
    }
    m_nonBlank = count;
    // The count above is refreshed on each call, but existing letters are kept.
    if (m_letters.GetCount() != 0)
        return;
    for (int i = 0; i < m_runTexts.GetCount(); ++i)
        for (DWORD index : blanks[size_t(i)]) {
            auto* letter = new CQDXLetter();
            // Only the first letter also carries the bullet.
            if (m_letters.GetCount() == 0)
                letter->SetText(m_pBullet, 0, true);
            letter->SetParagraph(this);
            letter->SetText(m_runTexts.GetAt(i), index, false);
            // A letter the list did not take has no owner, so it is deleted here; those already
            // added stay.
            if (!m_letters.Add(letter, 0)) {
                delete letter;
                return;
            }
        }
}
