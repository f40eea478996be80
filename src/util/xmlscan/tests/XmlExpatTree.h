#pragma once
// The same tree built by expat: elements with their attributes, merged character data, CDATA sections, comments and
// processing instructions, names and values copied out of expat's buffers. The reader's tests compare trees with it
// and its benchmark times it.
#include <expat.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

struct CXmlExpatNode
{
    char m_cKind = 'E'; // E element, T text, C CDATA, M comment, P processing instruction
    std::string m_Name;
    std::string m_Value;
    std::vector<std::pair<std::string, std::string>> m_Attributes;
    std::vector<std::unique_ptr<CXmlExpatNode>> m_Children;
    CXmlExpatNode* m_pParent = nullptr;
};

class CXmlExpatTree
{
public:
    // False when expat finds the text not well-formed.
    bool Parse(const char* aText, size_t aLength)
    {
        m_Root = std::make_unique<CXmlExpatNode>();
        m_Root->m_cKind = 'D';
        m_pCurrent = m_Root.get();
        m_bInCdata = false;
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &CXmlExpatTree::Start, &CXmlExpatTree::End);
        XML_SetCharacterDataHandler(parser, &CXmlExpatTree::Text);
        XML_SetCommentHandler(parser, &CXmlExpatTree::Comment);
        XML_SetCdataSectionHandler(parser, &CXmlExpatTree::StartCdata, &CXmlExpatTree::EndCdata);
        XML_SetProcessingInstructionHandler(parser, &CXmlExpatTree::Instruction);
        bool ok = XML_Parse(parser, aText, static_cast<int>(aLength), 1) == XML_STATUS_OK;
        XML_ParserFree(parser);
        return ok;
    }

    const CXmlExpatNode& Root() const { return *m_Root; }

private:
    CXmlExpatNode* Add(char aKind)
    {
        auto node = std::make_unique<CXmlExpatNode>();
        node->m_cKind = aKind;
        node->m_pParent = m_pCurrent;
        m_pCurrent->m_Children.push_back(std::move(node));
        return m_pCurrent->m_Children.back().get();
    }
    static CXmlExpatTree* Self(void* aData) { return static_cast<CXmlExpatTree*>(aData); }
    static void Start(void* aData, const XML_Char* aName, const XML_Char** aAttributes)
    {
        CXmlExpatTree* self = Self(aData);
        CXmlExpatNode* node = self->Add('E');
        node->m_Name = aName;
        for (int i = 0; aAttributes[i] != nullptr; i += 2)
            node->m_Attributes.emplace_back(aAttributes[i], aAttributes[i + 1]);
        self->m_pCurrent = node;
    }
    static void End(void* aData, const XML_Char*)
    {
        CXmlExpatTree* self = Self(aData);
        self->m_pCurrent = self->m_pCurrent->m_pParent;
    }
    static void Text(void* aData, const XML_Char* aText, int aLength)
    {
        CXmlExpatTree* self = Self(aData);
        char kind = self->m_bInCdata ? 'C' : 'T';
        auto& children = self->m_pCurrent->m_Children;
        if (children.empty() || children.back()->m_cKind != kind || (kind == 'C' && !self->m_bCdataOpen))
            self->Add(kind);
        self->m_bCdataOpen = self->m_bInCdata;
        children.back()->m_Value.append(aText, static_cast<size_t>(aLength));
    }
    static void Comment(void* aData, const XML_Char* aText) { Self(aData)->Add('M')->m_Value = aText; }
    static void StartCdata(void* aData)
    {
        Self(aData)->m_bInCdata = true;
        Self(aData)->m_bCdataOpen = false;
    }
    static void EndCdata(void* aData)
    {
        CXmlExpatTree* self = Self(aData);
        // An empty section still makes a node.
        if (!self->m_bCdataOpen)
            self->Add('C');
        self->m_bInCdata = false;
        self->m_bCdataOpen = false;
    }
    static void Instruction(void* aData, const XML_Char* aTarget, const XML_Char* aText)
    {
        CXmlExpatNode* node = Self(aData)->Add('P');
        node->m_Name = aTarget;
        node->m_Value = aText;
    }

    std::unique_ptr<CXmlExpatNode> m_Root;
    CXmlExpatNode* m_pCurrent = nullptr;
    bool m_bInCdata = false;
    bool m_bCdataOpen = false;
};
