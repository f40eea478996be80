#pragma once
// The Q&A server's part of a Q&A session (type 0x400) of the loopback conference server: it numbers the new
// questions and answers that members send to it ("AddNode", "RestoreNode"), stamps them with the sender's own
// user id and role, and sends them to every member; a member's history request ("GetHistory") makes it ask another
// member for the tree, whose upload ("UpdateSvrInfo") it keeps and hands to those who asked (or, with nobody to
// ask, the kept tree); it keeps the host's auto-publish switch and relays option units to every member. Units on
// the session's channel "def_channel_all" (KW_CONF_SERVER_QA_CHANNEL) are relayed like any channel's. Nodes are
// numbered from 1 up in each session.
//
// Thread: the server's.
#include <string>
#include <vector>

#include "KwPlatformTypes.h"
#include "QuenSID.h"

// The Q&A session's "def_channel_all" (one Q&A session a meeting).
constexpr DWORD KW_CONF_SERVER_QA_CHANNEL = 0x01640001;

struct CKwConfServerQA
{
    DWORD m_dwLastNode = 0;
    std::vector<CQuenSID> m_Waiting; // members that asked for the history
    std::string m_Tree; // the last uploaded tree stream
    int m_nAutoPublish = 0;

    // A command unit (type 2002) with aWord and aData, as the members read it.
    static std::string Unit(const std::string& aWord, const std::string& aData);
    // Numbers a new node's record and stamps its author: false for a record too short to be one.
    bool Number(bool aQuestion, DWORD aUser, DWORD aRole, std::string& aRecord);
};
