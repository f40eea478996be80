#pragma once
// The least of a shared document that its pages rely on: identifier, type, file name, the views it tells, the
// block table that owns the blocks its pages list, and its command handler.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CDsBlock.h"
#include "CDsDocCmd.h"

class CDsViewBase;

constexpr uint32_t kDsDocWhiteboard = 5;
constexpr uint32_t kDsDocPresentation = 6;

class CDsDocument
{
public:
    CDsDocument(uint32_t aID, uint32_t aType, const std::string& aFileName);
    virtual ~CDsDocument();
    // Raised on each view in turn until one handles it.
    virtual void OnCommand(CDsDocCmd& aCmd);

    uint32_t GetDocID() const { return m_nDocID; }
    uint32_t GetType() const { return m_nType; }
    const std::string& GetFileName() const { return m_strFileName; }
    // ".ppt", ".pps" or ".pptx", in any letter case.
    bool IsPresentationName() const;
    void AddView(CDsViewBase* aView);
    // To the OnDocNotify of every view but aExcept (NULL: all).
    void SendToViews(CDsDocCmd& aCmd, CDsViewBase* aExcept = nullptr);
    CDsBlock* FindBlock(uint32_t aID) const;
    // The table owns it from now on.
    void AddBlock(std::unique_ptr<CDsBlock> aBlock);

private:
    uint32_t m_nDocID;
    uint32_t m_nType;
    std::string m_strFileName;
    std::vector<CDsViewBase*> m_Views;
    std::map<uint32_t, std::unique_ptr<CDsBlock>> m_Blocks;
};
