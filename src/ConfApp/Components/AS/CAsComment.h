#pragma once
// Comments over the shared screen: the object map that both hosts keep (the viewer's canvas and the presenter's
// comment window), the units 106 it makes of what the local user draws and what it does with received ones, and
// the presenter's comment window over a still copy of the screen.
// Threads: the user-interface thread.
#include <functional>
#include <map>
#include <string>

#include "AnnotationMgr.h"
#include "AsUnits.h"
#include "AtnObjectBase.h"
#include "KwAtlWindow.h"

// Keys in drawing order: owner node (signed), then object id (unsigned).
struct CAsCommentKey
{
    int32_t m_Owner;
    uint32_t m_Id;
    bool operator<(const CAsCommentKey& aOther) const
    {
        return m_Owner != aOther.m_Owner ? m_Owner < aOther.m_Owner : m_Id < aOther.m_Id;
    }
};

// What a host gives its map: the local node, a repaint without erasing, and the units to send.
struct CAsCommentHost
{
    std::function<DWORD()> m_LocalNode;
    std::function<void()> m_Invalidate;
    std::function<void(const CAsUnit&)> m_Send;
};

class CAsCommentMap
{
public:
    // aPrefix names the host in the log lines ("CAsBrowseCanvas::", "CAsComment::").
    CAsCommentMap(const char* aPrefix, CAsCommentHost aHost) : m_Prefix(aPrefix), m_Host(std::move(aHost)) {}
    ~CAsCommentMap() { Clear(); }
    CAsCommentMap(const CAsCommentMap&) = delete;
    CAsCommentMap& operator=(const CAsCommentMap&) = delete;

    // A received unit 106.
    void Receive(const CAsUnit& aUnit);
    // The local user's object added (1) or changed (3); its unit goes out.
    void LocalChanged(BYTE aOp, CAtnObjectBase* aObject);
    void LocalDeleted(DWORD aId);
    // Palette command 1: the local user's objects go, here and everywhere.
    void ClearOwn();
    // Releases every object of aOwner (0: of everyone).
    void ClearOwner(DWORD aOwner);
    CAtnObjectBase* FindOwn(DWORD aId) const;
    CAtnObjectBase* FindAt(const POINT& aPoint) const;
    // Every object over aDc, in drawing order.
    void Draw(HDC aDc, const RECT& aRect) const;
    bool Empty() const { return m_Objects.empty(); }
    const std::map<CAsCommentKey, CAtnObjectBase*>& Objects() const { return m_Objects; }
    void Clear() { ClearOwner(0); }

private:
    void Store(const CAsCommentKey& aKey, CAtnObjectBase* aObject);

    std::string m_Prefix;
    CAsCommentHost m_Host;
    std::map<CAsCommentKey, CAtnObjectBase*> m_Objects;
};

// A host's callbacks over its map; the window and the drawing rectangle are the host's.
class CAsCommentSink : public IAtnEventSink
{
public:
    CAsCommentSink(CAsCommentMap& aMap, std::function<HWND()> aWindow) : m_Map(aMap), m_Window(std::move(aWindow)) {}

    void GetDrawingRect(RECT& aRect) override;
    void OnAtnObjectAdded(int, CAtnObjectBase* aObject) override { m_Map.LocalChanged(AS_COMMENT_ADD, aObject); }
    void OnAtnCommand(int aCommand, DWORD*, void*) override;
    CAtnObjectBase* FindAtnObject(int, DWORD aId) override { return m_Map.FindOwn(aId); }
    CAtnObjectBase* HitAtnObject(int, const void* aPoint) override
    {
        return aPoint != nullptr ? m_Map.FindAt(*static_cast<const POINT*>(aPoint)) : nullptr;
    }
    void RemoveAtnObject(int, DWORD aId) override { m_Map.LocalDeleted(aId); }
    void OnAtnObjectChanged(int, int, CAtnObjectBase* aObject) override
    {
        m_Map.LocalChanged(AS_COMMENT_REPLACE, aObject);
    }
    // Palette command 2 (save the picture); the host's.
    std::function<void()> m_Save;

protected:
    CAsCommentMap& m_Map;
    std::function<HWND()> m_Window;
};
