#pragma once
// One page of a document: its header, its objects by id, its effects and the step its animation stands at.
// Pages not shown live in their temp page files (the page record exactly as in a .qdx file).
#include <memory>
#include <string>
#include <vector>

#include "engine/QDXPageHeader.h"
#include "engine/QDXObjectTable.h"
#include "engine/QDXRecord.h"

class CQDXIDObject;
class CQDXTimeLinePlayer;

class CQDXPage : public CQDXRecord
{
public:
    explicit CQDXPage(CQDXDocument* aDocument);
    ~CQDXPage() override; // deletes the objects, the effects and the temp page file

    // The body (header block, effects, objects); the record head belongs to the caller.
    bool SerializeToArchive(CQDXArchive& aArchive) override;
    bool SerializeFromArchive(CQDXArchive& aArchive) override;

    CQDXPageHeader* GetPageHeader() { return m_pHeader; }
    void SetPageHeader(CQDXPageHeader* aHeader); // takes it
    void SetTransition(const QDXTransition& aTransition);
    WORD GetPageNo() const { return m_pHeader != nullptr ? m_pHeader->m_wPageNo : WORD(0xFFFE); }
    QDXRect GetPageRect() const;
    QDXRect GetViewRect() const;
    int GetWidth() const;
    int GetHeight() const;
    void SetPageSize(int16_t aWidth, int16_t aHeight);
    void SetViewSize(int16_t aWidth, int16_t aHeight);
    void SetTitle(const char16_t* aTitle);

    // Mode 1 keeps one of equal attribute records; the id the object ended up under (0 when it had one).
    DWORD AddObject(CQDXIDObject* aObject, int aMode, int aFlag);
    DWORD AddEffect(CQDXIDObject* aEffect);
    CQDXIDObject* GetObjectByID(DWORD aId);
    // The first shape whose importer word, or source index, is aKey; null when none.
    class CQDXShape* FindShapeById(DWORD aKey);
    class CQDXShape* FindShapeByKey(int32_t aKey);
    size_t GetObjectCount() const { return m_objects.size(); }
    const CQDXObjectTable& GetObjects() const { return m_objects; }
    const std::vector<CQDXIDObject*>& GetEffects() const { return m_effects; }
    bool ClearAllObjects();
    // Takes the effect out of the list and deletes it.
    void RemoveEffect(CQDXIDObject* aEffect);
    // Every drawing of the page goes through its player (aContext: a pointer to the target DC).
    CQDXTimeLinePlayer* GetTimeLinePlayer() { return m_pPlayer.get(); }
    void Draw(void* aContext);
    bool ClearTimeLine();

    bool GenerateTempPageFile();
    bool SaveToTempPageFile();
    bool LoadFromTempPageFile();
    // A name for the temp page file given by the reader of a .qdx file; aCreated once the reader made it.
    void SetTempPath(const char* aPath);
    void SetTempCreated() { m_bTempCreated = true; }

    // Where the page's animation stands (no player yet: a page shows its whole content).
    DWORD m_dwStep = 0xFFFFFFFFu;
    BYTE m_bNext = 0;

private:
    DWORD FileObject(CQDXIDObject* aObject);

    CQDXPageHeader* m_pHeader;
    CQDXObjectTable m_objects;
    std::vector<CQDXIDObject*> m_effects;
    QDXTransition m_transition{};
    std::u16string m_title;
    bool m_bTempCreated = false;
    std::unique_ptr<CQDXTimeLinePlayer> m_pPlayer;
};
