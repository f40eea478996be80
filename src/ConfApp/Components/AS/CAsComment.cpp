#include "CAsComment.h"

#include "KwLog.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"

namespace {

constexpr DWORD kPaletteSave = 2;
constexpr DWORD kPaletteClearOwn = 1;

} // namespace

void CAsCommentMap::Store(const CAsCommentKey& aKey, CAtnObjectBase* aObject)
{
    auto it = m_Objects.find(aKey);
    if (it != m_Objects.end() && it->second != nullptr && it->second != aObject)
        it->second->ReleaseObject();
    m_Objects[aKey] = aObject;
}

void CAsCommentMap::Receive(const CAsUnit& aUnit)
{
    const CAsCommentKey key{static_cast<int32_t>(aUnit.m_Node), aUnit.m_Object};
    switch (aUnit.m_Op) {
    case AS_COMMENT_ADD:
    case AS_COMMENT_REPLACE: {
        auto it = m_Objects.find(key);
        if (it != m_Objects.end()) {
            if (it->second != nullptr)
                it->second->ReleaseObject();
            m_Objects.erase(it);
        }
        CAtnObjectBase* object = nullptr;
        if (aUnit.m_Bytes.empty() ||
            !IAnnotationMgr::CreateAtnObject(reinterpret_cast<const BYTE*>(aUnit.m_Bytes.data()),
                                             static_cast<unsigned long>(aUnit.m_Bytes.size()), object) ||
            object == nullptr) {
            KW_WARNING_TRACE(m_Prefix << "OnCommentData, an object that cannot be rebuilt dropped");
            break;
        }
        object->SetUserNodeID(aUnit.m_Node);
        m_Objects[key] = object;
        break;
    }
    case AS_COMMENT_DELETE: {
        auto it = m_Objects.find(key);
        if (it != m_Objects.end()) {
            if (it->second != nullptr)
                it->second->ReleaseObject();
            m_Objects.erase(it);
        }
        break;
    }
    case AS_COMMENT_CLEAR:
        if (aUnit.m_Node == 0)
            KW_INFO_TRACE(m_Prefix << "Clear All User Comments.");
        else
            KW_INFO_TRACE(m_Prefix << "Clear All Comments Of User" << aUnit.m_Node);
        ClearOwner(aUnit.m_Node);
        break;
    default:
        break;
    }
    if (m_Host.m_Invalidate)
        m_Host.m_Invalidate();
}

void CAsCommentMap::LocalChanged(BYTE aOp, CAtnObjectBase* aObject)
{
    if (aObject == nullptr)
        return;
    const DWORD owner = aObject->GetUserNodeID();
    const DWORD id = aObject->GetObjectID();
    Store(CAsCommentKey{static_cast<int32_t>(owner), id}, aObject);
    if (m_Host.m_Invalidate)
        m_Host.m_Invalidate();
    CAsUnit unit;
    unit.m_Type = AS_UNIT_COMMENT;
    unit.m_Op = aOp;
    unit.m_Node = owner;
    unit.m_Object = id;
    aObject->SerializeToBuffer(unit.m_Bytes);
    if (m_Host.m_Send)
        m_Host.m_Send(unit);
}

void CAsCommentMap::LocalDeleted(DWORD aId)
{
    const DWORD local = m_Host.m_LocalNode ? m_Host.m_LocalNode() : 0;
    m_Objects.erase(CAsCommentKey{static_cast<int32_t>(local), aId});
    if (m_Host.m_Invalidate)
        m_Host.m_Invalidate();
    CAsUnit unit;
    unit.m_Type = AS_UNIT_COMMENT;
    unit.m_Op = AS_COMMENT_DELETE;
    unit.m_Node = local;
    unit.m_Object = aId;
    if (m_Host.m_Send)
        m_Host.m_Send(unit);
}

void CAsCommentMap::ClearOwn()
{
    const DWORD local = m_Host.m_LocalNode ? m_Host.m_LocalNode() : 0;
    for (auto it = m_Objects.begin(); it != m_Objects.end();) {
        if (it->second != nullptr && it->second->GetUserNodeID() == local) {
            it->second->ReleaseObject();
            it = m_Objects.erase(it);
        } else {
            ++it;
        }
    }
    CAsUnit unit;
    unit.m_Type = AS_UNIT_COMMENT;
    unit.m_Op = AS_COMMENT_CLEAR;
    unit.m_Node = local;
    if (m_Host.m_Send)
        m_Host.m_Send(unit);
    if (m_Host.m_Invalidate)
        m_Host.m_Invalidate();
}

void CAsCommentMap::ClearOwner(DWORD aOwner)
{
    for (auto it = m_Objects.begin(); it != m_Objects.end();) {
        const bool mine = it->second != nullptr && it->second->GetUserNodeID() == aOwner;
        if (aOwner == 0 || mine) {
            if (it->second != nullptr)
                it->second->ReleaseObject();
            it = m_Objects.erase(it);
        } else {
            ++it;
        }
    }
}

CAtnObjectBase* CAsCommentMap::FindOwn(DWORD aId) const
{
    const DWORD local = m_Host.m_LocalNode ? m_Host.m_LocalNode() : 0;
    auto it = m_Objects.find(CAsCommentKey{static_cast<int32_t>(local), aId});
    return it != m_Objects.end() ? it->second : nullptr;
}

CAtnObjectBase* CAsCommentMap::FindAt(const POINT& aPoint) const
{
    for (const auto& entry : m_Objects) {
        if (entry.second != nullptr && entry.second->PickedObject(aPoint))
            return entry.second;
    }
    return nullptr;
}

void CAsCommentMap::Draw(HDC aDc, const RECT& aRect) const
{
    for (const auto& entry : m_Objects) {
        if (entry.second == nullptr)
            continue;
        DRAWCONTEXT context{aRect, aDc, 0, 0};
        entry.second->OnAtnDraw(context);
    }
}

void CAsCommentSink::GetDrawingRect(RECT& aRect)
{
    aRect = RECT{0, 0, 0, 0};
    if (HWND window = m_Window())
        ::GetClientRect(window, &aRect);
}

void CAsCommentSink::OnAtnCommand(int aCommand, DWORD*, void*)
{
    if (aCommand == static_cast<int>(kPaletteClearOwn))
        m_Map.ClearOwn();
    else if (aCommand == static_cast<int>(kPaletteSave) && m_Save)
        m_Save();
}
