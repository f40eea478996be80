#pragma once
// The client core's container as an audio/video component sees it: interface 0 is the container, interface 3 its
// audio/video side (absent when a test says so). It records every command with a copy of its data, every speaker
// state and every join notice, answers roster and name queries from what the test puts in, and may run a hook
// inside the join notice (the client core answers there with its own calls).
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ComponentFeatures.h"

class CKwTestAVContainer : public IContainerBase, public IContainerAV
{
public:
    struct Command
    {
        int m_type;
        const void* m_address;
        std::vector<DWORD> m_words; // the status block of command 6, the word of command 17
    };
    // A camera notice: kind (0 added, 1 removed, 2 changed), owner, channel and name (UTF-16LE bytes).
    struct Camera
    {
        int m_kind;
        DWORD m_user;
        DWORD m_channel;
        CKwString m_name;
    };
    struct Speaker
    {
        DWORD m_user;
        DWORD m_reserved;
        int m_speaking;
    };
    struct Joined
    {
        DWORD m_user;
        DWORD m_state;
        DWORD m_result;
    };

    int QueryInterface(int aId, void** aOut) override
    {
        if (aId == KW_IID_CONTAINER_BASE) {
            *aOut = m_withBase ? static_cast<IContainerBase*>(this) : nullptr;
        } else if (aId == KW_IID_CONTAINER_AV) {
            *aOut = m_withAV ? static_cast<IContainerAV*>(this) : nullptr;
        } else {
            *aOut = nullptr;
        }
        return 0;
    }
    void Reserved(DWORD) override {}
    int GetUserInfo(DWORD aNode, CQuenRosterInfo& aInfo) override
    {
        auto it = m_roster.find(aNode & 0xFFFFFF00u);
        if (it == m_roster.end()) {
            return -1;
        }
        aInfo = it->second;
        return 0;
    }
    int GetUserName(DWORD aNode, CKwString& aName) override
    {
        auto it = m_names.find(aNode);
        if (it == m_names.end()) {
            return 1;
        }
        aName = it->second;
        return 0;
    }
    int GetUserCount(int& aCount, DWORD) override
    {
        aCount = static_cast<int>(m_roster.size());
        return 0;
    }
    int OnComponentNotify(int, void*) override { return 0; }

    int SetSpeakerState(DWORD aNode, DWORD aReserved, int aSpeaking) override
    {
        m_speakers.push_back({aNode, aReserved, aSpeaking});
        return 0;
    }
    int OnAVComponentReady(DWORD aUser, DWORD aState, DWORD aResult) override
    {
        m_joined.push_back({aUser, aState, aResult});
        if (m_onJoined) {
            m_onJoined();
        }
        return 0;
    }
    int OnAVCommand(int aType, void* aData) override
    {
        Command command{aType, aData, {}};
        if (aType == 6 && aData != nullptr) {
            const DWORD* words = static_cast<const DWORD*>(aData);
            command.m_words.assign(words, words + 3);
        } else if (aType == 17 && aData != nullptr) {
            command.m_words.assign(1, *static_cast<const DWORD*>(aData));
        }
        m_commands.push_back(command);
        return 0;
    }
    int OnCameraInfoUpdate(int aKind, DWORD aUser, void* aCamera) override
    {
        // The video component's notice: channel id, then the name.
        struct Notice
        {
            DWORD m_channel;
            CKwString m_name;
            CKwString m_second;
        };
        const Notice* notice = static_cast<const Notice*>(aCamera);
        m_cameras.push_back({aKind, aUser, notice != nullptr ? notice->m_channel : 0,
                             notice != nullptr ? notice->m_name : CKwString()});
        return 0;
    }

    std::vector<Command> CommandsOf(int aType) const
    {
        std::vector<Command> out;
        for (const Command& command : m_commands) {
            if (command.m_type == aType) {
                out.push_back(command);
            }
        }
        return out;
    }

    bool m_withBase = true;
    bool m_withAV = true;
    std::map<DWORD, CQuenRosterInfo> m_roster; // by node id
    std::map<DWORD, CKwString> m_names;
    std::function<void()> m_onJoined;
    std::vector<Command> m_commands;
    std::vector<Speaker> m_speakers;
    std::vector<Joined> m_joined;
    std::vector<Camera> m_cameras;
};
