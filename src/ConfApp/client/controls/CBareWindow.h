#pragma once
// CBareWindow: a plain container window; every message gets the default window procedure. UI thread only.
#include "KwAtlWindow.h"

class CBareWindow : public CWindowImpl<CBareWindow>
{
public:
    BEGIN_MSG_MAP(CBareWindow)
    END_MSG_MAP()
};
