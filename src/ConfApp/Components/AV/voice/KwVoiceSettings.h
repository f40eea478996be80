#pragma once
// The audio/video settings file "quenav.ini", one path for every library that reads or writes it: KW_QUENAV_INI
// when set, else "quenav.ini" in the user's settings folder (Windows form).
#include <string>

#include "IVoiceEngine.h"

KW_VOIP_EXPORT std::string KwVoiceSettingsPath();
